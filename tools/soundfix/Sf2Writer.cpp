/*
 * Turns a sound set into one RIFF byte vector by filling several growing tables and nesting them
 * as chunks at the end. Builder first copies the samples of both banks and notes the number each
 * one gets, because zones look samples up through those id lists. A program or kit then becomes an
 * instrument made of zones, and a preset points at that instrument. A row that points into another
 * table stores that table's current count, so rows and counters must advance in step. writeSf2
 * closes the tables with end records before wrapping them.
 */
#include "soundfix/Sf2Writer.h"

#include <string>

#include "soundfix/Bytes.h"

namespace soundfix {
namespace {

// The format wants a key range first in a zone, a velocity range after it, and the sample or
// instrument last. The generator lists built below keep that order.
enum Generator : uint16_t {
  kInstrument = 41, kKeyRange = 43, kVelRange = 44, kCoarseTune = 51, kFineTune = 52,
  kSampleId = 53, kSampleModes = 54, kExclusiveClass = 57, kRootKey = 58,
};
constexpr uint32_t kGuardPoints = 46;  // zero points the format asks for after each sample

struct Gen {
  uint16_t op;
  uint16_t amount;
};

// The low bound goes into the low byte: keys 60 to 72 give 60 | 72 << 8 = 0x483C.
uint16_t range(int low, int high) { return static_cast<uint16_t>(low | (high << 8)); }

struct Builder {
  Bytes smpl, shdr, inst, ibag, igen, phdr, pbag, pgen;
  uint16_t instruments = 0, instrumentBags = 0, instrumentGens = 0;
  uint16_t presetBags = 0, presetGens = 0;
  std::vector<uint16_t> factorySample, userSample;
  std::vector<const Sample*> samples;

  void addSamples(const SoundBank& bank, std::vector<uint16_t>& ids) {
    for (const Sample& sample : bank.samples) {
      // Positions count 16-bit points, not bytes. A first sample of 100 points starts at 0 and
      // ends at 100; after its 46 guard points the next one starts at 146.
      const uint32_t start = static_cast<uint32_t>(smpl.size() / 2);
      for (int16_t word : sample.pcm) smpl.le16(static_cast<uint16_t>(word));
      for (uint32_t i = 0; i < kGuardPoints; ++i) smpl.le16(0);
      const uint32_t end = start + static_cast<uint32_t>(sample.pcm.size());
      shdr.text(sample.name, 20, 0);
      shdr.le32(start);
      shdr.le32(end);
      shdr.le32(start + (sample.oneShot ? 0 : sample.loopStart));
      shdr.le32(end);
      shdr.le32(kSampleRate);
      shdr.u8(static_cast<uint8_t>(sample.rootKey));
      shdr.u8(static_cast<uint8_t>(static_cast<int8_t>(sample.tuningCents)));
      shdr.le16(0);
      shdr.le16(1);  // mono
      // The id is the header's place across both banks, so user samples continue where the factory
      // ones stopped. An index within a bank must go through this list before it is written.
      ids.push_back(static_cast<uint16_t>(samples.size()));
      samples.push_back(&sample);
    }
  }

  void zone(const std::vector<Gen>& gens) {
    // A zone's generators end where the next bag's index begins, so the index is stored before the
    // loop counts up. If zone 0 has six generators, the bag of zone 1 holds 6.
    ibag.le16(instrumentGens);
    ibag.le16(0);
    ++instrumentBags;
    for (const Gen& gen : gens) {
      igen.le16(gen.op);
      igen.le16(gen.amount);
      ++instrumentGens;
    }
  }

  void beginInstrument(const std::string& name) {
    inst.text(name, 20, 0);
    inst.le16(instrumentBags);
  }

  void preset(const std::string& name, int program, int bank, uint16_t instrument) {
    phdr.text(name, 20, 0);
    phdr.le16(static_cast<uint16_t>(program));
    phdr.le16(static_cast<uint16_t>(bank));
    phdr.le16(presetBags);
    phdr.zeros(12);
    pbag.le16(presetGens);
    pbag.le16(0);
    ++presetBags;
    pgen.le16(kInstrument);
    pgen.le16(instrument);
    ++presetGens;
  }

  void waveZones(const SoundSet& set, const Wave& wave, const Element& e, int velLow, int velHigh) {
    const SoundBank& bank = wave.user ? set.user : set.factory;
    const std::vector<uint16_t>& ids = wave.user ? userSample : factorySample;
    // A zone stores just its highest key, so its lower bound comes from the zone before it. High
    // keys 59 and 127 give 0-59 and 60-127, which works only while the zones are sorted.
    int low = 0;
    for (const Zone& z : bank.multisamples.at(wave.multisample).zones) {
      const Sample& sample = bank.samples.at(z.sample);
      // Negative tunings are written as 16-bit two's complement: octave -1 with semitone 7 is -5,
      // or 0xFFFB. No root key is given, so the one in the sample header applies.
      zone({{kKeyRange, range(low, z.highKey)},
            {kVelRange, range(velLow, velHigh)},
            {kCoarseTune, static_cast<uint16_t>(e.octave * 12 + e.semitone)},
            {kFineTune, static_cast<uint16_t>(e.fineCents)},
            {kSampleModes, static_cast<uint16_t>(sample.oneShot ? 0 : 1)},
            {kSampleId, ids.at(z.sample)}});
      low = z.highKey + 1;
    }
  }

