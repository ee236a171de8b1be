#pragma once
// The framing of the pattern event stream: one pack is
//   delta    0 or more bytes with bit 7 set, 7 bits each, most significant group first
//   header   bit 7 clear; bits 0-4 the pack code; bit 6: a track byte follows
//   track    optional: a step added to the running track modulo 128
//   payload  by code (see PayloadKind)
// The reader only frames packs, bounded by the end of the stream; what the fields mean is up
// to the decoder and the resource check, which both frame packs through it.
#include "Varix/Kernel/Utils/VarixTypes.h"

#include <cstdint>

enum EPackPayload : BYTE {
  payChannel2,   // two data bytes
  payChannel1,   // one data byte
  payNoteDur,    // key, velocity on, duration high, duration low, velocity off
  payMeta,       // type, length high, length low, data
  paySysEx,      // pack type, length high, length low, data
  payFlagged     // anything up to and including the first byte with bit 7 set
};

enum EPackRead : BYTE {
  packOk,
  packNone,        // the cursor is at the end of the stream
  packTruncated,   // the stream ends inside the pack
  packBadDelta     // the delta does not fit a tick count
};

struct SPack {
  const BYTE* m_pbyStart;    // first byte of the pack (its first delta byte, or its header)
  const BYTE* m_pbyPayload;  // first payload byte
  const BYTE* m_pbyNext;     // first byte after the pack
  DWORD m_dwDelta;
  DWORD m_dwDataLength;      // meta and SysEx packs: the length L of their data
  BYTE m_byCode;
  BYTE m_byTrackStep;        // 0 without a track byte
  bool m_bHasTrackByte;
};

class CPackReader {
 public:
  static constexpr BYTE kbyCodeMeta = 9;
  static constexpr BYTE kbyCodeSysEx = 10;
  static constexpr BYTE kbyCodeExtension = 30;
  static constexpr BYTE kbyCodeStopMark = 31;
  static constexpr BYTE kbyMetaEndOfTrack = 0x2F;
  static constexpr BYTE kbyMetaEngine = 0x7E;
  static constexpr BYTE kbyMetaDataOffset = 3;

  // Frames the pack at pbyCursor; never reads at or beyond pbyEnd.
  static EPackRead Read(const BYTE* pbyCursor, const BYTE* pbyEnd, SPack& rtPack);

  static EPackPayload PayloadOf(BYTE byCode);
  // Codes that no stream may hold; they decode to the null event.
  static bool IsUndefinedCode(BYTE byCode);
  // A note or sound duration from its two 7-bit bytes: with bit 13 set, in steps of 16 ticks.
  static DWORD NoteDuration(BYTE byHigh, BYTE byLow);
  // Meta and SysEx length: high * 128 + (low AND 0x7F).
  static DWORD DataLength(BYTE byHigh, BYTE byLow);
  // A meta pack that ends decoding: end of track, or an engine meta with first data byte 1.
  static bool IsTerminating(const SPack& rtPack);
};
