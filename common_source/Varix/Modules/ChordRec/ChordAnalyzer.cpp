/*
 * Turns the held notes into a chord in one of two ways. The plain way uses all held keys: by mode
 * it reads root and type from single keys and their colours, or hands a pitch set to
 * CChordMatcher. The full-keyboard way first narrows the keys to a chord zone, tries a separate
 * bass under an upper chord, then matches the zone as a whole. It rewrites the held set in rKeys
 * and carries the anchor, the previous zone and the last chord from call to call. Notes are picked
 * by index, so the note list must be in ascending key order.
 */
#include "Varix/Modules/ChordRec/ChordAnalyzer.h"

#include <algorithm>

CChord CChordAnalyzer::sm_oLastFullKeyboard;

namespace {

constexpr int kiModeAnyKeys = 0;
constexpr int kiModeFingered = 2;
constexpr int kiModeSingleFinger = 3;
constexpr int kiModeExtended = 4;
constexpr int kiModeMixed = 5;
// Mixed mode reads keys within this span as a single-finger chord.
constexpr int kiSingleFingerSpan = 3;
constexpr int kiMinFingeredKeys = 3;

constexpr CChord::EChordType kTypeMajor = static_cast<CChord::EChordType>(0);
constexpr CChord::EChordType kTypeMinor = static_cast<CChord::EChordType>(7);
constexpr CChord::EChordType kTypeMinorSeventh = static_cast<CChord::EChordType>(9);
constexpr CChord::EChordType kTypeSeventh = static_cast<CChord::EChordType>(12);
constexpr CChord::EChordType kTypeFifth = static_cast<CChord::EChordType>(20);
constexpr CChord::EChordType kTypeRootAlone = static_cast<CChord::EChordType>(21);

SChordResult Chord(CChord oChord, bool bBypass = false) {
  SChordResult oResult;
  oResult.m_oChord = oChord;
  oResult.m_bBypassMemory = bBypass;
  return oResult;
}

CChord MatchKeys(const TKeySet& rkoKeys, int iLowest, const SChordPattern* pkoTable,
                 const SChordRecSettings& rkoSettings) {
  return CChordMatcher::Match(CChordMatcher::PitchSet(rkoKeys, iLowest), static_cast<BYTE>(iLowest), pkoTable,
                              rkoSettings.m_bBassInversion, rkoSettings.m_nMode == kiModeExtended);
}

}  // namespace

const SChordPattern* CChordAnalyzer::PatternTable(int nMode) {
  return nMode == kiModeExtended ? akoExtPatternTable : akoPatternTable;
}

SChordResult CChordAnalyzer::Analyse(CKeysMap& rKeys, const SChordRecSettings& rkoSettings) {
  VARIX_ASSERT(rkoSettings.m_nMode >= 0 && rkoSettings.m_nMode < knModes);
  return rkoSettings.m_bFullKeyboard ? AnalyseFullKeyboard(rKeys, rkoSettings) : AnalyseHeldKeys(rKeys, rkoSettings);
}

SChordResult CChordAnalyzer::AnalyseHeldKeys(const CKeysMap& rkoKeys, const SChordRecSettings& rkoSettings) {
  const GPoolNoteList& rkoNotes = rkoKeys.GetNotes();
  const int n = rkoNotes.GetCount();
  const int nMode = rkoSettings.m_nMode;
  if (n < 1) return Chord(CChord::NoChord());
  const int iLowest = rkoNotes.GetLowestKey();

  // In mode 5 keys 57 and 60 (span 3) go to SingleFinger, while 60 64 67 (span 7) go on to the
  // pattern table. A lone key has span 0, so this test must precede the three-key minimum.
  if (nMode == kiModeSingleFinger ||
      (nMode == kiModeMixed && rkoNotes.GetHighestKey() - iLowest <= kiSingleFingerSpan)) {
    return Chord(SingleFinger(rkoNotes, rkoSettings));
  }
  if ((nMode == kiModeFingered || nMode == kiModeMixed) && n < kiMinFingeredKeys) return Chord(CChord::NoChord());

  CChord oChord = MatchKeys(rkoKeys.GetHeld(), iLowest, PatternTable(nMode), rkoSettings);
  // In mode 4 held keys that match no row clear the chord despite chord memory; the empty case
  // above does not bypass it.
  if (nMode == kiModeExtended && oChord.IsNull()) return Chord(oChord, true);
  if (nMode == kiModeAnyKeys && (oChord.GetType() == kTypeFifth || oChord.GetType() == kTypeRootAlone)) {
    oChord.SetType(kTypeMajor);
  }
  return Chord(oChord);
}

