/*
 * Names a chord from a 12-bit pitch set in two steps. PitchSet folds the held keys into semitones
 * above a reference key, and Match scans a table for the first fitting row, then derives root,
 * bass and tensions from it. The reference key must be the same in both calls, or the root comes
 * out wrong. Row order matters, as an earlier row hides later ones that would also fit.
 */
#include "Varix/Modules/ChordRec/ChordMatcher.h"

namespace {

constexpr bool Has(DWORD dwSet, int iPitchClass) { return (dwSet >> iPitchClass) & 1u; }

DWORD RotateLeft12(DWORD dwSet, int iShift) {
  dwSet &= kwPitchClassMask;
  iShift %= 12;
  return ((dwSet << iShift) | (dwSet >> (12 - iShift))) & kwPitchClassMask;
}

}  // namespace

CChord CChordMatcher::Match(DWORD dwSet, BYTE byLowestKey, const SChordPattern* pkoTable,
                            bool bBassInversion, bool bOctaveIsBass) {
  const DWORD dwPcs = dwSet & kwPitchClassMask;
  const SChordPattern* pkoRow = pkoTable;
  for (; pkoRow->m_wRequired & kwPitchClassMask; ++pkoRow) {
    const DWORD dwRequired = pkoRow->m_wRequired & kwPitchClassMask;
    if ((dwPcs & pkoRow->m_wForbidden & kwPitchClassMask) == 0 && (dwPcs & dwRequired) == dwRequired) break;
  }
  if ((pkoRow->m_wRequired & kwPitchClassMask) == 0 || pkoRow->m_cType == kcNoChordRow) return CChord::NoChord();

  int iType = pkoRow->m_cType;
  // The rotation changes the origin from the lowest key to the root. Keys 64 67 72 give bits 0, 3
  // and 8; a row with shift 4 turns them into 4, 7 and 0, with root 0.
  const DWORD dwTensions = RotateLeft12(dwPcs, pkoRow->m_byShift) & pkoRow->m_wTensions;

  BYTE byThirteenth = 0;
  if (Has(dwTensions, 9)) {
    if (iType == 11 && Has(dwTensions, 2)) {
      iType = 8;  // minor major seventh with ninth and sixth reads as minor sixth with ninth
    } else {
      byThirteenth = 2;
    }
  } else if (Has(dwTensions, 8)) {
    byThirteenth = 1;
  }
  const BYTE byEleventh = Has(dwTensions, 6) ? 3 : Has(dwTensions, 5) ? 2 : 0;
  BYTE byNinth = 0;
  if (Has(dwTensions, 3)) {
    byNinth = 3;
  } else if (Has(dwTensions, 2)) {
    byNinth = 2;
    if (iType == 14) iType = 4;  // seventh suspended fourth with ninth: suspended fourth with ninth
  } else if (Has(dwTensions, 1)) {
    byNinth = 1;
  }

  const int iLowestPc = byLowestKey % 12;
  const BYTE byRoot = static_cast<BYTE>((iLowestPc - pkoRow->m_byShift % 12 + 12) % 12);
  const bool bLowestIsBass =
      bBassInversion || (bOctaveIsBass && (dwSet & kdwOctaveBit)) || pkoRow->m_byBassFlag == 1;
  const BYTE byBass = bLowestIsBass ? static_cast<BYTE>(iLowestPc) : byRoot;
  // The three tension codes share one byte: ninth 2 and thirteenth 2 without an eleventh give 2 +
  // 32 = 34.
  return CChord(static_cast<CChord::EChordType>(iType), byRoot, byBass,
                static_cast<BYTE>(byNinth + 4 * byEleventh + 16 * byThirteenth));
}

DWORD CChordMatcher::PitchSet(const TKeySet& rkoKeys, int iLowestKey) {
  DWORD dwSet = 0;
  for (int iKey = 0; iKey < 128; ++iKey) {
    if (rkoKeys.Test(iKey)) dwSet |= 1u << ((iKey - iLowestKey % 12 + 12) % 12);
  }
  // Above 115 the octave key would pass 127, the end of the set.
  if (iLowestKey <= 115 && rkoKeys.Test(iLowestKey + 12)) dwSet |= kdwOctaveBit;
  return dwSet;
}
