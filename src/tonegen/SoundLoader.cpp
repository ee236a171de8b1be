/*
 * Turns the raw chunk payloads of the sound files into the tables of SoundData and decides which
 * records may be used. Data runs one way through buildSoundData: the loaders decode the wave
 * memory and copy the records, the checks then mark each record usable or not against the finished
 * tables, and the user program lists come last. Missing or damaged input does not stop the build;
 * it leaves a table empty or a record unusable, and much of it is noted in the diagnostics. The
 * program and kit accessors at the end rely on those marks and return null for an unmarked record.
 */
#include "tonegen/SoundLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tonegen/WaveDecoder.h"

namespace tonegen {

// These names serve both as file names under the sound folder and as keys of SoundFileSet and of
// the table in chunkTagsOf, so reader and loaders have to use the same constants.
const char* const kWaveMemoryFile = "TM-62_PCMEC.bin";
const char* const kSampleInfoFile = "TM-62_PCM_Info.bin";
const char* const kDrumInfoFile = "TM-62_DrumSampleInfo.bin";
const char* const kProgramBankFile = "TM-62_ProgramBank.bin";
const char* const kUserSoundFile = "TM-62_UserPCMSoundData.bin";
const char* const kUserDrumInfoFile = "TM-62_UserDrumSampleInfo.bin";
const char* const kProgramFile = "TM-62_Program.bin";
// A key of this program, not a tag found in the file: the reader compares against it to start its
// two-step search and stores the payload under it.
const char* const kUserWaveChunk = "pcmd data";

namespace {

constexpr size_t kSampleHeaderSize = 64, kZoneSize = 20, kMultisampleSize = 28;
constexpr size_t kDrumSampleSize = 32, kDrumInfoSize = 36, kListEntrySize = 16;
constexpr size_t kWaveHeaderSize = 8;       // unused word, decoded size in bytes
constexpr uint64_t kMaxExpansion = 16;      // one bit per 16-bit word at the narrowest width
constexpr size_t kUserBlockHeaderSize = 36;
constexpr size_t kUserRecordHeaderSize = 8;
constexpr uint8_t kUserRecordType = 7, kUserEndType = 254;
constexpr size_t kUserNameLength = 11;

// The sample, zone and list tables are little-endian, while the user program image and the
// references inside program records are big-endian. Assembling the values byte by byte also lets
// the fields lie at odd addresses.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// Each message goes to the console and into data.diagnostics, cut to 255 characters. The arguments
// pass through to snprintf unchecked, so their types must match the format.
class Reporter {
 public:
  explicit Reporter(SoundData& data) : data_(data) {}
  template <typename... Args>
  void operator()(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    std::printf("[TG] %s\n", text);
    data_.diagnostics.push_back(text);
  }

