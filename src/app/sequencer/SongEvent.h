#pragma once
// The song sequencer's 8-byte event, its time base and its measure table.
//
// Time counts 480 ticks per quarter; positions within a measure are 16.16 fixed point. A song
// is a run of events in time order: every measure it spans opens with one measure mark, and
// the events after a mark count their time from the start of that measure.
#include <cstdint>

namespace app {
namespace sequencer {

constexpr int32_t knQuarter = 0x1E00000;  // 480 ticks in 16.16
constexpr int32_t knWhole = 0x7800000;    // 1920 ticks in 16.16
constexpr int knMaxMeasure = 999;
constexpr uint8_t kbyCode44 = 0x23;  // exponent 2 (quarter) in the high nibble, numerator - 1 low

enum EEventKind : uint8_t {
  Kind_Mark = 0,
  Kind_End = 1,
  Kind_Tempo = 2,
  Kind_Blank = 7,
  Kind_NoteOff = 8,
  Kind_NoteOn = 9,
  Kind_KeyPressure = 10,
  Kind_Control = 11,
  Kind_Program = 12,
  Kind_ChannelPressure = 13,
  Kind_PitchBend = 14,
  Kind_SysEx = 15,
};

// Kind in the high 4 bits of the first halfword, time (a mark's measure number, the end
// event's measure after the song) in its low 12.
struct SSongEvent {
  uint16_t wHead;
  uint8_t byData1;  // first data byte; low byte of halfword 1
  uint8_t byData2;  // second data byte; first byte of a SysEx slot
  uint8_t byByte4;  // a mark's time-signature code; a SysEx byte
  uint8_t byByte5;  // channel in the high nibble; a SysEx byte
  uint8_t byCount;  // bytes of a SysEx slot (1 to 3)
  uint8_t byUnused;

  int kind() const { return wHead >> 12; }
  int time() const { return wHead & 0xFFF; }
  int channel() const { return byByte5 >> 4; }
  uint16_t halfword1() const { return uint16_t(byData1 | (byData2 << 8)); }
  void setHead(int nKind, int nTime) { wHead = uint16_t((nKind << 12) | (nTime & 0xFFF)); }
};
static_assert(sizeof(SSongEvent) == 8, "song events are 8 bytes");

inline SSongEvent makeEvent(int nKind, int nTime, uint8_t byData1 = 0, uint8_t byData2 = 0, int nChannel = 0) {
  SSongEvent t{};
  t.setHead(nKind, nTime);
  t.byData1 = byData1;
  t.byData2 = byData2;
  t.byByte5 = uint8_t((nChannel & 0xF) << 4);
  return t;
}
inline SSongEvent makeMark(int nMeasure, uint8_t byCode) {
  SSongEvent t = makeEvent(Kind_Mark, nMeasure, 0x77, 0x77);
  t.byByte4 = byCode;
  return t;
}
// halfwords 1 and 2 = 0xFFFF after a recording, 0 after a file load.
inline SSongEvent makeEnd(int nMeasure, bool bRecorded) {
  const uint8_t by = bRecorded ? 0xFF : 0;
  SSongEvent t = makeEvent(Kind_End, nMeasure, by, by);
  t.byByte4 = t.byByte5 = by;
  return t;
}
inline SSongEvent makeTempo(int nTime, int nBpm) {
  SSongEvent t = makeEvent(Kind_Tempo, nTime, uint8_t(nBpm & 0xFF), uint8_t((nBpm >> 8) & 0xFF));
  t.byByte4 = t.byData1;
  t.byByte5 = t.byData2;
  return t;
}

// Measure length in ticks of a time-signature code, 0 outside the table (over 3840 ticks, or
// an exponent above 4).
inline int measureTicks(uint8_t byCode) {
  const int nExp = byCode >> 4;
  const int nNumerator = (byCode & 0xF) + 1;
  if (nExp > 4) return 0;
  const int nTicks = nNumerator * (1920 >> nExp);
  return nTicks > 3840 ? 0 : nTicks;
}
inline uint8_t timeSignatureCode(int nNumerator, int nExp) { return uint8_t((nExp << 4) | ((nNumerator - 1) & 0xF)); }
// The 16.16 step per millisecond: the division comes first (121 BPM gives 63440).
inline int32_t stepOfTempo(int nBpm) { return int32_t((int64_t(nBpm) * 0x1E0000 / 60000) * 16); }
inline int clampTempo(int nBpm) { return nBpm < 30 ? 30 : nBpm > 240 ? 240 : nBpm; }

}  // namespace sequencer
}  // namespace app
