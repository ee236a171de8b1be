#pragma once
// The stored form of a style resource. The header is read in place from the resource's own
// memory (which starts on a 4-byte boundary), so these records mirror the stored bytes exactly:
// every field lies on its natural boundary and the records have no pointers.
//
//   offset 0     class id 8 (CStyle), 2 bytes of padding
//   offset 4     SStyleResData (3980 bytes)
//   offset 3984  decoder pool (serialised CSerializedObjPool)
//   then         chord-variation pool (serialised CSerializedObjPool, 4-aligned)
#include "Varix/Kernel/Utils/VarixTypes.h"

#include <cstddef>
#include <cstdint>

enum EStyElemType : BYTE {
  elemVariation1 = 0,
  elemVariation2 = 1,
  elemVariation3 = 2,
  elemVariation4 = 3,
  elemIntro1 = 4,
  elemIntro2 = 5,
  elemFill1 = 6,
  elemFill2 = 7,
  elemEnding1 = 8,
  elemEnding2 = 9,
  elemBreak = 10,
  elemCountIn = 11,
  elemEnding3 = 12,
  elemFill3 = 13,
  elemFill4 = 14,
  elemUndefined = 0xFF
};

inline bool IsValid(EStyElemType eType) { return static_cast<BYTE>(eType) <= elemFill4; }

struct SKeyRange {
  BYTE m_byLow;
  BYTE m_byHigh;
};

struct STrackPreset {
  BYTE m_byExpression;
  BYTE m_bySoundBankHigh;
  BYTE m_bySoundBankLow;
  BYTE m_byProgram;
};

struct SStyleElement {
  static constexpr int knTracks = 8;
  static constexpr int knChoVars = 6;
  static constexpr int knChordTypes = 24;
  static constexpr BYTE kbyMaxDenomExponent = 10;

  BYTE m_byType;              // EStyElemType, equal to the element's index, or elemUndefined
  BYTE m_byNumerator;
  BYTE m_byDenomExponent;     // denominator as a power of two (2 = quarter)
  BYTE abyChordTable[knChordTypes];  // per chord type: index into ahChoVar
  BYTE m_byPad0;
  DWORD aeNTT[knTracks];
  DWORD adwNTTMode[knTracks];
  SKeyRange atKeyRange[knTracks];
  STrackPreset atTrackPreset[knTracks];
  WORD ahChoVar[knChoVars];   // chord-variation handles, 0xFFFF = none
  DWORD dwChangeMode;
  int8_t acVelocityOffset[knTracks];
  BYTE abyTimingSpread[knTracks];
  int8_t abyCapo[knTracks];
  DWORD adwStringRangeFirst[knTracks];
  DWORD adwStringRangeSecond[knTracks];
  BYTE abyReserved[15];
  BYTE m_byPad1;

  bool IsPresent() const { return m_byType != elemUndefined; }
  // A key range as stored may be anything; the arrangements get it normalised the way the
  // style editor stores ranges: low 0-116, high at least low + 11, both within 0-127.
  static SKeyRange NormaliseKeyRange(SKeyRange tRange);
};

struct SStyleResData {
  static constexpr int knTracks = SStyleElement::knTracks;
  static constexpr int knElements = 15;

  DWORD adwGlueNotesMode[knTracks];
  BYTE abyTensionEnable[knTracks];
  BYTE abyDrumRemapEnable[knTracks];
  DWORD adwTransposeEnable[knTracks];
  SStyleElement atStyElems[knElements];
};

static_assert(offsetof(SStyleElement, abyChordTable) == 3, "chord table");
static_assert(offsetof(SStyleElement, aeNTT) == 28, "NTT");
static_assert(offsetof(SStyleElement, adwNTTMode) == 60, "NTT mode");
static_assert(offsetof(SStyleElement, atKeyRange) == 92, "key range");
static_assert(offsetof(SStyleElement, atTrackPreset) == 108, "presets");
static_assert(offsetof(SStyleElement, ahChoVar) == 140, "chord variations");
static_assert(offsetof(SStyleElement, dwChangeMode) == 152, "change mode");
static_assert(offsetof(SStyleElement, acVelocityOffset) == 156, "velocity offset");
static_assert(offsetof(SStyleElement, abyTimingSpread) == 164, "timing spread");
static_assert(offsetof(SStyleElement, abyCapo) == 172, "capo");
static_assert(offsetof(SStyleElement, adwStringRangeFirst) == 180, "string range first");
static_assert(offsetof(SStyleElement, adwStringRangeSecond) == 212, "string range second");
static_assert(offsetof(SStyleElement, abyReserved) == 244, "reserved");
static_assert(sizeof(SStyleElement) == 260, "stored element size");
static_assert(offsetof(SStyleResData, adwTransposeEnable) == 48, "transpose enable");
static_assert(offsetof(SStyleResData, atStyElems) == 80, "elements");
static_assert(sizeof(SStyleResData) == 3980, "stored header size");

// Where the parts of a resource lie, and the class ids that frame them.
namespace StyleRes {
constexpr DWORD kdwHeaderOffset = 4;
constexpr DWORD kdwDecoderPoolOffset = kdwHeaderOffset + sizeof(SStyleResData);
constexpr WORD kwStyleClassId = 8;
constexpr WORD kwPoolClassId = 10;
constexpr WORD kwVariatorClassId = 6;
constexpr WORD kwNoHandle = 0xFFFF;
}  // namespace StyleRes