 private:
  SoundData& data_;
};

// A chunk's payload, with a report when the file holds less than its header claims. Only
// whole records inside what was read are ever used.
const ChunkPayload* payloadOf(const SoundFileSet& files, const char* file, const char* tag,
                              Reporter& report) {
  // A file that was not opened and a chunk that was not found both give null without a report. A
  // cut-off payload is reported but still returned, so the whole records before the cut stay in
  // use.
  const auto found = files.find(file);
  if (found == files.end()) return nullptr;
  const ChunkPayload* payload = found->second.chunk(tag);
  if (payload && payload->bytes.size() < payload->declared)
    report("%s: chunk \"%s\" is cut off: %zu of %llu bytes", file, tag, payload->bytes.size(),
           static_cast<unsigned long long>(payload->declared));
  return payload;
}

// Picks the fields out of a 64-byte record by fixed offset. The usable marks are not in the file;
// checkSamples sets them once the size of the wave area is known.
SampleHeader parseSampleHeader(const uint8_t* p) {
  SampleHeader s;
  s.pitchCorrection = static_cast<int16_t>(le16(p));
  s.loopPitchOffset = static_cast<int16_t>(le16(p + 2));
  s.flags = p[7];
  s.start = le32(p + 12);
  s.altStart = le32(p + 16);
  s.loopStart = le32(p + 20);
  s.end = le32(p + 24);
  s.reverseEnd = le32(p + 28);
  s.reverseStart = le32(p + 32);
  return s;
}

Zone parseZone(const uint8_t* p) {
  Zone z;
  z.sampleHeader = le16(p);
  z.highKey = static_cast<int8_t>(p[3]);
  z.rootKey = static_cast<int8_t>(p[4]);
  z.tuning = static_cast<int16_t>(le16(p + 6));
  z.level = p[8];
  return z;
}

Multisample parseMultisample(const uint8_t* p) {
  Multisample m;
  m.firstZone = le16(p);
  m.zoneCount = p[2];
  return m;
}

// Groups 0 to 7 are kept and anything else becomes kNoDrumGroup. The 64-bit parameter takes both
// callers' values unchanged: an unsigned byte, and a signed 32-bit word that may be negative.
uint8_t drumGroup(int64_t value) {
  return value >= 0 && value < 8 ? static_cast<uint8_t>(value) : kNoDrumGroup;
}

// The header index is read as signed, and checkDirectory marks a drum sample with a negative one
// unusable. The group from byte 29 is provisional, since applyDrumInfo may replace it.
DrumSample parseDrumSample(const uint8_t* p) {
  DrumSample d;
  d.sampleHeader = static_cast<int16_t>(le16(p));
  d.group = drumGroup(p[29]);
  return d;
}

// At most `limit` whole records of `size` bytes from the payload.
template <typename Record, typename Parse>
std::vector<Record> parseRecords(const ChunkPayload* payload, size_t size, Parse parse,
                                 size_t limit = SIZE_MAX) {
  std::vector<Record> records;
  if (!payload) return records;
  // The division drops an incomplete last record: 130 bytes of 64-byte records give 2 records, and
  // the last 2 bytes are ignored. This is what keeps parse, which has no length argument, inside
  // the payload.
  const size_t count = std::min(payload->bytes.size() / size, limit);
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) records.push_back(parse(payload->bytes.data() + i * size));
  return records;
}

std::vector<uint32_t> parseWords(const ChunkPayload* payload, size_t limit = SIZE_MAX) {
  return parseRecords<uint32_t>(payload, 4, le32, limit);
}

// Applies "drsi" groups when the record count equals the drum count.
void applyDrumInfo(const ChunkPayload* drsi, std::vector<DrumSample>& drums, const char* file,
                   Reporter& report) {
  if (!drsi) return;
  const size_t count = drsi->bytes.size() / kDrumInfoSize;
  // Records are matched to drum samples by position alone, so with unequal counts no pairing can
  // be relied on and none is applied.
  if (count != drums.size()) {
    report("%s: %zu drum-sample records for %zu drum samples; groups left as they are", file,
           count, drums.size());
    return;
  }
  // The group is the signed 32-bit word at offset 4 of each 36-byte record. The equal count
  // checked above keeps both indexes in range.
  for (size_t i = 0; i < count; ++i)
    drums[i].group = drumGroup(static_cast<int32_t>(le32(drsi->bytes.data() + i * kDrumInfoSize + 4)));
}

void loadWaveMemory(const ChunkPayload* payload, SoundData& data, Reporter& report) {
  if (!payload) return;
  const std::vector<uint8_t>& bytes = payload->bytes;
  if (bytes.size() < kWaveHeaderSize) {
    report("%s: wave memory chunk shorter than its header; no factory waves", kWaveMemoryFile);
    return;
  }
  const uint64_t decodedBytes = le32(bytes.data() + 4);
  const uint64_t compressed = bytes.size() - kWaveHeaderSize;
  // The decoded size comes from the file and sets the allocation below, so it is first held
  // against what the input could expand to. For example, 1000 compressed bytes may claim at most
  // 16000 decoded bytes, which is 8000 words.
  if (decodedBytes > kMaxExpansion * compressed) {
    report("%s: decoded size %llu is more than %llu compressed bytes can hold; no factory waves",
           kWaveMemoryFile, static_cast<unsigned long long>(decodedBytes),
           static_cast<unsigned long long>(compressed));
    return;
  }
  const size_t total = static_cast<size_t>(decodedBytes / 2);
  // The area gets its full size before decoding. When the decoder stops early the error is
  // reported, the size stays, and words it did not write remain zero, so checkSamples still
  // measures positions against the full area.
  data.waveMemory.assign(total, 0);
  const WaveDecodeResult result =
      decodeWaveMemory(bytes.data() + kWaveHeaderSize, compressed, data.waveMemory.data(), total);
  if (result.status != WaveDecodeStatus::Ok) report("%s: %s", kWaveMemoryFile, describe(result, total).c_str());
}

// counts is null for the factory directory, which takes every whole record. For the user directory
// it holds the four "pcmi" counts in the order samples, zones, multisamples, drum samples, and
// records beyond a count are left out.
void loadDirectory(const SoundFileSet& files, const char* file, SampleDirectory& dir,
                   const uint32_t* counts, Reporter& report) {
  const auto limit = [&](int i) { return counts ? counts[i] : SIZE_MAX; };
  dir.samples = parseRecords<SampleHeader>(payloadOf(files, file, "smpl", report), kSampleHeaderSize,
                                           parseSampleHeader, limit(0));
  dir.zones = parseRecords<Zone>(payloadOf(files, file, "rel ", report), kZoneSize, parseZone, limit(1));
  dir.multisamples = parseRecords<Multisample>(payloadOf(files, file, "ms  ", report),
                                               kMultisampleSize, parseMultisample, limit(2));
  dir.drumSamples = parseRecords<DrumSample>(payloadOf(files, file, "drum", report), kDrumSampleSize,
                                             parseDrumSample, limit(3));
}

// The walk over the user program image; false (with the reason) ends the parse.
bool parseUserImage(const std::vector<uint8_t>& image, std::array<UserBank, kUserBankCount>& banks,
                    std::string& reason) {
  const uint8_t* base = image.data();
  const size_t size = image.size();
  std::vector<std::pair<size_t, size_t>> blocks;  // start, length
  // The first pass only splits the image into blocks. The length field leaves out its own first 8
  // bytes, so a field of 100 means a block of 108 bytes. Adding 8 in 64 bits cannot wrap, and the
  // minimum of 36 makes each turn move forward. An empty image has no blocks and passes.
  for (size_t at = 0; at < size;) {
    if (size - at < kUserBlockHeaderSize) return reason = "block header past the image", false;
    const uint64_t length = static_cast<uint64_t>(be32(base + at + 4)) + 8;
    if (length < kUserBlockHeaderSize || length > size - at)
      return reason = "block length shorter than its header or past the image", false;
    blocks.emplace_back(at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
  }
  static const uint8_t kMagic[4] = {0x01, 0x00, 0x01, 0x14};
  static const uint8_t kVersion[4] = {0x00, 0x00, 0x00, 0x0C};
  for (size_t j = 0; j < blocks.size(); ++j) {
    const uint8_t* block = base + blocks[j].first;
    const size_t length = blocks[j].second;
    // The header bytes must match exactly. They can be read without further checks because the
    // first pass guaranteed 36 bytes per block. The comma expressions here set the reason and then
    // return false.
    if (std::memcmp(block, kMagic, 4) != 0 || block[8] != 2 || std::memcmp(block + 12, kVersion, 4) != 0 ||
        std::memcmp(block + 23, "VEMF", 4) != 0 || block[28] != 5)
      return reason = "block " + std::to_string(j + 1) + " has a wrong header", false;
    // The directory's size in bytes, at 24 bytes per record; its contents are skipped and only the
    // count is used. A size of 48 means 2 records, the first at 36 + 48 = 84. The check keeps that
    // start inside the block, so length - at below cannot wrap.
    const uint64_t directory = be32(block + 32);
    if (directory > length - kUserBlockHeaderSize)
      return reason = "directory longer than its block", false;
    UserBank bank;
    bank.start = static_cast<uint32_t>(blocks[j].first);
    size_t at = kUserBlockHeaderSize + static_cast<size_t>(directory);
    for (uint64_t k = 0; k < directory / 24; ++k) {
      if (length - at < kUserRecordHeaderSize) return reason = "record past its block", false;
      if (block[at] != kUserRecordType || (block[at + 3] & 0x20) != 0)
        return reason = "record " + std::to_string(k) + " of block " + std::to_string(j + 1) + " is not a program", false;
      // The record's length field leaves out its 8-byte header. Testing the sum against length -
      // at before moving on keeps at within the block for the next record and for the end record.
      const uint64_t recordLength = static_cast<uint64_t>(be32(block + at + 4)) + kUserRecordHeaderSize;
      if (recordLength > length - at) return reason = "record length past its block", false;
      // Offsets count from the start of the block and point past the record header. In a block at
      // 200 with its first record at 84, the stored offset is 92 and the program data begins at
      // 200 + 92 = 292 of the image. recordUsable stays 0 until checkPrograms has looked at the
      // record.
      bank.recordOffsets.push_back(static_cast<uint32_t>(at + kUserRecordHeaderSize));
      bank.recordSizes.push_back(static_cast<uint32_t>(recordLength - kUserRecordHeaderSize));
      bank.recordUsable.push_back(0);
      at += static_cast<size_t>(recordLength);
    }
    // After the counted records an end record must follow and fit in the block; bytes after it are
    // accepted unread.
    if (length - at < kUserRecordHeaderSize || block[at] != kUserEndType ||
        static_cast<uint64_t>(be32(block + at + 4)) + kUserRecordHeaderSize > length - at)
      return reason = "block " + std::to_string(j + 1) + " has no end record", false;
    // Blocks beyond the known banks are still checked, and an error in one fails the whole image,
    // but their records are not kept.
    if (j < kUserBankCount) banks[j] = std::move(bank);
  }
  return true;
}

void loadUserSounds(const SoundFileSet& files, SoundData& data, Reporter& report) {
  const ChunkPayload* prgb = payloadOf(files, kUserSoundFile, "prgb", report);
  if (!prgb) return;
  // The image starts after the first 4 bytes of the chunk, and all offsets in the user banks count
  // from there. A chunk of 4 bytes or fewer leaves the image as it was.
  if (prgb->bytes.size() > 4) data.userProgramImage.assign(prgb->bytes.begin() + 4, prgb->bytes.end());
  std::string reason;
  bool ok = parseUserImage(data.userProgramImage, data.userBanks, reason);
  uint32_t counts[4] = {0, 0, 0, 0};
  if (ok) {
    const ChunkPayload* pcmi = payloadOf(files, kUserSoundFile, "pcmi", report);
    const char* tags[4] = {"smpl", "rel ", "ms  ", "drum"};
    const size_t sizes[4] = {kSampleHeaderSize, kZoneSize, kMultisampleSize, kDrumSampleSize};
    if (!pcmi || pcmi->bytes.size() < 16) {
      ok = false;
      reason = "no user directory counts";
    }
    for (int i = 0; ok && i < 4; ++i) {
      counts[i] = le32(pcmi->bytes.data() + 4 * i);
      const ChunkPayload* records = payloadOf(files, kUserSoundFile, tags[i], report);
      // User counts are taken strictly: a count larger than its chunk makes the whole user set
      // unusable instead of being cut down. A count of 3 samples needs 3 * 64 = 192 bytes. The
      // product is formed in 64 bits so that a huge count cannot wrap and pass.
      if (static_cast<uint64_t>(counts[i]) * sizes[i] > (records ? records->bytes.size() : 0)) {
        ok = false;
        reason = std::string("directory count larger than chunk \"") + tags[i] + "\"";
      }
    }
  }
  // A walk that fails at a later block has already filled earlier banks, so image and banks are
  // emptied together; no offset is left pointing into a missing image. Returning here also keeps
  // the user directory and wave data from being loaded.
  if (!ok) {
    report("%s: user program image unusable (%s); user banks are empty", kUserSoundFile, reason.c_str());
    data.userProgramImage.clear();
    data.userBanks = {};
    return;
  }
  loadDirectory(files, kUserSoundFile, data.user, counts, report);
  // The user waves are plain little-endian 16-bit words and need no decoder; an odd last byte is
  // dropped.
  if (const ChunkPayload* wave = payloadOf(files, kUserSoundFile, kUserWaveChunk, report)) {
    data.userWaveData = parseRecords<int16_t>(wave, 2, [](const uint8_t* p) { return static_cast<int16_t>(le16(p)); });
  }
  applyDrumInfo(payloadOf(files, kUserDrumInfoFile, "drsi", report), data.user.drumSamples,
                kUserDrumInfoFile, report);
}

void loadProgramDirectory(const SoundFileSet& files, SoundData& data, Reporter& report) {
  data.romProgramList = parseRecords<ProgramListEntry>(
      payloadOf(files, kProgramFile, "prog", report), kListEntrySize, [](const uint8_t* p) {
        ProgramListEntry entry;
        // The record is copied as it stands, so the layout of ProgramListEntry must match the
        // file, and its size must not exceed kListEntrySize or the last copy would read past the
        // payload.
        std::memcpy(&entry, p, sizeof entry);
        return entry;
      });
  data.romProgramCount = static_cast<uint32_t>(data.romProgramList.size());
  data.variationCounts = parseWords(payloadOf(files, kProgramFile, "vari", report));
  data.firstGlobal = parseWords(payloadOf(files, kProgramFile, "prgo", report));
  data.blockBase = parseWords(payloadOf(files, kProgramFile, "pcgo", report));
  // The limit keeps to 128 offsets for each of the kBankBlocks blocks. A shorter table is reported
  // but used, since the accessors test each index against its size.
  data.blockOffsets = parseWords(payloadOf(files, kProgramFile, "bnko", report), kBankBlocks * 128);
  if (data.blockOffsets.size() < kBankBlocks * 128 && files.count(kProgramFile))
    report("%s: program offsets hold %zu of %u entries", kProgramFile, data.blockOffsets.size(),
           kBankBlocks * 128);
}

// Sample positions must keep the renderer inside the wave area, including the word after
// the end that interpolation reads.
size_t checkSamples(std::vector<SampleHeader>& samples, size_t words) {
  size_t bad = 0;
  for (SampleHeader& s : samples) {
    // With 1000 words in the wave area, an end of 999 passes and 1000 does not. loopStart must lie
    // in the area even for a one-shot sample, but has to come before the end only when the sample
    // loops.
    const bool inside = s.start < words && s.altStart < words && s.loopStart < words && s.end < words;
    s.usable = inside && s.start <= s.end && s.altStart <= s.end && (s.oneShot() || s.loopStart <= s.end);
    // Reverse play runs downwards, so reverseEnd must be below reverseStart. A sample that fails
    // only this test still plays forwards and is not counted as bad.
    s.reverseUsable = s.usable && s.reverseStart < words && s.reverseEnd < s.reverseStart;
    bad += !s.usable;
  }
  return bad;
}

void checkDirectory(SampleDirectory& dir, size_t words, const char* which, Reporter& report) {
  // Samples come first because zones and drum samples take over the mark of the sample they refer
  // to.
  const size_t badSamples = checkSamples(dir.samples, words);
  size_t badZones = 0, badMultisamples = 0, badDrums = 0;
  for (Zone& z : dir.zones) {
    z.usable = z.sampleHeader < dir.samples.size() && dir.samples[z.sampleHeader].usable;
    badZones += !z.usable;
  }
  for (Multisample& m : dir.multisamples) {
    // Only the range of zones is tested: first zone 10 with 5 zones needs at least 15 in the
    // table. A multisample stays usable when some of its zones are not, so a zone's own mark still
    // has to be looked at.
    m.usable = static_cast<size_t>(m.firstZone) + m.zoneCount <= dir.zones.size();
    badMultisamples += !m.usable;
  }
  for (DrumSample& d : dir.drumSamples) {
    d.usable = d.sampleHeader >= 0 && static_cast<size_t>(d.sampleHeader) < dir.samples.size() &&
               dir.samples[d.sampleHeader].usable;
    badDrums += !d.usable;
  }
  if (badSamples + badZones + badMultisamples + badDrums)
    report("%s directory: %zu samples, %zu zones, %zu multisamples and %zu drum samples unusable",
           which, badSamples, badZones, badMultisamples, badDrums);
}

// Whether the references of a program record stay inside the tables: user references as
// stored, factory references need a table to be clamped into.
class ProgramChecker {
 public:
  // The checker keeps a reference and reads the directory sizes at each call, so both directories
  // must be loaded before it is used.
  explicit ProgramChecker(const SoundData& data) : data_(data) {}

  // room is the number of bytes from offset that belong to the record, and the caller guarantees
  // that they lie in the image. The head is checked before the element count at byte 59 is read,
  // and the count before any element is touched. Both wave references of an element, at bytes 0
  // and 4, must hold.
  bool melodic(const std::vector<uint8_t>& image, uint64_t offset, uint64_t room) const {
    if (room < kProgramHeadSize) return false;
    const uint8_t* record = image.data() + offset;
    const uint32_t elements = record[59];
    if (elements > kMaxElements || room < kProgramHeadSize + uint64_t{kElementSize} * elements) return false;
    for (uint32_t e = 0; e < elements; ++e) {
      const uint8_t* element = record + kProgramHeadSize + kElementSize * e;
      if (!wave(element) || !wave(element + 4)) return false;
    }
    return true;
  }

  bool kit(const std::vector<uint8_t>& image, uint64_t offset, uint64_t room) const {
    if (room < kDrumKitSize) return false;
    const uint8_t* keys = image.data() + offset + kDrumKeysOffset;
    for (int k = 0; k < 128; ++k) {
      const uint8_t* key = keys + kDrumKeySize * k;
      // A key's two layers, at bytes 0 and 12, are checked only when bits 0 and 2 of byte 29 are
      // both set. Other keys may hold references outside the tables without making the kit
      // unusable.
      if ((key[29] & 0x05) == 0x05 && (!layer(key) || !layer(key + 12))) return false;
    }
    return true;
  }

 private:
  bool wave(const uint8_t* reference) const {
    // The low 12 bits are the index, so 0x1234 refers to multisample 0x234. A nonzero byte 2
    // selects the user directory, where the index must exist.
    const size_t index = be16(reference) & 0x0FFF;
    return reference[2] ? index < data_.user.multisamples.size() : !data_.factory.multisamples.empty();
  }
  bool layer(const uint8_t* layer) const {
    // Drum layers are laid out differently from wave references: the directory selector is byte 0
    // and the index is in bytes 2 and 3.
    const size_t index = be16(layer + 2);
    return layer[0] ? index < data_.user.drumSamples.size() : !data_.factory.drumSamples.empty();
  }

  const SoundData& data_;
};

void checkPrograms(SoundData& data, Reporter& report) {
  const ProgramChecker checker(data);
  const uint64_t imageSize = data.programImage.size();
  size_t bad = 0;
  data.blockOffsetUsable.assign(data.blockOffsets.size(), 0);
  for (size_t i = 0; i < data.blockOffsets.size(); ++i) {
    // Offsets come in blocks of 128, each with its own base: entry 300 is number 44 of block 2 and
    // is added to blockBase[2]. An entry whose block has no base is unusable.
    const size_t block = i / 128;
    bool ok = block < data.blockBase.size();
    if (ok) {
      // The sum is formed in 64 bits because two 32-bit values could wrap to a small offset that
      // looks valid. Factory records carry no length here, so all bytes up to the end of the image
      // count as their room.
      const uint64_t offset = uint64_t{data.blockBase[block]} + data.blockOffsets[i];
      ok = offset < imageSize && (block == kDrumKitBlock ? checker.kit(data.programImage, offset, imageSize - offset)
                                                         : checker.melodic(data.programImage, offset, imageSize - offset));
    }
    data.blockOffsetUsable[i] = ok;
    bad += !ok;
  }
  // Without a program image every offset fails, and the count would say nothing about the offsets
  // themselves, so it is not reported.
  if (bad && !data.programImage.empty())
    report("%s: %zu program offsets point outside the program image or its tables", kProgramFile, bad);

  size_t badUser = 0;
  for (int j = 0; j < kUserBankCount; ++j) {
    UserBank& bank = data.userBanks[j];
    for (size_t k = 0; k < bank.recordOffsets.size(); ++k) {
      // parseUserImage has already placed each record inside the image. What remains open is
      // whether the record is long enough for its contents and whether its references exist.
      const uint64_t offset = uint64_t{bank.start} + bank.recordOffsets[k];
      const uint64_t room = bank.recordSizes[k];
      bank.recordUsable[k] = j == kUserDrumBank ? checker.kit(data.userProgramImage, offset, room)
                                                : checker.melodic(data.userProgramImage, offset, room);
      badUser += !bank.recordUsable[k];
    }
  }
  if (badUser) report("%s: %zu user programs are cut off or point outside their tables", kUserSoundFile, badUser);
}

void buildUserLists(SoundData& data) {
  static const uint8_t kBankBytes[kUserBankCount][4] = {{121, 64, 0, 0x11}, {121, 65, 0, 0x12}, {120, 64, 0, 0x13}};
  std::vector<ProgramListEntry>* lists[kUserBankCount] = {&data.userProgramListBank1, &data.userProgramListBank2,
                                                           &data.userProgramListDrum};
  data.userProgramTotal = 0;
  for (int j = 0; j < kUserBankCount; ++j) {
    const UserBank& bank = data.userBanks[j];
    lists[j]->clear();
    // Unusable records are listed too. This keeps an entry's position equal to the record index
    // that userProgram takes; leaving one out would shift all later programs.
    for (size_t k = 0; k < bank.recordOffsets.size(); ++k) {
      ProgramListEntry entry{};
      const size_t offset = bank.start + bank.recordOffsets[k];
      // The name is the first 11 bytes of the program data, or fewer when the record is shorter,
      // so the copy does not run into the next record. The rest of the field stays zero from the
      // initialization.
      std::memcpy(entry.name, data.userProgramImage.data() + offset,
                  std::min<size_t>(kUserNameLength, bank.recordSizes[k]));
      entry.msb = kBankBytes[j][0];
      entry.lsb = kBankBytes[j][1];
      entry.program = static_cast<uint8_t>(k);
      entry.flags = kBankBytes[j][3];
      lists[j]->push_back(entry);
    }
    data.userProgramCounts[j] = static_cast<uint32_t>(bank.recordOffsets.size());
    data.userProgramTotal += data.userProgramCounts[j];
  }
}

}  // namespace

// Null means that the chunk was not found; a chunk that is present but empty gives a payload
// without bytes.
const ChunkPayload* SoundFile::chunk(const std::string& tag) const {
  const auto found = chunks.find(tag);
  return found == chunks.end() ? nullptr : &found->second;
}

// This table decides what the reader loads, so a tag that a loader asks for must be listed here
// under its file. The padding blanks belong to the four-character tags. The returned reference
// stays valid for the whole run.
const std::vector<std::string>& chunkTagsOf(const std::string& fileName) {
  static const std::map<std::string, std::vector<std::string>> kTags = {
      {kWaveMemoryFile, {"data"}},
      {kSampleInfoFile, {"smpl", "rel ", "ms  ", "drum"}},
      {kDrumInfoFile, {"drsi"}},
      {kProgramBankFile, {"prgb"}},
      {kUserSoundFile, {"prgb", "pcmi", "smpl", "rel ", "ms  ", "drum", kUserWaveChunk}},
      {kUserDrumInfoFile, {"drsi"}},
      {kProgramFile, {"prog", "vari", "prgo", "pcgo", "bnko"}},
  };
  static const std::vector<std::string> kNone;
  const auto found = kTags.find(fileName);
  return found == kTags.end() ? kNone : found->second;
}

// Start with a fresh SoundData: a missing chunk can leave a member as it was, and diagnostics are
// appended. The set is taken by value so that parts of it can be dropped on the way.
void buildSoundData(SoundFileSet files, SoundData& data) {
  Reporter report(data);
  loadWaveMemory(payloadOf(files, kWaveMemoryFile, "data", report), data, report);
  // The compressed waves are no longer needed once decoded, so they are released before the other
  // tables are built.
  if (auto found = files.find(kWaveMemoryFile); found != files.end()) found->second.chunks.clear();
  loadDirectory(files, kSampleInfoFile, data.factory, nullptr, report);
  applyDrumInfo(payloadOf(files, kDrumInfoFile, "drsi", report), data.factory.drumSamples, kDrumInfoFile, report);
  if (const ChunkPayload* prgb = payloadOf(files, kProgramBankFile, "prgb", report))
    data.programImage = prgb->bytes;
  loadUserSounds(files, data, report);
  loadProgramDirectory(files, data, report);

  // The checks need the final table sizes, so they come after all the loaders. Factory samples are
  // measured against the decoded wave memory and user samples against the user wave data.
  checkDirectory(data.factory, data.waveMemory.size(), "factory", report);
  checkDirectory(data.user, data.userWaveData.size(), "user", report);
  checkPrograms(data, report);
  buildUserLists(data);
}

uint32_t SoundData::variations(uint32_t program) const {
  return program < variationCounts.size() ? variationCounts[program] : 0;
}

uint32_t SoundData::firstGlobalNumber(uint32_t program) const {
  return program < firstGlobal.size() ? firstGlobal[program] : 0;
}

const uint8_t* SoundData::factoryProgram(uint32_t globalNumber) const {
  // Numbers from the drum-kit block on are refused, because records there have the kit layout;
  // factoryDrumKit reaches them.
  if (globalNumber / 128 >= kDrumKitBlock) return nullptr;
  const size_t i = globalNumber;
  // A set mark also proves that the block has a base and that the sum lies inside the image, so
  // the next line needs no further test. The pointer is good as long as programImage is not
  // changed.
  if (i >= blockOffsetUsable.size() || !blockOffsetUsable[i]) return nullptr;
  return programImage.data() + blockBase[i / 128] + blockOffsets[i];
}

const uint8_t* SoundData::factoryDrumKit(uint32_t kit) const {
  // A larger kit number would run on into the offsets of the block after the kits.
  if (kit >= 128) return nullptr;
  const size_t i = kDrumKitBlock * 128 + kit;
  if (i >= blockOffsetUsable.size() || !blockOffsetUsable[i]) return nullptr;
  return programImage.data() + blockBase[kDrumKitBlock] + blockOffsets[i];
}

const uint8_t* SoundData::userProgram(UserBankIndex bank, uint32_t index) const {
  // The bank is an enum and could be cast from any number, so both ends are tested before it
  // indexes userBanks.
  if (bank < 0 || bank >= kUserBankCount) return nullptr;
  const UserBank& b = userBanks[bank];
  if (index >= b.recordOffsets.size() || !b.recordUsable[index]) return nullptr;
  return userProgramImage.data() + b.start + b.recordOffsets[index];
}

}  // namespace tonegen
