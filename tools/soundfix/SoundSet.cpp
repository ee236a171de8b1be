/*
 * Serialises a sound set into the chunks of seven files and throws when a checked value does not
 * fit its format. Each bank's samples are laid end to end first, and the resulting placements feed
 * the sample headers, so that positions agree with the wave data. Programs and kits become
 * fixed-layout records with big-endian fields, while the directory tables around them are
 * little-endian. writeSoundFiles checks references, writes the factory data, joins the factory
 * records into one image while noting their offsets, and then packs the user banks with the same
 * record and table helpers.
 */
#include "soundfix/SoundSet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "soundfix/Bytes.h"
#include "soundfix/WaveEncoder.h"

namespace soundfix {
namespace {

// Sizes and offsets are in bytes, and the writers below zero-fill their records up to them.
// kDrumKeysOffset is 74 + 152 = 226: the head plus the single element that a kit carries.
constexpr size_t kSampleHeaderSize = 64, kZoneSize = 20, kMultisampleSize = 28;
constexpr size_t kDrumSampleSize = 32, kDrumInfoSize = 36, kListEntrySize = 16;
constexpr size_t kElementSize = 152, kElementsOffset = 74, kDrumKeysOffset = 226;
constexpr size_t kDrumKeySize = 32, kMaxElements = 4;
constexpr int kMelodicBlocks = 6;  // blocks 0-5 of 128 global numbers; block 6 is the kits
constexpr uint8_t kMelodicMsb = 121, kDrumMsb = 120;

// A failed check leaves writeSoundFiles by exception, so its caller gets the complete set of files
// or none.
void require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

// Where each sample of a bank lies in its wave area, in words.
struct Placement {
  // The length leaves out the guard word, so the next base is base + length + 1. Samples of 100
  // and 50 words get bases 0 and 101.
  uint32_t base, length;
};

// The bank's words: every sample followed by one guard word (the loop's first word, or 0),
// which the renderer's interpolation reads at the end.
std::vector<int16_t> waveArea(const SoundBank& bank, std::vector<Placement>& placements) {
  std::vector<int16_t> words;
  for (const Sample& sample : bank.samples) {
    // sampleHeaders points at the last word as base + length - 1, which for an empty sample would
    // lie before its base.
    require(!sample.pcm.empty(), "empty sample");
    require(sample.oneShot || sample.loopStart < sample.pcm.size(), "loop start past the end");
    placements.push_back({static_cast<uint32_t>(words.size()), static_cast<uint32_t>(sample.pcm.size())});
    words.insert(words.end(), sample.pcm.begin(), sample.pcm.end());
    words.push_back(sample.oneShot ? 0 : sample.pcm[sample.loopStart]);
  }
  return words;
}

// The wave memory: each sample with its guard word in the predictor mode that codes it
// shortest (mode 2 suits the smooth waveforms, no prediction the drums' noise), with narrow
// widths that the encoder widens where it must.
WaveEncoder encodedWaveArea(const std::vector<int16_t>& words, const std::vector<Placement>& placements) {
  constexpr std::array<uint8_t, 4> kWidths = {4, 8, 12, 6};
  WaveEncoder encoder;
  for (const Placement& at : placements) {
    // The extra 1 takes in the guard word that waveArea put after the sample, so it is coded in
    // the same mode.
    const std::vector<int16_t> span(words.begin() + at.base, words.begin() + at.base + at.length + 1);
    unsigned best = 0;
    size_t shortest = SIZE_MAX;
    for (unsigned mode = 0; mode <= 6; ++mode) {
      // A fresh encoder for each trial makes its size the cost of this sample alone. On a tie the
      // lower mode stays, because only a strictly shorter result replaces it.
      WaveEncoder trial;
      trial.predicted(mode, span, kWidths);
      if (trial.bytes().size() < shortest) best = mode, shortest = trial.bytes().size();
    }
    encoder.predicted(best, span, kWidths);
  }
  return encoder;
}

std::vector<uint8_t> sampleHeaders(const SoundBank& bank, const std::vector<Placement>& placements) {
  Bytes out;
  for (size_t i = 0; i < bank.samples.size(); ++i) {
    const Sample& sample = bank.samples[i];
    const Placement& at = placements[i];
    out.le16(0);  // pitch correction: the zone's tuning carries it
    out.le16(0);  // pitch offset of the looped part
    out.zeros(3);
    out.u8(sample.oneShot ? 0x20 : 0x00);
    out.zeros(4);
    // Positions count words from the start of the bank's wave area. With base 101 and length 50
    // the end is 151, where the guard word lies, and the reverse start is 150, the sample's last
    // word.
    out.le32(at.base);                                          // start
    out.le32(at.base);                                          // alternative start
    out.le32(at.base + (sample.oneShot ? 0 : sample.loopStart));  // loop start
    out.le32(at.base + at.length);                              // end
    out.le32(at.base);                                          // reverse end
    out.le32(at.base + at.length - 1);                          // reverse start
    // The fields above take 36 bytes; a field added there must be taken off this fill as well.
    out.zeros(kSampleHeaderSize - 36);
  }
  return out.release();
}

// Zones and multisamples; zone tuning is in half-cents.
void zonesAndMultisamples(const SoundBank& bank, std::vector<uint8_t>& zones,
                          std::vector<uint8_t>& multisamples) {
  Bytes z, m;
  // Zones of all multisamples share one table, and this is the index of the current multisample's
  // first zone. Multisamples with 3 and 2 zones start at 0 and 3.
  uint16_t first = 0;
  for (const Multisample& ms : bank.multisamples) {
    // The count is stored in a single byte below.
    require(ms.zones.size() <= 255, "too many zones");
    for (const Zone& zone : ms.zones) {
      require(zone.sample >= 0 && static_cast<size_t>(zone.sample) < bank.samples.size(),
              "zone sample out of range");
      const Sample& sample = bank.samples[zone.sample];
      z.le16(static_cast<uint16_t>(zone.sample));
      z.u8(0);
      z.u8(static_cast<uint8_t>(zone.highKey));
      z.u8(static_cast<uint8_t>(sample.rootKey));
      z.u8(0);
      // The sign survives as two's complement: -5 cents becomes -10 half-cents, written 0xFFF6.
      z.le16(static_cast<uint16_t>(sample.tuningCents * 2));
      z.u8(static_cast<uint8_t>(zone.level));
      z.zeros(kZoneSize - 9);
    }
    m.le16(first);
    m.u8(static_cast<uint8_t>(ms.zones.size()));
    m.zeros(kMultisampleSize - 3);
    first = static_cast<uint16_t>(first + ms.zones.size());
  }
  zones = z.release();
  multisamples = m.release();
}

// Groups 0 to 7 keep their number and the rest, -1 included, become 255. drumInfo keeps the full
// 32-bit value, so group 12 is 255 in the "drum" chunk and 12 in "drsi".
uint8_t groupByte(int32_t group) { return group >= 0 && group < 8 ? static_cast<uint8_t>(group) : 255; }

std::vector<uint8_t> drumSamples(const SoundBank& bank) {
  Bytes out;
  for (const DrumSample& drum : bank.drumSamples) {
    require(drum.sample >= 0 && static_cast<size_t>(drum.sample) < bank.samples.size(),
            "drum sample out of range");
    out.le16(static_cast<uint16_t>(drum.sample));
    out.zeros(27);
    out.u8(groupByte(drum.group));
    out.zeros(kDrumSampleSize - 30);
  }
  return out.release();
}

// Rows follow the same order as in drumSamples, so one drum sample index fits both tables.
std::vector<uint8_t> drumInfo(const SoundBank& bank) {
  Bytes out;
  for (const DrumSample& drum : bank.drumSamples) {
    out.zeros(4);
    out.le32(static_cast<uint32_t>(drum.group));
    out.zeros(kDrumInfoSize - 8);
  }
  return out.release();
}

// Takes four bytes, so an element's two references fill its first eight.
void waveReference(Bytes& out, const Wave& wave) {
  require(wave.multisample >= 0 && wave.multisample < 0x1000, "multisample index above 12 bits");
  out.be16(static_cast<uint16_t>(wave.multisample));
  out.u8(wave.user ? 1 : 0);
  out.u8(127);  // high byte of the level word
}

// An element with an open filter and amplitude envelope (instant attack, full sustain,
// short release).
void element(Bytes& out, const Element& e) {
  const size_t start = out.size();
  waveReference(out, e.wave);
  waveReference(out, e.softWave);
  out.u8(0);  // no start delay
  out.u8(static_cast<uint8_t>(e.velocitySplit));
  out.u8(static_cast<uint8_t>(e.velocityLow));
  out.u8(static_cast<uint8_t>(e.velocityHigh));
  out.zeros(20);  // two LFOs, off
  out.u8(static_cast<uint8_t>(e.octave));
  out.u8(static_cast<uint8_t>(e.semitone));
  out.be16(static_cast<uint16_t>(e.fineCents));
  out.zeros(2);
  out.u8(10);  // normal key follow
  // In fills written as a difference, the first number is the offset of the next field and the
  // second the bytes written so far: 39 bytes are out here, and the next field lies at 57.
  // Inserting a field means adjusting the fill after it, or the later fields shift.
  out.zeros(57 - 39);
  out.u8(99);  // pre-filter gain: full
  out.zeros(64 - 58);
  out.u8(99);  // cutoff: open (four-stage form, no resonance)
  out.zeros(116 - 65);
  out.u8(127);  // element level
  out.u8(64);   // velocity sensitivity
  out.zeros(126 - 118);
  const uint8_t envelope[] = {0, 0, 99, 0, 99, 0, 99, 30};  // initial, attack, decays, sustain, release
  for (uint8_t value : envelope) out.u8(value);
  out.zeros(149 - 134);
  out.u8(64);  // pan centre
  out.zeros(kElementSize - 150);
  // This catches a wrong total, but not two fields swapped or moved within the 152 bytes.
  require(out.size() - start == kElementSize, "element size");
}

void programHead(Bytes& out, const std::string& name, bool drumKit, size_t elements,
                 const ProgramEffects& effects = ProgramEffects()) {
  require(effects.chainLevel >= 0 && effects.chainLevel < 128 && effects.chorusSend >= 0 &&
              effects.chorusSend < 128 && effects.reverbSend >= 0 && effects.reverbSend < 128,
          "effect levels out of range");
  out.text(name, 16, ' ');
  out.u8(drumKit ? 0x02 : 0x00);
  // The two effect slots start at byte 22 and take 17 bytes each, up to 56. Four single bytes
  // follow, which is why the last fill counts from 60 up to the elements at 74.
  out.zeros(22 - 17);
  for (uint8_t byte : effects.slot2) out.u8(byte);
  for (uint8_t byte : effects.slot3) out.u8(byte);
  // The level shares its byte with the main-bus flag in the top bit, so it has to stay below 128:
  // level 100 with the flag set gives 228.
  out.u8(static_cast<uint8_t>(effects.chainLevel | (effects.offMainBus ? 0x80 : 0)));
  out.u8(static_cast<uint8_t>(effects.chorusSend));
  out.u8(static_cast<uint8_t>(effects.reverbSend));
  out.u8(static_cast<uint8_t>(elements));
  out.zeros(kElementsOffset - 60);  // pitch envelope: flat
}

// Takes 12 bytes; a key record begins with two of these layers.
void drumLayer(Bytes& out, const DrumKey& key) {
  out.u8(key.user ? 1 : 0);
  out.u8(0);
  out.be16(static_cast<uint16_t>(key.drumSample));
  out.u8(127);  // level
  out.u8(static_cast<uint8_t>(key.coarse));
  out.u8(0);    // fine
  out.zeros(5);
}

std::vector<uint8_t> listEntry(const std::string& name, uint8_t msb, uint8_t lsb, uint8_t program) {
  Bytes out;
  out.text(name, 12, ' ');
  out.u8(msb);
  out.u8(lsb);
  out.u8(program);
  out.u8(0);
  require(out.size() == kListEntrySize, "list entry size");
  return out.release();
}

// The user bank block: header, directory, one record per program, the end record.
std::vector<uint8_t> userBlock(const std::vector<std::vector<uint8_t>>& records) {
  Bytes out;
  const uint8_t magic[] = {0x01, 0x00, 0x01, 0x14};
  for (uint8_t byte : magic) out.u8(byte);
  out.be32(0);  // patched below: block length - 8
  out.u8(2);
  out.zeros(3);
  out.be32(0x0C);
  out.zeros(7);
  out.tag("VEMF");
  out.u8(0);
  out.u8(5);
  out.zeros(3);
  out.be32(static_cast<uint32_t>(24 * records.size()));
  for (const auto& record : records) {
    // A directory entry repeats the record's first 16 bytes, where programHead puts the name, and
    // is padded to 24. Taking the fill from the entry's size keeps that width for a record shorter
    // than 16 bytes.
    Bytes entry;
    entry.append(std::vector<uint8_t>(record.begin(), record.begin() + std::min<size_t>(16, record.size())));
    out.append(entry.data());
    out.zeros(24 - entry.size());
  }
  for (const auto& record : records) {
    out.u8(7);
    out.zeros(3);
    out.be32(static_cast<uint32_t>(record.size()));
    out.append(record);
  }
  out.u8(254);
  out.zeros(3);
  out.be32(0);
  // The length is known only now, and it leaves out the eight bytes up to and including its own
  // field. One program with one element is a record of 226 bytes, so the block has 36 + 24 + 8 +
  // 226 + 8 = 302 bytes and the field holds 294.
  out.patchBe32(4, static_cast<uint32_t>(out.size() - 8));
  return out.release();
}

std::vector<uint8_t> words(const std::vector<uint32_t>& values) {
  Bytes out;
  for (uint32_t value : values) out.le32(value);
  return out.release();
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Every wave and drum key of the set names a multisample or drum sample that exists.
void checkReferences(const SoundSet& set) {
  const auto waveOk = [&](const Wave& w) {
    const SoundBank& bank = w.user ? set.user : set.factory;
    return w.multisample >= 0 && static_cast<size_t>(w.multisample) < bank.multisamples.size();
  };
  // The soft wave is checked even when the velocity split never selects it. An element that leaves
  // it at its default therefore still needs multisample 0 in the factory bank.
  for (const auto* programs : {&set.programs, &set.userBank1, &set.userBank2})
    for (const Program& p : *programs)
      for (const Element& e : p.elements) require(waveOk(e.wave) && waveOk(e.softWave), "element wave out of range");
  for (const auto* kits : {&set.kits, &set.userDrumBank})
    for (const Kit& kit : *kits)
      for (const DrumKey& key : kit.keys) {
        const SoundBank& bank = key.user ? set.user : set.factory;
        // A borrowing key may name any drum sample number, since it takes its data from another
        // record.
        require(key.borrowOffset >= 0 ||
                    (key.drumSample >= 0 && static_cast<size_t>(key.drumSample) < bank.drumSamples.size()),
                "drum key sample out of range");
      }
}

}  // namespace

std::vector<uint8_t> programRecord(const Program& program) {
  require(!program.elements.empty() && program.elements.size() <= kMaxElements, "1-4 elements");
  Bytes out;
  programHead(out, program.name, false, program.elements.size(), program.effects);
  for (const Element& e : program.elements) element(out, e);
  return out.release();
}

std::vector<uint8_t> kitRecord(const Kit& kit) {
  Bytes out;
  programHead(out, kit.name, true, 1);
  // The default element just fills the place between the head and the drum keys, and matches the
  // element count of 1 given above.
  element(out, Element{});
  std::vector<const DrumKey*> byKey(128, nullptr);
  for (const DrumKey& key : kit.keys) {
    // The range is tested first, so the lookup stays inside the 128 slots. A key listed twice is
    // refused instead of replacing the earlier one.
    require(key.key >= 0 && key.key < 128 && !byKey[key.key], "drum key out of range or twice");
    require(key.coarse >= -64 && key.coarse < 64, "drum key coarse tune out of range");
    byKey[key.key] = &key;
  }
  for (int k = 0; k < 128; ++k) {
    const DrumKey* key = byKey[k];
    if (!key) {
      // The flags lie at offset 29 of the 32-byte key record, here as in the full record below:
      // two layers of 12 bytes, four single bytes and the shared byte come before them.
      out.zeros(29);
      out.u8(0x01);  // data of its own, not enabled: silent
      out.zeros(2);
      continue;
    }
    // Both layers get the same drum sample, level and tuning.
    drumLayer(out, *key);
    drumLayer(out, *key);
    out.u8(64);  // pan centre (0 would be a random place that ignores the part's pan)
    out.u8(0);
    out.u8(0);   // chorus send
    out.u8(20);  // reverb send
    const bool borrows = key->borrowOffset >= 0;
    // One byte serves two purposes, and bit 0 of the flags after it tells which: clear for a
    // borrow offset, set for an exclusive group. A borrowing key's own exclusive group is
    // therefore not stored.
    out.u8(static_cast<uint8_t>(borrows ? key->borrowOffset : key->exclusiveGroup));
    out.u8(borrows ? 0x04 : 0x05);  // enabled; bit 0: data of its own
    out.zeros(2);
  }
  require(out.size() == kDrumKeysOffset + 128 * kDrumKeySize, "kit size");
  return out.release();
}

std::vector<uint8_t> userProgramImage(const std::vector<std::vector<std::vector<uint8_t>>>& banks) {
  std::vector<uint8_t> image;
  // An empty bank still yields a block with a header and an end record, 44 bytes in all, so the
  // blocks after it keep their place in the order.
  for (const auto& records : banks) {
    const std::vector<uint8_t> block = userBlock(records);
    image.insert(image.end(), block.begin(), block.end());
  }
  return image;
}

SoundFiles writeSoundFiles(const SoundSet& set) {
  // This must come first: the record writers cast the indices to their field widths without
  // comparing them with the bank sizes.
  checkReferences(set);
  SoundFiles files;

  std::vector<Placement> factoryAt;
  // Also fills factoryAt, which both the encoder and the sample headers below depend on.
  const std::vector<int16_t> factoryWords = waveArea(set.factory, factoryAt);
  files["TM-62_PCMEC.bin"] = chunk("data", waveMemoryPayload(encodedWaveArea(factoryWords, factoryAt)));

  std::vector<uint8_t> zones, multisamples;
  zonesAndMultisamples(set.factory, zones, multisamples);
  files["TM-62_PCM_Info.bin"] =
      concat({chunk("smpl", sampleHeaders(set.factory, factoryAt)), chunk("rel ", zones),
              chunk("ms  ", multisamples), chunk("drum", drumSamples(set.factory))});
  files["TM-62_DrumSampleInfo.bin"] = chunk("drsi", drumInfo(set.factory));

  // Factory programs by (program, variation): global numbers run in that order, so that a
  // program's variations follow its first global number.
  std::vector<const Program*> melodic;
  for (const Program& p : set.programs) melodic.push_back(&p);
  // Pointers are sorted, so the set itself keeps its order. Two programs with the same number and
  // variation end up side by side, and the variation check below then rejects the second.
  std::stable_sort(melodic.begin(), melodic.end(), [](const Program* a, const Program* b) {
    return a->program != b->program ? a->program < b->program : a->variation < b->variation;
  });
  // Programs 0/0, 0/1 and 4/0 get global numbers 0, 1 and 2, so vari[0] = 2, prgo[0] = 0, vari[4]
  // = 1 and prgo[4] = 2. An absent program has 0 in prgo as well, and its vari of 0 tells it
  // apart.
  std::vector<uint32_t> vari(128, 0), prgo(128, 0), pcgo(kMelodicBlocks + 1, 0);
  std::vector<uint32_t> bnko((kMelodicBlocks + 1) * 128, 0);
  Bytes image;
  Bytes list;
  for (size_t g = 0; g < melodic.size(); ++g) {
    const Program& p = *melodic[g];
    require(p.program >= 0 && p.program < 128, "program number out of range");
    // vari holds the variations seen so far for this program, which is the number the next one
    // must have. A gap, a repeat or a missing variation 0 fails here.
    require(p.variation == static_cast<int>(vari[p.program]), "variations of a program must run 0, 1, ...");
    require(g < kMelodicBlocks * 128u, "too many programs");
    if (p.variation == 0) prgo[p.program] = static_cast<uint32_t>(g);
    ++vari[p.program];
    bnko[g] = static_cast<uint32_t>(image.size());
    image.append(programRecord(p));
    list.append(listEntry(p.name, kMelodicMsb, static_cast<uint8_t>(p.variation), static_cast<uint8_t>(p.program)));
  }
  // Offsets in bnko are relative to their block's entry in pcgo. Blocks 0 to 5 keep 0 there, so
  // melodic offsets count from the start of the image, while the kits count from where the melodic
  // programs end.
  pcgo[kMelodicBlocks] = static_cast<uint32_t>(image.size());
  for (const Kit& kit : set.kits) {
    require(kit.number >= 0 && kit.number < 128, "kit number out of range");
    // Kit 64 goes to slot 6 * 128 + 64 = 832. After two one-element programs of 226 bytes, pcgo[6]
    // is 452 and the first kit's offset is 0; a second kit follows at 226 + 128 * 32 = 4322.
    bnko[kMelodicBlocks * 128 + kit.number] = static_cast<uint32_t>(image.size()) - pcgo[kMelodicBlocks];
    image.append(kitRecord(kit));
    list.append(listEntry(kit.name, kDrumMsb, 0, static_cast<uint8_t>(kit.number)));
  }
  files["TM-62_ProgramBank.bin"] = chunk("prgb", image.data());
  files["TM-62_Program.bin"] = concat({chunk("prog", list.data()), chunk("vari", words(vari)),
                                       chunk("prgo", words(prgo)), chunk("pcgo", words(pcgo)),
                                       chunk("bnko", words(bnko))});

  // The three banks have fixed places here, and an empty one keeps its own. A record holds no
  // program or kit number, so its place in the block is simply its order in the set.
  std::vector<std::vector<std::vector<uint8_t>>> banks(3);
  for (const Program& p : set.userBank1) banks[0].push_back(programRecord(p));
  for (const Program& p : set.userBank2) banks[1].push_back(programRecord(p));
  for (const Kit& kit : set.userDrumBank) banks[2].push_back(kitRecord(kit));
  std::vector<Placement> userAt;
  const std::vector<int16_t> userWords = waveArea(set.user, userAt);
  Bytes userWave;
  // User samples are stored as plain 16-bit little-endian words, unlike the factory ones, which go
  // through the encoder. Their guard words are included.
  for (int16_t word : userWords) userWave.le16(static_cast<uint16_t>(word));
  std::vector<uint8_t> userZones, userMultisamples;
  zonesAndMultisamples(set.user, userZones, userMultisamples);
  Bytes prgb;
  // Four zero bytes come before the program image inside this chunk.
  prgb.le32(0);
  prgb.append(userProgramImage(banks));
  // Totals the zones over the user multisamples, which is the number of rows in the "rel " chunk
  // written below.
  size_t zoneCount = 0;
  for (const Multisample& ms : set.user.multisamples) zoneCount += ms.zones.size();
  files["TM-62_UserPCMSoundData.bin"] = concat(
      {chunk("prgb", prgb.data()),
       chunk("pcmi", words({static_cast<uint32_t>(set.user.samples.size()), static_cast<uint32_t>(zoneCount),
                            static_cast<uint32_t>(set.user.multisamples.size()),
                            static_cast<uint32_t>(set.user.drumSamples.size())})),
       chunk("smpl", sampleHeaders(set.user, userAt)), chunk("rel ", userZones),
       chunk("ms  ", userMultisamples), chunk("drum", drumSamples(set.user)), chunk("pcmd", {}),
       chunk("data", userWave.data())});
  files["TM-62_UserDrumSampleInfo.bin"] = chunk("drsi", drumInfo(set.user));
  return files;
}

}  // namespace soundfix