CChord CChordAnalyzer::SingleFinger(const GPoolNoteList& rkoNotes, const SChordRecSettings& rkoSettings) {
  const int n = rkoNotes.GetCount();
  const BYTE byRoot = static_cast<BYTE>(rkoNotes.GetHighestKey() % 12);
  // The key colours are those of the played keys, before any transposition.
  const int iUntranspose = rkoSettings.m_bInputTransposed ? rkoSettings.m_cTransposition : 0;
  bool bWhite = false;
  bool bBlack = false;
  // The last entry is the highest key, already taken as root, so the loop stops before it. Without
  // transposition and with 60 on top, 59 gives the seventh, 58 the minor, both the minor seventh,
  // and no other key the major.
  for (int i = 0; i + 1 < n; ++i) {
    const int iPc = ((rkoNotes.At(i).m_byKey - iUntranspose) % 12 + 12) % 12;
    (akbyBlackKeys[iPc] ? bBlack : bWhite) = true;
  }
  const CChord::EChordType eType = bWhite && bBlack ? kTypeMinorSeventh
                                   : bWhite         ? kTypeSeventh
                                   : bBlack         ? kTypeMinor
                                                    : kTypeMajor;
  return CChord(eType, byRoot, byRoot, 0);
}

SChordResult CChordAnalyzer::AnalyseFullKeyboard(CKeysMap& rKeys, const SChordRecSettings& rkoSettings) {
  const GPoolNoteList& rkoNotes = rKeys.GetNotes();
  const int n = rkoNotes.GetCount();
  if (n <= 2) return Chord(CChord::NoChord());

  const int L = rkoNotes.GetLowestKey();
  const int H = rkoNotes.GetHighestKey();
  const int D = H - L;
  uint64_t qwTimeSum = 0;
  for (int k = 0; k < n; ++k) qwTimeSum += rkoNotes.At(k).m_dwTime;
  // A late key raises the mean it is measured against: three keys at 1000 and a fourth at 1100
  // give 1025, and 1100 still exceeds 1025 + 70.
  const DWORD dwMeanTime = static_cast<DWORD>(qwTimeSum / static_cast<uint64_t>(n));

  int u = L;
  int o = H;
  int i = 0;
  int j = 0;
  // Within less than an octave the zone is all keys, and i and j stay 0, which also rules out the
  // split below.
  if (D >= 12) {
    const int v = D / 2;
    int sL = 0;
    int sH = 0;
    for (int k = 0; k < n; ++k) {
      sL += rkoNotes.At(k).m_byKey - L;
      sH += H - rkoNotes.At(k).m_byKey;
    }
    int iLowerOffset;
    int iUpperOffset;
    if (sL < sH) {  // the keys gather low
      iLowerOffset = std::max(v, 10);
      iUpperOffset = std::max(v, 17);
    } else {
      // Keys 36 60 64 67 give D 31, v 15, sL 83 and sH 41, so the offsets are 14 and 15. Then
      // iLower is 50, iUpper 51, i is 1, j is 3, and the zone starts at 50.
      iLowerOffset = std::max(0, std::min(D - 17, v));
      iUpperOffset = std::min(D - 10, v);
    }
    const int iLower = L + iLowerOffset;
    const int iUpper = L + iUpperOffset;
    for (int k = 0; k < n; ++k) {
      if (rkoNotes.At(k).m_byKey < iUpper) ++i;
      if (rkoNotes.At(k).m_byKey >= iLower) ++j;
    }
    if (i <= 2 && j <= 2) {
      // No group of three: keep the last chord while a key stays near the old zone.
      const int iAnchor = rKeys.GetAnchor();
      if (L > iAnchor + CKeysMap::kiZoneReach) {
        rKeys.ResetZoneMemory();
        return Chord(CChord::NoChord());
      }
      return Chord(sm_oLastFullKeyboard);
    }
    if (i <= 2) u = iLower;
    if (j <= 2) o = iUpper;
  }
  // The late-key test in the loop measures from the anchor, so one must be set first; an older
  // anchor stays in force until the full match below.
  if (rKeys.GetAnchor() == CKeysMap::kiNoAnchor) rKeys.SetAnchor(u);

  // Rebuild the held set as the chord zone.
  TKeySet& rHeld = rKeys.GetHeld();
  rHeld.ClearAll();
  rKeys.SetCompareLimit(CKeysMap::kiNoCompareLimit);
  int c = 0;
  bool bAnyIn = false;
  int K = 128;
  for (int k = 0; k < n; ++k) {
    const CTimedNoteObj& rkoNote = rkoNotes.At(k);
    const int iKey = rkoNote.m_byKey;
    if (iKey > rKeys.GetAnchor() + kiLateKeyReach && rkoNote.m_dwTime > dwMeanTime + kdwLateKeyMs) {
      rKeys.SetCompareLimit(std::min(rKeys.GetCompareLimit(), u + kiLateKeyReach));
    } else if (iKey >= u && iKey <= o) {
      rHeld.Set(iKey);
      bAnyIn = true;
      K = std::min(K, iKey);
    } else if (!bAnyIn) {
      ++c;
    }
  }
  // The c keys ahead of the zone join it after all, so a bass at 36 under 60 64 67 becomes the
  // lowest key K for the full match.
  for (int k = 0; k < c; ++k) {
    rHeld.Set(rkoNotes.At(k).m_byKey);
    K = std::min(K, static_cast<int>(rkoNotes.At(k).m_byKey));
  }
  if (K > 127) return Chord(sm_oLastFullKeyboard);  // cannot happen with three keys or more

  // Unchanged zone: the chord stays.
  TKeySet& rPrev = rKeys.GetPrevAnalysed();
  // A late key may have lowered the compare limit, so the previous zone is cut there before the
  // comparison.
  rPrev.ClearFrom(rKeys.GetCompareLimit());
  const bool bChanged = rPrev != rHeld;
  rPrev = rHeld;
  if (!bChanged) return Chord(sm_oLastFullKeyboard);

  const int nMode = rkoSettings.m_nMode;
  // A split that succeeds leaves the anchor where it was; a refused one falls through to matching
  // the whole zone.
  if (nMode != kiModeSingleFinger && nMode != kiModeMixed && (i == 1 || i == 2) && j > 2) {
    const CChord oSplit = SplitChord(rkoNotes, i, j, rkoSettings);
    if (!oSplit.IsNull()) {
      sm_oLastFullKeyboard = oSplit;
      return Chord(oSplit);
    }
  }

  rKeys.SetAnchor(u);
  sm_oLastFullKeyboard = MatchKeys(rHeld, K, PatternTable(nMode), rkoSettings);
  return Chord(sm_oLastFullKeyboard);
}