  uint16_t program(const SoundSet& set, const Program& p) {
    beginInstrument(p.name);
    for (const Element& e : p.elements) {
      // Swapped bounds are put in order, and velocity 0 is left out because it means note-off.
      // With bounds 1 and 127, a split of 64 puts the soft wave on 1-63 and the main wave on
      // 64-127. A split of 0 leaves just the main wave, and one above the high bound just the soft
      // wave.
      const int low = std::max(1, std::min(e.velocityLow, e.velocityHigh));
      const int high = std::max(e.velocityLow, e.velocityHigh);
      if (e.velocitySplit > low) waveZones(set, e.softWave, e, low, std::min(high, e.velocitySplit - 1));
      if (e.velocitySplit <= high) waveZones(set, e.wave, e, std::max(low, e.velocitySplit), high);
    }
    return instruments++;
  }

  uint16_t kit(const SoundSet& set, const Kit& kit) {
    beginInstrument(kit.name);
    std::vector<const DrumKey*> byKey(128, nullptr);
    for (const DrumKey& key : kit.keys) byKey[key.key] = &key;
    for (int k = 0; k < 128; ++k) {
      const DrumKey* key = byKey[k];
      if (key && key->borrowOffset >= 0) {  // the record of key k + n + j, j: the next key with data
        const DrumKey* target = nullptr;
        // A key missing from the kit also ends the search, since kitRecord marks it as having data
        // of its own. With k = 40, offset 2 and keys 41 and 42 borrowing too, key 43 ends it at j
        // = 3 and the record of key 45 is used.
        for (int j = 1; k + j < 128; ++j)
          if (!byKey[k + j] || byKey[k + j]->borrowOffset < 0) {
            const int at = k + key->borrowOffset + j;
            target = at < 128 ? byKey[at] : nullptr;
            break;
          }
        // Sample, tuning and exclusive group now come from the lending key, while the zone stays
        // on key k. A target above 127 or absent from the kit leaves k without a zone.
        key = target;
      }
      if (!key) continue;
      const SoundBank& bank = key->user ? set.user : set.factory;
      const int sample = bank.drumSamples.at(key->drumSample).sample;
      zone({{kKeyRange, range(k, k)},
            {kCoarseTune, static_cast<uint16_t>(key->coarse)},
            {kExclusiveClass, static_cast<uint16_t>(key->exclusiveGroup)},
            {kRootKey, static_cast<uint16_t>(k)},
            {kSampleId, (key->user ? userSample : factorySample).at(sample)}});
    }
    return instruments++;
  }
};

std::vector<uint8_t> list(const char* type, std::initializer_list<std::vector<uint8_t>> chunks) {
  Bytes payload;
  payload.tag(type);
  for (const auto& c : chunks) payload.append(c);
  Bytes out;
  out.tag("LIST");
  out.le32(static_cast<uint32_t>(payload.size()));
  out.append(payload.data());
  return out.release();
}

// A RIFF sub-chunk: unlike the instrument's chunks, the length excludes the header.
std::vector<uint8_t> sub(const char* tag, const std::vector<uint8_t>& data) {
  Bytes out;
  out.tag(tag);
  out.le32(static_cast<uint32_t>(data.size()));
  out.append(data);
  // RIFF chunks are padded to an even size, and the length does not count the pad: 7 bytes of data
  // are stored with length 7 and take up 8.
  if (data.size() % 2) out.u8(0);
  return out.release();
}

}  // namespace

std::vector<uint8_t> writeSf2(const SoundSet& set) {
  Builder b;
  b.addSamples(set.factory, b.factorySample);
  b.addSamples(set.user, b.userSample);
  for (const Program& p : set.programs) b.preset(p.name, p.program, p.variation, b.program(set, p));
  for (const Kit& kit : set.kits) b.preset(kit.name, kit.number, 128, b.kit(set, kit));
  for (const Program& p : set.userBank1) b.preset(p.name, p.program, 64, b.program(set, p));
  for (const Program& p : set.userBank2) b.preset(p.name, p.program, 65, b.program(set, p));

  // These closing records hold the final counts, which mark where the last preset, instrument and
  // zone end.
  b.shdr.text("EOS", 20, 0);
  b.shdr.zeros(26);
  b.inst.text("EOI", 20, 0);
  b.inst.le16(b.instrumentBags);
  b.ibag.le16(b.instrumentGens);
  b.ibag.le16(0);
  b.igen.zeros(4);
  b.phdr.text("EOP", 20, 0);
  b.phdr.le16(0);
  b.phdr.le16(0);
  b.phdr.le16(b.presetBags);
  b.phdr.zeros(12);
  b.pbag.le16(b.presetGens);
  b.pbag.le16(0);
  b.pgen.zeros(4);
  Bytes terminalMod;
  terminalMod.zeros(10);

  Bytes version;
  version.le16(2);
  version.le16(1);
  Bytes riffPayload;
  riffPayload.tag("sfbk");
  riffPayload.append(list("INFO", {sub("ifil", version.data()), sub("isng", {'E', 'M', 'U', '8', '0', '0', '0', 0}),
                                   sub("INAM", {'s', 'o', 'u', 'n', 'd', 'f', 'i', 'x', 0, 0})}));
  riffPayload.append(list("sdta", {sub("smpl", b.smpl.data())}));
  riffPayload.append(list("pdta", {sub("phdr", b.phdr.data()), sub("pbag", b.pbag.data()),
                                   sub("pmod", terminalMod.data()), sub("pgen", b.pgen.data()),
                                   sub("inst", b.inst.data()), sub("ibag", b.ibag.data()),
                                   sub("imod", terminalMod.data()), sub("igen", b.igen.data()),
                                   sub("shdr", b.shdr.data())}));
  Bytes out;
  out.tag("RIFF");
  out.le32(static_cast<uint32_t>(riffPayload.size()));
  out.append(riffPayload.data());
  return out.release();
}

}  // namespace soundfix
