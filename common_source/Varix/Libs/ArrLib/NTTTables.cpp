#include "Varix/Libs/ArrLib/NTTTables.h"

namespace {
constexpr int knTypes = CChord::knChordTypes;
constexpr int X = CChord::kcNoInterval;

// Table 0 for a pattern recorded over a major triad: chord-track offsets, then the bass
// offsets where they differ (the bass keeps the root, and a diminished fifth's bass stays
// below).
//                                         type 0  1   2   3  4   5   6   7   8   9  10  11  12  13  14  15  16 17  18  19  20  21  22  23
constexpr int8_t kaacMajorChord[g_knIntervals][knTypes] = {
    /*  0 */ {0, -3, -1, -1, 0,  0, -1,  0, -3, -2, -2, -1, -2, -2, -2,  0,  0, 0, -2, -1,  0,  0,  0,  0},
    /*  1 */ {0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, -1, -1, 0,  0,  0,  0,  0,  0, -1},
    /*  2 */ {0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, -2, -2, 0,  0,  0,  0, -2,  0, -2},
    /*  3 */ {0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0},
    /*  4 */ {0,  0,  0,  0, 1, -2,  1, -1, -1, -1, -1, -1,  0,  0,  1, -1, -1, 0,  0,  0, -4, -4,  0, -1},
    /*  5 */ {0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, -2, -2, 0,  0,  0,  0,  0,  0, -2},
    /*  6 */ {0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0},
    /*  7 */ {0,  0,  0, -1, 0,  0,  0,  0,  0,  0, -1,  0,  0, -1,  0,  2, -1, 1,  1,  1,  0,  5, -1,  2},
    /*  8 */ {0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1, -2, 0,  0,  0,  0,  0,  0,  1},
    /*  9 */ {0,  0,  2,  2, 0,  0,  2, -1,  0, -1, -1, -1,  1,  1,  1,  0,  2, 0,  1,  2,  0,  3,  0,  0},
    /* 10 */ {0, -1,  1,  1, 0,  0,  1,  0, -1,  0,  0,  1,  0,  0,  0, -1,  1, 0,  0,  1,  0,  0,  0, -1},
    /* 11 */ {0, -2,  0,  0, 0,  0,  0, -1, -2, -1, -1,  0, -1, -1, -1, -2,  0, 0, -1,  0,  0,  0,  0, -2},
};

// Table 1's fifth row for chord tracks: the fifth rises onto the sixth or seventh.
constexpr int8_t kacTable1FifthChord[knTypes] = {0, 2, 4, 4, 0, 0, 4, 0, 2, 3, 3, 4,
                                                 3, 3, 3, 2, 4, 1, 3, 4, 0, 5, -1, 2};
// Table 2's columns for root-and-fifth (20) and root alone (21), chord and bass alike.
constexpr int8_t kacTable2Type20[g_knIntervals] = {0, -1, -2, -3, -4, 2, 1, 0, -1, 3, 2, 1};
constexpr int8_t kacTable2Type21[g_knIntervals] = {0, -1, -2, -3, -4, -5, 6, 5, 4, 3, 2, 1};

// The offsets of tables 0-2 for a major-triad pattern; bBass selects the bass offsets.
constexpr int MajorOffset(unsigned uTable, int nInterval, int nType, bool bBass) {
  int nOffset = kaacMajorChord[nInterval][nType];
  if (bBass && nInterval == 0) nOffset = 0;
  if (bBass && nInterval == 7 && (nType == 15 || nType == 23)) nOffset = -1;
  if (uTable == 1) {
    if (nInterval == 0) nOffset = 0;
    if (nInterval == 7) {
      if (nType == 21) nOffset = bBass ? -7 : 5;
      else if (!bBass) nOffset = kacTable1FifthChord[nType];
    }
  } else if (uTable == 2) {
    if (nType == 20) nOffset = kacTable2Type20[nInterval];
    if (nType == 21) nOffset = kacTable2Type21[nInterval];
  }
  return nOffset;
}

// The step that takes a tone of another reference type to its place in a major triad: the
// third (or the fourth of the suspended types) to 4, the fifth to 7. Other notes stay.
int ToMajorStep(int nRefType, int nInterval) {
  const int nThird = CChord::GetThirdInterval(static_cast<CChord::EChordType>(nRefType));
  const int nFifth = CChord::GetFifthInterval(static_cast<CChord::EChordType>(nRefType));
  if (nThird != X && nInterval == nThird) return 4 - nThird;
  if ((nRefType == 4 || nRefType == 6 || nRefType == 14) && nInterval == 5) return -1;
  if (nFifth != X && nInterval == nFifth) return 7 - nFifth;
  return 0;
}

constexpr int Wrap12(int nValue) { return ((nValue % 12) + 12) % 12; }
constexpr int Clamp4Bit(int nValue) { return nValue < -8 ? -8 : (nValue > 7 ? 7 : nValue); }

constexpr BYTE Pack(int nBass, int nChord) {
  return static_cast<BYTE>(((Clamp4Bit(nBass) & 0x0F) << 4) | (Clamp4Bit(nChord) & 0x0F));
}

// Tables 0-2 for any reference type: the note first takes its place in a major triad, then
// follows that row. A pattern played over its own chord type stays as recorded. Table 3
// leaves every note alone.
SNTTables BuildNTTables() {
  SNTTables oTables{};
  for (unsigned uTable = 0; uTable < 3; ++uTable) {
    for (int nRef = 0; nRef < knTypes; ++nRef) {
      for (int nInterval = 0; nInterval < g_knIntervals; ++nInterval) {
        const int nStep = ToMajorStep(nRef, nInterval);
        const int nMajorInterval = Wrap12(nInterval + nStep);
        for (int nType = 0; nType < knTypes; ++nType) {
          BYTE byEntry = 0;
          if (nRef == 0 || nType != nRef) {
            byEntry = Pack(nStep + MajorOffset(uTable, nMajorInterval, nType, true),
                           nStep + MajorOffset(uTable, nMajorInterval, nType, false));
          }
          oTables.m_aatRows[uTable][nRef][nInterval][nType] = byEntry;
        }
      }
    }
  }
  return oTables;
}

// Rows given for a major-triad pattern; the others are derived below.
constexpr int8_t kacMajorUpSemitone[g_knIntervals] = {1, -1, -1, 0, 1, -1, 0, 1, -1, -1, 0, 0};
constexpr int8_t kacMajorUpFifth[g_knIntervals] = {-1, 0, 0, 0, -2, 0, 0, 0, 0, 0, 0, -1};

bool IsChordTone(int nType, int nInterval) {
  if (nInterval == 0) return true;
  for (int n = 0; n < CChord::knSoundedTones; ++n) {
    if (aakcSoundedTones[nType][n] == nInterval) return true;
  }
  return false;
}

// Mode 1: each tone of the recorded chord steps to the nearest tone of the same chord type
// on the new root (downwards on a tie, at most 4 down or 7 up); other notes stay.
SNTTModeTable BuildModeTable() {
  SNTTModeTable oTable{};
  for (int nRef = 0; nRef < knTypes; ++nRef) {
    for (int nDiff = 1; nDiff < g_knIntervals; ++nDiff) {
      for (int nInterval = 0; nInterval < g_knIntervals; ++nInterval) {
        int nStep = 0;
        if (IsChordTone(nRef, nInterval)) {
          for (int nDist = 0; nDist <= 7; ++nDist) {
            if (nDist <= 4 && IsChordTone(nRef, Wrap12(nInterval - nDist - nDiff))) {
              nStep = -nDist;
              break;
            }
            if (IsChordTone(nRef, Wrap12(nInterval + nDist - nDiff))) {
              nStep = nDist;
              break;
            }
          }
        }
        oTable.m_atBlocks[nRef][nDiff][nInterval] = static_cast<int8_t>(nStep);
      }
    }
  }
  for (int nInterval = 0; nInterval < g_knIntervals; ++nInterval) {
    oTable.m_atBlocks[0][1][nInterval] = kacMajorUpSemitone[nInterval];
    oTable.m_atBlocks[0][7][nInterval] = kacMajorUpFifth[nInterval];
  }
  return oTable;
}

}  // namespace

// Both read only constant-initialised chord tables, so their order against other
// initialisers does not matter.
const SNTTables g_koNTTables = BuildNTTables();
const SNTTModeTable g_koNTTMode1 = BuildModeTable();
