/*
 * Moves bass pattern notes onto the current chord. A chord set through SetOwner or SetChord
 * selects a mode, and ProcessBassNote then decides per event whether the key goes through the
 * inherited tables or is rebuilt from the stored bass note plus an octave base. A root change is a
 * short-lived state: it lasts until the first replaced note has had its note-off, then the tables
 * take over. Whichever way the key was found, it is fitted to the track's range last.
 */
#include "Varix/Libs/ArrLib/ArrgmBassTrk.h"

#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
int Wrap12(int nValue) {
  const int nRest = nValue % 12;
  return nRest < 0 ? nRest + 12 : nRest;
}
// Rounds towards minus infinity, where plain division would round towards zero: -1 gives -1, -12
// gives -1 and -13 gives -2.
int FloorDiv12(int nValue) { return nValue >= 0 ? nValue / 12 : -((11 - nValue) / 12); }
}  // namespace

int CBassTrackArrangement::OctaveBase(int nDistance) {
  // Distances 0-7 stay in the recorded octave, 8-19 take the next one, and so on; notes
  // below the reference root continue the same steps downwards.
  return 12 * FloorDiv12(nDistance + 4);
}

// The window is the twelve keys from root + window - 11 to root + window. With reference root 0
// and window 5 that is -6 to 5, so pitch class 7 becomes -5.
int CBassTrackArrangement::PlaceInWindow(int nPitchClass) const {
  const int nWindow = m_tNTTParams.chWindow;
  if (nPitchClass > m_nRefRoot + nWindow) return nPitchClass - 12;
  if (nPitchClass < m_nRefRoot + nWindow - 11) return nPitchClass + 12;
  return nPitchClass;
}

// True means the mode is settled. False means a chord whose bass is its root, with the owner known
// to be set; the caller must then compare roots.
bool CBassTrackArrangement::ChooseSlashOrPlain() {
  if (m_oChord.IsNull() || !m_poOwner || !m_poOwner->GetBassFollowsChord()) {
    m_eBassMode = modePlain;
    return true;
  }
  const int nRoot = m_oChord.GetRoot();
  const int nBass = m_oChord.GetBass();
  if (nBass == nRoot) return false;
  m_chBassNote = static_cast<int8_t>(PlaceInWindow(nBass));
  const int nDistance = Wrap12(nBass - nRoot);
  const CChord::EChordType eType = m_oChord.GetType();
  const bool bChordTone = nDistance == CChord::GetThirdInterval(eType) ||
                          nDistance == CChord::GetFifthInterval(eType) ||
                          nDistance == CChord::GetSeventhInterval(eType);
  m_eBassMode = bChordTone ? modeChordToneBass : modeOtherBass;
  return true;
}

// Clearing the replaced key lets the next note-on claim the change.
void CBassTrackArrangement::StartRootChange() {
  m_chBassNote = static_cast<int8_t>(PlaceInWindow(m_oChord.GetRoot()));
  m_chReplacedKey = 0;
  m_bKeyReplaced = false;
  m_eBassMode = modeRootChange;
}

BOOL CBassTrackArrangement::SetOwner(CArrOwner* poOwner) {
  if (!CNTTTrackArrangement::SetOwner(poOwner)) return FALSE;
  if (ChooseSlashOrPlain()) return TRUE;
  CChord oPrevious;
  m_poOwner->GetPrevChord(oPrevious);
  // A previous "no chord" counts as root C here.
  const int nPreviousRoot = oPrevious.IsNull() ? 0 : oPrevious.GetRoot();
  if (nPreviousRoot == m_oChord.GetRoot()) {
    m_eBassMode = modePlain;
  } else {
    StartRootChange();
  }
  return TRUE;
}

void CBassTrackArrangement::SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) {
  // Copied first, because the base call overwrites m_oChord.
  const CChord oPrevious = m_oChord;
  CNTTTrackArrangement::SetChord(oChord, byChordByte, chNTT3Transposition);
  if (ChooseSlashOrPlain()) return;
  // Unlike in SetOwner, coming from no chord starts a root change whatever the new root is, C
  // included.
  if (oPrevious.IsNull() || oPrevious.GetRoot() != m_oChord.GetRoot()) {
    StartRootChange();
  } else {
    m_eBassMode = modePlain;
  }
}

BOOL CBassTrackArrangement::ProcessBassNote(CLinkedEvent& roEvent) {
  const int nPatternKey = roEvent.GetData1();
  int nKey = nPatternKey;
  int nInterval = 0;
  bool bTables = true;
  switch (m_eBassMode) {
    case modeRootChange:
      // The first note-on after the change takes the new root. A note-off before it ends a
      // note that began before the change: it goes through the tables as that note did.
      if (!m_bKeyReplaced && roEvent.GetCode() == EVSC_NOTEON) {
        m_bKeyReplaced = true;
        m_chReplacedKey = static_cast<int8_t>(nPatternKey);
        // With reference root 0 and bass note -5, pattern key 36 has octave base 36 and becomes
        // 31.
        m_chReplacementKey = static_cast<int8_t>(BassKey(nPatternKey));
        nKey = m_chReplacementKey;
        bTables = false;
      } else if (m_bKeyReplaced && roEvent.GetCode() == EVSC_NOTEOFF && nPatternKey == m_chReplacedKey) {
        nKey = m_chReplacementKey;
        m_eBassMode = modePlain;
        bTables = false;
      }
      break;
    case modeChordToneBass:
      if (Wrap12(nPatternKey) == m_nRefRoot) {
        nKey = BassKey(nPatternKey);
        bTables = false;
      }
      break;
    case modeOtherBass:
      nKey = BassKey(nPatternKey);
      bTables = false;
      break;
    case modePlain:
      break;
  }
  // Without a chord the mode is plain, so TransformKey refuses and the event stays unchanged.
  if (bTables && !TransformKey(nKey, nInterval)) return FALSE;
  roEvent.ModifyData1(static_cast<BYTE>(FitToRange(nKey)));
  return TRUE;
}
