// The sound-data loader: the fixture set as built, the loader's edge cases, and damaged copies
// of every file, which load what is whole, report the rest and never reach outside the data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "soundfix/Bytes.h"
#include "tests/tonegen/SoundFixtureKit.h"

using soundkit::spanOf;
using tonegen::SoundData;

namespace {

// Built at the first call and shared by the tests, so a test that damages a file does it on its
// own copy of the map.
const soundfix::SoundFiles& fixture() {
  static const soundfix::SoundFiles files = soundfix::writeSoundFiles(soundfix::minimalSoundSet());
  return files;
}

// Low byte first, as the chunk lengths are stored: 0x01020304 becomes 04 03 02 01. at() throws
// past the end, so a wrong offset fails the test instead of writing outside the vector.
void putLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}
// High byte first, as the block and record lengths inside the user program image are stored.
void putBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}
// Widening to uint32_t before the shift keeps a byte of 0x80 or more from being shifted into the
// sign bit of an int.
uint32_t getLe32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes.at(at)} | uint32_t{bytes.at(at + 1)} << 8 | uint32_t{bytes.at(at + 2)} << 16 | uint32_t{bytes.at(at + 3)} << 24;
}
uint32_t getBe32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes.at(at)} << 24 | uint32_t{bytes.at(at + 1)} << 16 | uint32_t{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
}

// Offset of a chunk's payload in its file.
size_t payloadAt(const std::string& file, const std::string& tag) {
  // Skips the 4-byte tag and the 4-byte length. The offset is taken from the undamaged fixture, so
  // it holds in a copy as long as nothing before it has moved.
  return spanOf(fixture().at(file), tag).start + 8;
}

std::string name(const tonegen::ProgramListEntry& entry) {
  // The field may be filled to its last byte, so the text is built from its size and not up to a
  // zero. The set of padding characters needs its length of 2, or the literal would end at its own
  // zero. A name of padding alone gives npos + 1, which is 0, and so an empty string.
  std::string text(entry.name, sizeof entry.name);
  return text.substr(0, text.find_last_not_of(std::string(" \0", 2)) + 1);
}