// One or two low keys (a bass, or a bass with its octave) at least an octave below a chord.
CChord CChordAnalyzer::SplitChord(const GPoolNoteList& rkoNotes, int i, int j, const SChordRecSettings& rkoSettings) {
  const int Y = rkoNotes.At(i - 1).m_byKey;
  const int M = rkoNotes.At(i).m_byKey;
  // Two low keys pass only as an octave pair: 36 and 48 under 60 do, 36 and 43 do not.
  if (!(i == 1 || Y == rkoNotes.GetLowestKey() + 12) || M - Y < 12) return CChord::NoChord();
  TKeySet oUpper;
  for (int k = i; k < i + j && k < rkoNotes.GetCount(); ++k) oUpper.Set(rkoNotes.At(k).m_byKey);
  const SChordPattern* pkoTable = rkoSettings.m_nMode == kiModeExtended ? akoExtSplitTable : akoSplitTable;
  CChord oChord = MatchKeys(oUpper, M, pkoTable, rkoSettings);
  if (oChord.IsNull()) return oChord;
  // A bass a minor or major third below the root would spell another chord.
  const int iThird = CChord::GetThirdInterval(oChord.GetType());
  const int d = (oChord.GetRoot() - Y % 12 + 12) % 12;
  // Root 0 major over bass 9 gives d 3 and would spell a minor seventh on 9; root 0 minor over
  // bass 8 gives d 4 and would spell a major seventh on 8. No chord here makes the caller match
  // all keys together.
  if ((iThird == 4 && d == 3) || (iThird == 3 && (d == 3 || d == 4))) return CChord::NoChord();
  oChord.SetBass(static_cast<BYTE>(Y % 12));
  return oChord;
}
