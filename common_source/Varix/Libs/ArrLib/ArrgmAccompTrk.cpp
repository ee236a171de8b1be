/*
 * Fits accompaniment notes to a chord with tensions. A chord change selects the tables for its
 * type and tension; for each note the base class transposes the key, and ApplyTension may then
 * shift it and ask for an added note. The results are fitted to the track's range and written back
 * into the event, with an added note linked behind it. The tables must be set before a note is
 * processed.
 */
#include "Varix/Libs/ArrLib/ArrgmAccompTrk.h"

#include <cstddef>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr BYTE kbyEleventhSharpBit = 0x04;  // eleventh code bit 0
constexpr BYTE kbyEleventhNaturalBit = 0x08;
constexpr int knSharpEleventhShift = 6;
constexpr int knEleventhShift = 5;
}  // namespace

BOOL CAccompTrackArrangement::SetOwner(CArrOwner* poOwner) {
  // The base class goes first: the lines below use the owner it has accepted.
  if (!CNTTTrackArrangement::SetOwner(poOwner)) return FALSE;
  m_byTensionsEnabled = m_poOwner->GetTensionEnable();
  ApplyChordSettings();
  return TRUE;
}

void CAccompTrackArrangement::RefreshParameters() {
  CNTTTrackArrangement::RefreshParameters();
  if (m_poOwner) m_byTensionsEnabled = m_poOwner->GetTensionEnable();
}

void CAccompTrackArrangement::SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) {
  CNTTTrackArrangement::SetChord(oChord, byChordByte, chNTT3Transposition);
  ApplyChordSettings();
}

void CAccompTrackArrangement::ApplyChordSettings() {
  // A null chord leaves the tables of the previous one in use.
  if (m_oChord.IsNull()) return;
  m_cTension = m_oChord.GetTension();
  using std::size_t;
  VARIX_ASSERT((size_t)m_cTension < (sizeof(akpkcTranspTension) / sizeof(akpkcTranspTension[0])));
  const CChord::EChordType eType = m_oChord.GetType();
  m_pkcTensionAlteration = CChord::GetTranspTension(m_cTension);
  m_pkcChordTones = CChord::GetUpperTones(eType);
  m_pkbyTensionNotes = CChord::GetTensionNotes(m_cTension);
  m_bUpperTones = CChord::HasUpperTones(eType);
}

// Gives the semitones to move the note itself and the interval of an extra note, where zero means
// none.
void CAccompTrackArrangement::ApplyTension(int nInterval, int& rnShift, int& rnAdded) const {
  rnShift = m_pkcTensionAlteration[nInterval];
  rnAdded = 0;
  for (int nTone = 0; nTone < 3; ++nTone) {
    if (nInterval == m_pkcChordTones[nTone]) {
      rnAdded = m_pkbyTensionNotes[nTone];
      return;
    }
  }
  if (nInterval != m_pkcChordTones[3]) return;
  // The root of a plain triad: with a ninth it moves there (or onto the eleventh, keeping
  // the ninth as an added note); without, onto the eleventh when there is one.
  const int nEleventhShift = (m_cTension & kbyEleventhSharpBit)     ? knSharpEleventhShift
                             : (m_cTension & kbyEleventhNaturalBit) ? knEleventhShift
                                                                    : 0;
  if (m_cTension & CChord::kbyNinthMask) {
    // Brings the ninth down an octave: a table entry of 14 gives 2. Without an eleventh the root
    // moves up by 2; with a natural one it moves by 5 and 2 becomes the added note.
    const int nNinth = m_pkbyTensionNotes[3] - 12;
    if (nEleventhShift != 0) {
      rnShift = nEleventhShift;
      rnAdded = nNinth;
    } else {
      rnShift = nNinth;
    }
  } else if (nEleventhShift != 0) {
    rnShift = nEleventhShift;
  }
}

BOOL CAccompTrackArrangement::ProcessAccompNote(CLinkedEvent& roEvent) {
  int nKey = roEvent.GetData1();
  int nInterval = 0;
  // On refusal the event is still unchanged.
  if (!TransformKey(nKey, nInterval)) return FALSE;
  if (m_byTensionsEnabled && m_cTension != 0 && m_tNTTParams.eNTT != 3 && m_bUpperTones) {
    int nShift = 0;
    int nAdded = 0;
    ApplyTension(nInterval, nShift, nAdded);
    if (nAdded != 0) {
      // Replaces the note's interval with the added one: key 64 with interval 4 and an added 14
      // gives 74 before the range is applied. It must precede the shift of nKey below.
      const int nAddedKey = FitToRange(nKey - nInterval + nAdded);
      CLinkedEvent* poAdded = CEventPool::GetNewEvent();
      *poAdded = roEvent;
      poAdded->ModifyData1(static_cast<BYTE>(nAddedKey));
      // Links the copy directly behind the original, keeping the rest of the caller's list
      // attached.
      poAdded->SetNext(roEvent.Next());
      roEvent.SetNext(poAdded);
    }
    nKey += nShift;
  }
  roEvent.ModifyData1(static_cast<BYTE>(FitToRange(nKey)));
  return TRUE;
}
