#pragma once
// The constant tables of chord recognition. Pitch-class sets are 12-bit masks: required
// and forbidden sets count semitones above the lowest analysed key, tension candidates
// semitones above the root. A table ends at the first row whose required set is 0.
#include <cstdint>
#include <initializer_list>

#include "Varix/Kernel/Utils/VarixTypes.h"

struct SChordPattern {
  int8_t m_cType;       // chord type, or kcNoChordRow
  BYTE m_byShift;       // interval of the lowest key above the root
  WORD m_wRequired;
  WORD m_wForbidden;
  WORD m_wTensions;
  BYTE m_byBassFlag;    // 1: the lowest key is reported as the bass
};

constexpr int8_t kcNoChordRow = -1;
constexpr WORD kwPitchClassMask = 0x0FFF;

constexpr WORD Pcs(std::initializer_list<int> aiPitchClasses) {
  WORD w = 0;
  for (int i : aiPitchClasses) w = static_cast<WORD>(w | (1u << i));
  return w;
}

// Modes 0-3 and 5 (85 rows).
extern const SChordPattern akoPatternTable[];
// Mode 4 (99 rows).
extern const SChordPattern akoExtPatternTable[];
// Exact sets above a split-off bass: modes 0-2 (17 rows) and mode 4 (48 rows).
extern const SChordPattern akoSplitTable[];
extern const SChordPattern akoExtSplitTable[];
// 1 for the black keys, by pitch class.
extern const BYTE akbyBlackKeys[12];
