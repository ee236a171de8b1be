#pragma once
// The records of the style performance, keyboard-set and music-style files, as stored: byte
// fields only (multi-byte values are little-endian byte groups read through the helpers), so
// every record has its stored size and alignment 1 on the host and on the board. Bytes named
// "unread" are carried along and never interpreted.
#include <cstdint>
#include <cstring>

namespace presets {
inline uint32_t readLe32(const uint8_t* pkby) {
  return uint32_t(pkby[0]) | uint32_t(pkby[1]) << 8 | uint32_t(pkby[2]) << 16 | uint32_t(pkby[3]) << 24;
}
}  // namespace presets

// The set-up of one part (37 bytes).
struct STrackParams {
  uint8_t flagWord[4];      // bit 26: the part is muted
  uint8_t velocityLow;      // keyboard parts: lowest velocity answered
  uint8_t velocityHigh;     // and highest
  uint8_t unread6[2];
  uint8_t bankMsb;          // 0 stands for 121
  uint8_t bankLsb;
  uint8_t unread10;
  uint8_t program;
  uint8_t volume;           // 0-127
  int8_t pan;               // negative: off the dry main bus, no pan sent
  uint8_t fineTune;         // registered parameter 1
  int8_t transpose;         // semitones; as octaves when monoPoly is not 0
  uint8_t sound[8];         // sound controllers 71-78 (monoPoly not 0) or drum group levels
  uint8_t monoPoly;         // 1 poly, 2 mono last note, 3 mono high note, 0 the program's own
  uint8_t unread25;
  uint8_t effectGroup;      // 1 effect slots 0-1, 0 slots 2-3
  uint8_t reverbSend;
  uint8_t chorusSend;
  uint8_t unread29[3];
  uint8_t controlWord[4];   // keyboard parts: bit 22 damper, 23 expression off, 24 bend, 25 modulation
  uint8_t bendRange;        // semitones (registered parameter 0)

  uint32_t flags() const { return presets::readLe32(flagWord); }
  uint32_t control() const { return presets::readLe32(controlWord); }
  bool muted() const { return (flags() >> 26) & 1; }
};
static_assert(sizeof(STrackParams) == 37, "STrackParams is 37 bytes");

// A single-touch setting (261 bytes).
struct SPXS {
  uint8_t number;           // 0-3 among the four of a style performance
  uint8_t unread1[4];
  uint8_t ensembleSwitch;
  uint8_t unread6;
  uint8_t ensembleType;
  int8_t ensembleDynamics;
  uint8_t parts[48];        // record offsets 12, 14, 16: ensemble flags of Upper1-3
  uint8_t scale[14];        // SScale of the keyboard parts
  uint8_t effectGroup[38];  // SEffectGroup of effect slots 2 and 3
  uint8_t unread109[4];
  STrackParams trackParams[4];  // RtLower, RtUpper1, RtUpper2, RtUpper3

  // Upper part 0-2 plays the ensemble's notes.
  uint8_t ensemblePart(int upper) const { return upper >= 0 && upper < 3 ? parts[3 + 2 * upper] : 0; }
};
static_assert(sizeof(SPXS) == 261, "SPXS is 261 bytes");

// A style performance (1472 bytes).
struct SStylePerformance {
  uint8_t unread0[30];
  uint8_t resourceRow;       // of the style's chord-variation resource
  uint8_t resourceColumn;
  uint8_t styleSoundSwitch;  // non-zero: the style parts take their track parameters' programs
  uint8_t tempo;             // beats per minute
  uint8_t startVariation;    // used when the start element is above 3
  uint8_t startElement;
  uint8_t unread36;
  uint8_t arrangerSettings[48];  // bytes 37-84, the arranger's own
  uint8_t unread85;
  uint8_t effectGroup[38];   // SEffectGroup of effect slots 0 and 1
  uint8_t unread124[4];
  STrackParams trackParams[8];  // StyleDrum, StylePerc, StyleBass, StyleAcc1-5 (parts 4-11)
  SPXS pxs[4];
  uint8_t unread1468[4];
};
static_assert(sizeof(SStylePerformance) == 1472, "SStylePerformance is 1472 bytes");

constexpr int kPresetNameSize = 24;
constexpr int kPxsNameSize = 16;
constexpr int kKeyboardSetDataSize = 689;

// A keyboard set: its name and a data block laid out as the first 689 bytes of a style
// performance holding one single-touch setting at data offset 424.
struct KeyboardSetRecord {
  char name[kPresetNameSize];  // zero-padded
  uint8_t unread0[424];
  SPXS pxs;
  uint8_t unread685[4];
};
static_assert(sizeof(KeyboardSetRecord) == 24 + 689, "KeyboardSetRecord is 713 bytes");

// A music style: its name (the first display line) and its style performance.
struct MusicStyleRecord {
  char name[kPresetNameSize];
  SStylePerformance performance;
};
static_assert(sizeof(MusicStyleRecord) == 1496, "MusicStyleRecord is 1496 bytes");