bool reported(const SoundData& data, const std::string& text) {
  for (const std::string& line : data.diagnostics)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(SoundLoader, FixtureLoadsAsBuilt) {
  const soundfix::SoundSet set = soundfix::minimalSoundSet();
  SoundData data;
  soundkit::load(fixture(), data);
  EXPECT_TRUE(data.diagnostics.empty()) << data.diagnostics.front();
  soundkit::checkInvariants(data);

  size_t words = 0;
  // Wave memory holds one word more per sample than its PCM data.
  for (const soundfix::Sample& s : set.factory.samples) words += s.pcm.size() + 1;
  ASSERT_EQ(data.waveMemory.size(), words);
  ASSERT_EQ(data.factory.samples.size(), set.factory.samples.size());
  for (size_t i = 0; i < set.factory.samples.size(); ++i) {
    const tonegen::SampleHeader& h = data.factory.samples[i];
    const soundfix::Sample& s = set.factory.samples[i];
    ASSERT_TRUE(h.usable) << s.name;
    EXPECT_EQ(h.oneShot(), s.oneShot);
    EXPECT_EQ(h.end - h.start, s.pcm.size());
    EXPECT_TRUE(std::equal(s.pcm.begin(), s.pcm.end(), data.waveMemory.begin() + h.start)) << s.name;
    // The header counts loopStart from the beginning of wave memory, the sound set from the
    // beginning of the sample, hence the subtraction. One-shot samples have no loop to compare.
    if (!s.oneShot) { EXPECT_EQ(h.loopStart - h.start, s.loopStart); }
  }
  // The sine: a 1200-word loop rooted at key 69; the short loop is 20 words.
  EXPECT_EQ(data.factory.samples[0].end - data.factory.samples[0].loopStart, 1200u);
  EXPECT_EQ(data.factory.samples[3].end - data.factory.samples[3].loopStart, 20u);
  EXPECT_EQ(data.factory.zones[0].rootKey, 69);
  EXPECT_EQ(data.factory.zones[3].tuning, -74);
  EXPECT_EQ(data.factory.multisamples.size(), 5u);
  const uint8_t groups[] = {0, 1, 2, 2, 255, 255, 2, 3};
  ASSERT_EQ(data.factory.drumSamples.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(data.factory.drumSamples[i].group, groups[i]);

  const char* names[] = {"Sine", "Sine Octave", "Saw", "Square", "Short Loop", "One Shot",
                         "Two Elements", "Vel Split", "Fixture Kit", "Click Kit"};
  // Bank MSB, bank LSB and program number, in the order of the names above: melodic programs are
  // under MSB 121, drum kits under 120.
  const uint8_t banks[][3] = {{121, 0, 0}, {121, 1, 0}, {121, 0, 1}, {121, 0, 2}, {121, 0, 3},
                              {121, 0, 4}, {121, 0, 5}, {121, 0, 6}, {120, 0, 0}, {120, 0, 64}};
  ASSERT_EQ(data.romProgramCount, 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(name(data.romProgramList[i]), names[i]);
    EXPECT_EQ(data.romProgramList[i].msb, banks[i][0]);
    EXPECT_EQ(data.romProgramList[i].lsb, banks[i][1]);
    EXPECT_EQ(data.romProgramList[i].program, banks[i][2]);
  }
  // Program 0 exists under LSB 0 and 1 ("Sine" and "Sine Octave"), program 1 once, and program 7
  // not at all.
  EXPECT_EQ(data.variations(0), 2u);
  EXPECT_EQ(data.variations(1), 1u);
  EXPECT_EQ(data.variations(7), 0u);
  for (uint32_t program = 0; program < 7; ++program) {
    const uint8_t* record = data.factoryProgram(data.firstGlobalNumber(program));
    ASSERT_NE(record, nullptr);
    const std::string recordName(reinterpret_cast<const char*>(record), 16);
    // The name list has the second variation of program 0 at index 1, so later programs sit one
    // place further on: program 1 is names[2], "Saw", and program 6 is names[7], "Vel Split".
    EXPECT_EQ(recordName.substr(0, recordName.find_last_not_of(' ') + 1), names[program == 0 ? 0 : program + 1]);
  }
  EXPECT_EQ(data.factoryProgram(data.firstGlobalNumber(6))[59], 1u);
  EXPECT_EQ(data.factoryProgram(data.firstGlobalNumber(5))[59], 2u);
  // Fine tuning of the second element, big-endian: -7 cents.
  const uint8_t* two = data.factoryProgram(data.firstGlobalNumber(5)) + tonegen::kProgramHeadSize + tonegen::kElementSize;
  // The two bytes combine as an int, so -7 is first read as 0xFFF9, or 65529; the cast to 16 bits
  // brings the sign back.
  EXPECT_EQ(static_cast<int16_t>(two[34] << 8 | two[35]), -7);
  ASSERT_NE(data.factoryDrumKit(0), nullptr);
  ASSERT_NE(data.factoryDrumKit(64), nullptr);
  EXPECT_EQ(std::memcmp(data.factoryDrumKit(64), "Click Kit", 9), 0);
  EXPECT_EQ(data.factoryProgram(6 * 128), nullptr);  // the kits' block is not a melodic program

  EXPECT_EQ(data.userProgramCounts[0], 2u);
  EXPECT_EQ(data.userProgramCounts[1], 1u);
  EXPECT_EQ(data.userProgramCounts[2], 1u);
  EXPECT_EQ(data.userProgramTotal, 4u);
  EXPECT_EQ(name(data.userProgramListBank1[1]), "User Blip");
  EXPECT_EQ(name(data.userProgramListBank2[0]), "User Layer");
  EXPECT_EQ(name(data.userProgramListDrum[0]), "User Kit");
  // The twelfth byte of a user list name is a zero, which leaves 11 characters for the text.
  EXPECT_EQ(data.userProgramListDrum[0].name[11], 0);
  const tonegen::ProgramListEntry& blip = data.userProgramListBank1[1];
  EXPECT_EQ((std::vector<int>{blip.msb, blip.lsb, blip.program, blip.flags}), (std::vector<int>{121, 64, 1, 0x11}));
  const tonegen::ProgramListEntry& kit = data.userProgramListDrum[0];
  EXPECT_EQ((std::vector<int>{kit.msb, kit.lsb, kit.program, kit.flags}), (std::vector<int>{120, 64, 0, 0x13}));
  EXPECT_NE(data.userProgram(tonegen::kUserDrumBank, 0), nullptr);
  // Bank 2 holds a single program, so index 1 is just past its end and gives null.
  EXPECT_EQ(data.userProgram(tonegen::kUserBank2, 1), nullptr);
  EXPECT_EQ(data.user.samples.size(), 2u);
  EXPECT_EQ(data.user.drumSamples.at(0).group, 3u);
  // Two user samples of 1200 and 960 words, again with one extra word after the PCM data of each.
  EXPECT_EQ(data.userWaveData.size(), 1200u + 1 + 960 + 1);
}

// The user file with its program image replaced.
soundfix::SoundFiles withUserImage(const std::vector<uint8_t>& image) {
  // The new image may differ in length from the old one, so the chunk is built anew and the chunks
  // behind it are appended, which keeps the user samples the programs point to. Whatever stood
  // before "prgb" would be lost, so this relies on it being the file's first chunk.
  soundfix::SoundFiles files = fixture();
  std::vector<uint8_t>& user = files.at(tonegen::kUserSoundFile);
  const soundkit::ChunkSpan prgb = spanOf(user, "prgb");
  soundfix::Bytes payload;
  // Four bytes precede the image in the chunk's payload; userBlockStart() steps over the same
  // four.
  payload.le32(0);
  payload.append(image);
  std::vector<uint8_t> rebuilt = soundfix::chunk("prgb", payload.data());
  // A span's length includes the 8-byte header, so start + length is the first byte after the old
  // chunk. The copy reads from user, which is why user is replaced afterwards.
  rebuilt.insert(rebuilt.end(), user.begin() + prgb.start + prgb.length, user.end());
  user = rebuilt;
  return files;
}

size_t userBlockStart(int block) {
  const std::vector<uint8_t>& user = fixture().at(tonegen::kUserSoundFile);
  // Walks the blocks from the first, with block counted from 0. The big-endian length at offset 4
  // leaves out the block's own 8-byte header: a length of 100 puts the next block 108 bytes on.
  size_t at = payloadAt(tonegen::kUserSoundFile, "prgb") + 4;
  for (int j = 0; j < block; ++j) at += getBe32(user, at + 4) + 8;
  return at;
}

TEST(SoundLoader, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(soundfix::SoundFiles&)> damage;
    std::function<void(const SoundData&)> expect;
  };
  const Case cases[] = {
      {"a wrong section tag in user block 2 empties every user bank",
       [](soundfix::SoundFiles& f) { f.at(tonegen::kUserSoundFile).at(userBlockStart(1) + 23) = 'X'; },
       [](const SoundData& d) {
         // The user file is taken whole or not at all: one bad block also empties the other banks,
         // the sample tables and the wave data.
         EXPECT_EQ(d.userProgramTotal, 0u);
         EXPECT_TRUE(d.userProgramListBank1.empty());
         EXPECT_TRUE(d.user.samples.empty());
         EXPECT_TRUE(d.user.drumSamples.empty());
         EXPECT_TRUE(d.userWaveData.empty());
         EXPECT_TRUE(reported(d, "user banks are empty"));
       }},
      {"a drsi one record short leaves the groups as read",
       [](soundfix::SoundFiles& f) {
         std::vector<uint8_t>& drsi = f.at(tonegen::kDrumInfoFile);
         // Puts a group of 5 into the first record, which is still present after the cut. If the
         // short table were applied up to its end, drum sample 0 would show 5 instead of its own
         // 0.
         putLe32(drsi, 8 + 4, 5);
         drsi.resize(drsi.size() - 36);
         // With the last 36-byte record gone, the length field is set to the new file size, header
         // included, so the table is consistent in itself and just has 7 records for 8 drum
         // samples.
         putLe32(drsi, 4, static_cast<uint32_t>(drsi.size()));
       },
       [](const SoundData& d) {
         EXPECT_EQ(d.factory.drumSamples[0].group, 0u);  // not the 5 of the short "drsi"
         EXPECT_TRUE(reported(d, "7 drum-sample records for 8 drum samples"));
       }},
      {"drsi groups 9 and -3 and a drum group byte of 12 become 255",
       [](soundfix::SoundFiles& f) {
         std::vector<uint8_t>& drsi = f.at(tonegen::kDrumInfoFile);
         putLe32(drsi, 8 + 4, 9);
         // Stored as 0xFFFFFFFD. The third record is left alone, and its group of 2 shows that the
         // neighbours are not affected.
         putLe32(drsi, 8 + 36 + 4, static_cast<uint32_t>(-3));
         f.at(tonegen::kUserSoundFile).at(payloadAt(tonegen::kUserSoundFile, "drum") + 29) = 12;
         // Without this file the group comes from the byte in the user "drum" record, so it is
         // that byte's range check which has to turn 12 into 255.
         f.erase(tonegen::kUserDrumInfoFile);
       },
       [](const SoundData& d) {
         EXPECT_EQ(d.factory.drumSamples[0].group, 255u);
         EXPECT_EQ(d.factory.drumSamples[1].group, 255u);
         EXPECT_EQ(d.factory.drumSamples[2].group, 2u);
         EXPECT_EQ(d.user.drumSamples.at(0).group, 255u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so the damage of one does not carry over into the next.
    soundfix::SoundFiles files = fixture();
    c.damage(files);
    SoundData data;
    soundkit::load(files, data);
    soundkit::checkInvariants(data);
    c.expect(data);
  }
}

TEST(SoundLoader, UserListEntriesCarryTheirBankNumbers) {
  soundfix::Program program{"Entry", 0, 0, {soundfix::Element{}}};
  // The image has three banks, the two melodic ones and the drum bank; the last stays empty here,
  // so the total is 1 + 6 = 7.
  std::vector<std::vector<std::vector<uint8_t>>> banks(3);
  banks[0].push_back(soundfix::programRecord(program));
  for (int k = 0; k < 6; ++k) {
    // Gives 12 characters, one more than a list entry keeps, so the last dot has to give way to
    // the zero.
    program.name = "Bank2 No" + std::to_string(k) + "...";
    banks[1].push_back(soundfix::programRecord(program));
  }
  SoundData data;
  soundkit::load(withUserImage(soundfix::userProgramImage(banks)), data);
  soundkit::checkInvariants(data);
  ASSERT_EQ(data.userProgramCounts[1], 6u);
  EXPECT_EQ(data.userProgramTotal, 7u);
  const tonegen::ProgramListEntry& entry = data.userProgramListBank2[5];
  EXPECT_EQ(std::string(entry.name, 12), std::string("Bank2 No5..\0", 12));  // 11 characters and a zero
  EXPECT_EQ((std::vector<int>{entry.msb, entry.lsb, entry.program, entry.flags}), (std::vector<int>{121, 65, 5, 0x12}));
  EXPECT_NE(data.userProgram(tonegen::kUserBank2, 5), nullptr);
}

// Every file cut at every chunk boundary and in the middle of every chunk's first record.
TEST(SoundLoader, CutFilesLoadWhatIsWhole) {
  for (const auto& [file, bytes] : fixture()) {
    const std::vector<soundkit::ChunkSpan> spans = soundkit::chunksOf(bytes);
    std::vector<size_t> cuts;
    for (const soundkit::ChunkSpan& span : spans) {
      // Four kinds of cut: before the chunk, between its tag and its length, up to 10 bytes into
      // its payload, and 7 bytes before its end. The last is left out for payloads of 40 bytes or
      // less.
      cuts.push_back(span.start);
      cuts.push_back(span.start + 4);
      // A payload shorter than 10 bytes is cut at its end instead, which leaves that chunk whole.
      cuts.push_back(span.start + 8 + std::min<uint64_t>(span.length - 8, 10));
      if (span.length > 8 + 40) cuts.push_back(span.start + span.length - 7);
    }
    for (size_t cut : cuts) {
      SCOPED_TRACE(file + " cut at " + std::to_string(cut));
      soundfix::SoundFiles files = fixture();
      files.at(file).resize(cut);
      SoundData data;
      soundkit::load(files, data);
      soundkit::checkInvariants(data);
      // A report is demanded just for cuts strictly inside a payload. A cut at a chunk boundary
      // leaves a well-formed shorter file, and for a cut within a header or right behind it the
      // test asks for the invariants alone.
      const bool insidePayload = std::any_of(
          spans.begin(), spans.end(),
          [&](const soundkit::ChunkSpan& s) { return cut > s.start + 8 && cut < s.start + s.length; });
      if (insidePayload) { EXPECT_FALSE(data.diagnostics.empty()); }
    }
  }
}

TEST(SoundLoader, LyingFieldsAreReportedAndFenced) {
  using tonegen::kProgramFile;
  using tonegen::kSampleInfoFile;
  using tonegen::kUserSoundFile;
  using tonegen::kWaveMemoryFile;
  struct Case {
    const char* name;
    std::function<void(soundfix::SoundFiles&)> damage;
    const char* diagnostic;
    // Null for damage that makes the user image fail; the loop below then checks the outcome those
    // cases share.
    std::function<void(const SoundData&)> expect;
  };
  // Worked out once on the undamaged fixture and captured by value in the cases. This is valid
  // because every case starts from a fresh copy.
  const size_t smpl = payloadAt(kSampleInfoFile, "smpl"), rel = payloadAt(kSampleInfoFile, "rel ");
  const size_t ms = payloadAt(kSampleInfoFile, "ms  "), drum = payloadAt(kSampleInfoFile, "drum");
  const size_t wave = payloadAt(kWaveMemoryFile, "data");
  // The header gives the decoded size in bytes, and wave memory is counted in 16-bit words, hence
  // the halving. Claiming 10000 words more than there are must stay within 16 times the compressed
  // bytes, or the first case's refusal would come instead of the early end.
  const uint32_t moreWords = getLe32(fixture().at(kWaveMemoryFile), wave + 4) / 2 + 10000;
  const size_t bnko = payloadAt(kProgramFile, "bnko"), pcgo = payloadAt(kProgramFile, "pcgo");
  const size_t user0 = userBlockStart(0), user1 = userBlockStart(1);
  const size_t pcmi = payloadAt(kUserSoundFile, "pcmi");
  const Case cases[] = {
      {"decoded size beyond 16 times the compressed bytes",
       [=](auto& f) { putLe32(f.at(kWaveMemoryFile), wave + 4, 0x7FFFFFF0); }, "no factory waves",
       [](const SoundData& d) {
         // Wave memory is refused as a whole, but the sample headers stay in the table, marked
         // unusable, so indexes into it still hold.
         EXPECT_TRUE(d.waveMemory.empty());
         EXPECT_FALSE(d.factory.samples.at(0).usable);
       }},
      {"wave chunk shorter than its header",
       [](auto& f) { f.at(kWaveMemoryFile) = soundfix::chunk("data", {1, 2, 3, 4, 5}); }, "shorter than its header",
       [](const SoundData& d) { EXPECT_TRUE(d.waveMemory.empty()); }},
      {"decoded size larger than the blocks",
       [=](auto& f) { putLe32(f.at(kWaveMemoryFile), wave + 4, 2 * moreWords); }, "compressed data ends early",
       [=](const SoundData& d) { EXPECT_EQ(d.waveMemory.size(), moreWords); }},
      {"sample end past the wave memory",
       [=](auto& f) { putLe32(f.at(kSampleInfoFile), smpl + 24, 1u << 30); }, "1 samples, 1 zones",
       [](const SoundData& d) { EXPECT_FALSE(d.factory.zones.at(0).usable); }},
      {"loop start after the end", [=](auto& f) { putLe32(f.at(kSampleInfoFile), smpl + 64 + 20, 5000); },
       "1 samples", [](const SoundData& d) { EXPECT_FALSE(d.factory.samples.at(1).usable); }},
      {"zone pointing past the sample headers",
       [=](auto& f) { f.at(kSampleInfoFile).at(rel + 20 + 1) = 0x70; }, "0 samples, 1 zones",
       [](const SoundData& d) { EXPECT_FALSE(d.factory.zones.at(1).usable); }},
      {"multisample zone run past the zones",
       [=](auto& f) { f.at(kSampleInfoFile).at(ms + 28 * 4) = 4; f.at(kSampleInfoFile).at(ms + 28 * 4 + 2) = 3; },
       "1 multisamples", [](const SoundData& d) { EXPECT_FALSE(d.factory.multisamples.at(4).usable); }},
      {"negative drum sample index", [=](auto& f) { f.at(kSampleInfoFile).at(drum + 1) = 0xFF; },
       "1 drum samples", [](const SoundData& d) { EXPECT_FALSE(d.factory.drumSamples.at(0).usable); }},
      {"program offset past the image", [=](auto& f) { putLe32(f.at(kProgramFile), bnko + 4 * 2, 1u << 31); },
       "1 program offsets", [](const SoundData& d) { EXPECT_EQ(d.factoryProgram(2), nullptr); }},
      {"drum block base past the image", [=](auto& f) { putLe32(f.at(kProgramFile), pcgo + 4 * 6, 0xFFFFFF00); },
       "128 program offsets", [](const SoundData& d) { EXPECT_EQ(d.factoryDrumKit(0), nullptr); }},
      {"short bnko and pcgo",
       [](auto& f) {
         soundfix::SoundFiles whole = fixture();
         std::vector<uint8_t>& p = f.at(kProgramFile);
         // Cutting the file here drops "bnko" and whatever follows it; a shorter "bnko" is then
         // appended as the last chunk.
         const soundkit::ChunkSpan b = spanOf(whole.at(kProgramFile), "bnko");
         p.resize(b.start);
         // 400 bytes are 100 offsets of the 896, which is 7 blocks of 128. Program 0 still has its
         // offset and program 100 is the first without one. The kits' block begins at 6 * 128 =
         // 768, so no kit is found.
         std::vector<uint8_t> shortTable(4 * 100, 0);
         const std::vector<uint8_t> c = soundfix::chunk("bnko", shortTable);
         p.insert(p.end(), c.begin(), c.end());
       },
       "hold 100 of 896", [](const SoundData& d) {
         EXPECT_NE(d.factoryProgram(0), nullptr);
         EXPECT_EQ(d.factoryProgram(100), nullptr);
         EXPECT_EQ(d.factoryDrumKit(0), nullptr);
       }},
      {"user block length past the image",
       [=](auto& f) { putBe32(f.at(kUserSoundFile), user0 + 4, 0x7FFFFFFF); }, "past the image", nullptr},
      {"user block length shorter than its header",
       [=](auto& f) { putBe32(f.at(kUserSoundFile), user1 + 4, 0); }, "shorter than its header", nullptr},
      {"user directory longer than its block",
       [=](auto& f) { putBe32(f.at(kUserSoundFile), user0 + 32, 0x00FFFFFF); }, "directory longer", nullptr},
      {"user record length past its block",
       [=](auto& f) { putBe32(f.at(kUserSoundFile), user0 + 36 + 48 + 4, 0x00FFFFFF); }, "record length past", nullptr},
      {"user record of the wrong type", [=](auto& f) { f.at(kUserSoundFile).at(user0 + 36 + 48) = 6; },
       "is not a program", nullptr},
      {"pcmi count larger than its chunk", [=](auto& f) { putLe32(f.at(kUserSoundFile), pcmi + 4, 1000); },
       "count larger than chunk \"rel \"", nullptr},
      {"user program pointing past the user multisamples",
       [=](auto& f) { f.at(kUserSoundFile).at(user0 + 36 + 48 + 8 + 74 + 1) = 9; }, "1 user programs",
       [](const SoundData& d) {
         // The bad program is withheld but keeps its place: the second one is still at index 1 and
         // the count stays 2.
         EXPECT_EQ(d.userProgram(tonegen::kUserBank1, 0), nullptr);
         EXPECT_NE(d.userProgram(tonegen::kUserBank1, 1), nullptr);
         EXPECT_EQ(d.userProgramCounts[0], 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soundfix::SoundFiles files = fixture();
    c.damage(files);
    SoundData data;
    soundkit::load(files, data);
    soundkit::checkInvariants(data);
    // The expected report may be missing because there is none at all, so the message must not
    // call front() on an empty list.
    EXPECT_TRUE(reported(data, c.diagnostic)) << (data.diagnostics.empty() ? "" : data.diagnostics.front());
    if (c.expect) {
      c.expect(data);
    } else {  // a failed user image: no user banks, no user directory
      EXPECT_EQ(data.userProgramTotal, 0u);
      EXPECT_TRUE(data.user.samples.empty());
      EXPECT_TRUE(data.userWaveData.empty());
      // The factory programs come from other files and are untouched by the failed user image.
      EXPECT_EQ(data.romProgramCount, 10u);
    }
  }
}

}  // namespace
