// The preset files of style performances, keyboard sets and music styles as the instrument
// stores them: chunk files (a 4-character tag, a 32-bit little-endian length that counts the
// 8-byte header, the payload). An encoder of its own, written from the stored layout: it
// shares nothing with the instrument's readers, and every multi-byte field is written byte
// by byte, little-endian.
//
//   style performance file: "stpf" (1472-byte records), "pxsn" (a 4-byte word, 16-byte names)
//   keyboard-set file:      "name" (24-byte names), "data" (689-byte blocks)
//   music-style file:       "name" (blocks of 32 24-byte names: 16 named, 16 skipped),
//                           "data" (1472-byte records), "pxsn"
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace presetfix {

constexpr uint32_t kTrackParamsSize = 37;
constexpr uint32_t kPxsSize = 261;
constexpr uint32_t kStylePerformanceSize = 1472;
constexpr uint32_t kKeyboardSetDataSize = 689;
constexpr uint32_t kNameSize = 24;
constexpr uint32_t kPxsNameSize = 16;

// One part's set-up.
struct STrack {
  uint32_t flags = 0;  // bit 26 muted
  uint8_t velocityLow = 1, velocityHigh = 127;
  uint8_t bankMsb = 0, bankLsb = 0, program = 0;
  uint8_t volume = 100;
  int8_t pan = 64;  // 0 left, 64 the centre, 127 right; negative: off the dry main bus, no pan

  uint8_t fineTune = 64;
  int8_t transpose = 0;
  std::array<uint8_t, 8> sound{{64, 64, 64, 64, 64, 64, 64, 64}};  // controllers 71-78, or drum group levels
  uint8_t monoPoly = 1;
  uint8_t effectGroup = 1;
  uint8_t reverbSend = 40, chorusSend = 0;
  uint32_t control = (1u << 22) | (1u << 24) | (1u << 25);  // damper, bend, modulation
  uint8_t bendRange = 2;

  void EncodeInto(uint8_t* pby) const;  // 37 bytes
};

// A single-touch setting.
struct SPxs {
  uint8_t number = 0;
  uint8_t ensembleSwitch = 0, ensembleType = 0;
  int8_t ensembleDynamics = 0;
  std::array<uint8_t, 3> ensembleParts{};  // Upper1-3
  std::array<uint8_t, 14> scale{};
  std::array<uint8_t, 38> effectGroup{};
  std::array<STrack, 4> tracks;  // Lower, Upper1, Upper2, Upper3

  void EncodeInto(uint8_t* pby) const;  // 261 bytes
};

struct SStylePerformance {
  uint8_t resourceRow = 0, resourceColumn = 0;
  uint8_t styleSound = 1;
  uint8_t tempo = 120;
  uint8_t startVariation = 0, startElement = 0;
  std::array<uint8_t, 48> arrangerSettings{};
  std::array<uint8_t, 38> effectGroup{};
  std::array<STrack, 8> tracks;  // Drum, Perc, Bass, Acc1-5
  std::array<SPxs, 4> pxs;

  std::vector<uint8_t> Encode() const;  // 1472 bytes
};

// A chunk as it will be written; tests change them to damage a file.
struct SChunk {
  std::string tag;  // 4 characters
  std::vector<uint8_t> payload;
  int64_t lengthOverride = -1;  // the stored length instead of 8 + payload size
};
std::vector<uint8_t> JoinChunks(const std::vector<SChunk>& rkvChunks);
bool WriteBytes(const std::string& rkPath, const std::vector<uint8_t>& rkvBytes);

struct CStylePerformanceFile {
  std::vector<SStylePerformance> performances;
  std::vector<std::string> pxsNames;  // at most 16 characters kept
  bool withPxsNames = true;

  std::vector<SChunk> Chunks() const;
  std::vector<uint8_t> Encode() const { return JoinChunks(Chunks()); }
};

struct CKeyboardSetFile {
  struct SEntry {
    std::string name;  // at most 24 characters kept
    SPxs pxs;
  };
  std::vector<SEntry> sets;

  std::vector<SChunk> Chunks() const;
  std::vector<uint8_t> Encode() const { return JoinChunks(Chunks()); }
};

struct CMusicStyleFile {
  struct SEntry {
    std::string name;  // the first display line, at most 24 characters
    SStylePerformance performance;
  };
  std::vector<SEntry> styles;
  std::vector<std::string> pxsNames;
  bool withPxsNames = true;

  std::vector<SChunk> Chunks() const;
  std::vector<uint8_t> Encode() const { return JoinChunks(Chunks()); }
};

}  // namespace presetfix
