// The effect variation file as the instrument stores it: chunks "epvd" (32-bit version),
// "name" (20-byte records: 18-byte name, effect number, flags) and "data" (17-byte records:
// 16 packed bytes, effect number). An encoder of its own: every field is written byte by
// byte, little-endian, so host and board builds write the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fxfix {

constexpr uint8_t kUseDefaults = 0x80;

struct SVariation {
  std::string name;  // up to 18 bytes kept; shorter names are NUL-padded
  uint8_t effectNumber = 0;
  uint8_t flags = 0;
  std::array<uint8_t, 16> packed{};
};

class CFxVariationFile {
 public:
  uint32_t version = 1;
  std::vector<SVariation> variations;

  // Damage for the reader's tests: the stated length of a chunk replaced; records left out of
  // the "data" chunk; the file cut after this many bytes.
  int64_t nameLengthOverride = -1;
  int64_t dataLengthOverride = -1;
  uint32_t dataRecordsMissing = 0;
  int64_t truncateAt = -1;

  std::vector<uint8_t> Encode() const;
  bool WriteFile(const std::string& path) const;
};

// The 40 variations of the demo board (DemoVariations.cpp): reverbs, modulation effects,
// delays, amps, dynamics, EQs and chains, each packed as its class reads it; the last two use
// their effect's defaults. Entry k of the list is variation k + 1 of the instrument.
std::vector<SVariation> DemoVariations();

}  // namespace fxfix
