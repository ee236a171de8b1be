#include "fxfix/FxVariationFile.h"

#include <cstdio>
#include <unistd.h>

namespace fxfix {
namespace {

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

void PutDWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& payload,
              int64_t lengthOverride) {
  PutTag(out, tag);
  PutDWord(out, lengthOverride >= 0 ? uint32_t(lengthOverride) : uint32_t(payload.size() + 8));
  out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

std::vector<uint8_t> CFxVariationFile::Encode() const {
  std::vector<uint8_t> version_, names, data;
  PutDWord(version_, version);
  for (const SVariation& v : variations) {
    for (std::size_t i = 0; i < 18; ++i) names.push_back(i < v.name.size() ? uint8_t(v.name[i]) : 0);
    names.push_back(v.effectNumber);
    names.push_back(v.flags);
  }
  const std::size_t dataRecords =
      variations.size() > dataRecordsMissing ? variations.size() - dataRecordsMissing : 0;
  for (std::size_t k = 0; k < dataRecords; ++k) {
    data.insert(data.end(), variations[k].packed.begin(), variations[k].packed.end());
    data.push_back(variations[k].effectNumber);
  }
  std::vector<uint8_t> out;
  PutChunk(out, "epvd", version_, -1);
  PutChunk(out, "name", names, nameLengthOverride);
  PutChunk(out, "data", data, dataLengthOverride);
  if (truncateAt >= 0 && std::size_t(truncateAt) < out.size()) out.resize(std::size_t(truncateAt));
  return out;
}

bool CFxVariationFile::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> bytes = Encode();
  const std::string temp = path + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

std::vector<SVariation> DemoVariations() {
  struct Row {
    const char* name;
    uint8_t effect;
    uint8_t flags;
    std::array<uint8_t, 16> packed;
  };
  // Packed bytes: byte 0 onwards as each class's table reads them; dry/wet as a percent.
  static const Row kRows[] = {
      {"Hall 1", 52, 0, {40, 60, 0, 0, 30, 70}},
      {"Hall 2", 52, 0, {60, 55, 0, 0, 40, 60}},
      {"Room 1", 53, 0, {20, 50, 0, 0, 20, 40}},
      {"Room 2", 53, 0, {30, 45, 0, 0, 25, 50}},
      {"Stage", 54, 0, {35, 50, 0, 0, 35, 55}},
      {"Plate", 55, 0, {45, 40, 0, 0, 20, 80}},
      {"Hall ER", 56, 0, {50, 50, 10, 0, 30, 60}},
      {"Room ER", 57, 0, {25, 50, 10, 0, 20, 50}},
      {"Early Reflection", 41, 0, {3, 40, 50, 0, 0, 60}},
      {"Chorus 1", 16, 0, {20, 50, 30, 0, 0, 50}},
      {"Chorus 2", 16, 0, {35, 60, 40, 0, 0, 60}},
      {"Split Chorus", 17, 0, {25, 50, 30, 0, 0, 50}},
      {"4-Tap Chorus", 18, 0, {30, 50, 20, 0, 0, 50}},
      {"Ensemble", 19, 0, {40, 50, 0, 0, 0, 50}},
      {"Flanger", 20, 0, {10, 70, 60, 0, 0, 50}},
      {"Phaser", 23, 0, {15, 60, 50, 0, 0, 50}},
      {"Pitch Shift", 39, 0, {12, 0, 50, 0, 0, 50, 0, 0, 50}},  // byte 8 the pan, 50 the centre
      {"Rotary", 40, 0, {1, 60, 30, 0, 0, 100}},
      {"L/C/R Delay", 43, 0, {0x01, 0x2C, 0x02, 0x58, 0, 40}},
      {"Stereo Delay", 44, 0, {0x01, 0x90, 0x01, 0x90, 0, 35}},
      {"Two-Tap Delay", 45, 0, {0x00, 0xFA, 0x01, 0xF4, 0, 30}},
      {"Tempo Delay", 49, 0, {6, 4, 2, 30, 0, 40}},
      {"Tempo Stereo Delay", 50, 0, {6, 6, 30, 0, 0, 40}},  // a full 18-byte name
      {"Amp Clean", 1, 0, {0, 100, 0, 0}},
      {"Amp Crunch", 1, 0, {1, 100, 0, 0}},
      {"Compressor", 2, 0, {50, 30, 60, 0, 0, 100}},
      {"Limiter", 3, 0, {80, 10, 50, 0, 0, 100}},
      {"Overdrive", 6, 0, {60, 50, 40, 0, 0, 100}},
      {"Param EQ", 7, 0, {0, 50, 50, 50, 50, 100}},
      {"Graphic EQ", 8, 0, {3, 50, 50, 50, 50, 50, 50, 50, 100}},
      {"Exciter", 11, 0, {50, 50, 0, 0, 0, 100}},
      {"EQ+Chorus", 60, 0, {20, 50, 30, 0, 0, 60}},
      {"Comp+Amp", 64, 0, {50, 1, 0, 0, 0, 100}},
      {"Comp+Drive", 65, 0, {50, 60, 0, 0, 0, 100}},
      {"Comp+Delay", 69, 0, {50, 0x01, 0x2C, 0, 0, 40}},
      {"Drive+Amp", 79, 0, {60, 1, 0, 0, 0, 100}},
      {"Drive+Chorus", 80, 0, {60, 20, 50, 0, 0, 60}},
      {"Drive+Delay", 82, 0, {60, 0x01, 0x2C, 0, 0, 40}},
      {"Reverb Default", 52, kUseDefaults, {}},
      {"Chorus Default", 16, kUseDefaults, {}},
  };
  std::vector<SVariation> out;
  for (const Row& r : kRows) {
    SVariation v;
    v.name = r.name;
    v.effectNumber = r.effect;
    v.flags = r.flags;
    v.packed = r.packed;
    out.push_back(v);
  }
  return out;
}

}  // namespace fxfix
