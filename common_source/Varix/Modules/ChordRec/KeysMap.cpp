/*
 * Replays a channel event list into two views of the held keys, a set and a sorted list with
 * velocity and time, and answers which key event came last. The two views can differ: a key
 * pressed twice is one set member but two list entries. All-notes-off empties both and also
 * forgets the analysis zone.
 */
#include "Varix/Modules/ChordRec/KeysMap.h"

namespace {
constexpr BYTE kbyAllNotesOff = 123;
}

CKeysMap::EKeyEvent CKeysMap::TakeEvents(const CLinkedEvent* poHead, const CLinkedEvent* poTail,
                                         DWORD dwNow) {
  // The flag tells of releases in this event list only, so each walk starts it afresh.
  m_byZoneReleased = 0;
  EKeyEvent eLast = keyNone;
  for (const CLinkedEvent* poEv = poHead; poEv; poEv = poEv->Next()) {
    VARIX_ASSERT(poEv->GetClass() == EC_CHMSG);
    switch (poEv->GetCode()) {
      case EVSC_NOTEOFF:
        NoteOff(poEv->GetData1());
        eLast = keyNoteOff;
        break;
      case EVSC_NOTEON:
        NoteOn(poEv->GetData1(), poEv->GetData2(), dwNow);
        eLast = keyNoteOn;
        break;
      case EVSC_MODE_MSG:
        if (poEv->GetData1() == kbyAllNotesOff) {
          AllNotesOff();
          eLast = keyAllNotesOff;
        }
        break;
      default:
        break;
    }
    if (poEv == poTail) break;
  }
  return eLast;
}

void CKeysMap::NoteOff(BYTE byKey) {
  m_oHeld.Clear(byKey);
  m_oNotes.RemoveKey(byKey);
  // With the anchor at 48, releasing key 63 sets the flag and 64 does not; keys below the anchor
  // count too.
  if (m_iAnchor != kiNoAnchor && byKey <= m_iAnchor + kiZoneReach) m_byZoneReleased = 1;
}

void CKeysMap::NoteOn(BYTE byKey, BYTE byVelocity, DWORD dwNow) {
  m_oHeld.Set(byKey);
  m_byLastKey = byKey;
  m_byLastVelocity = byVelocity;
  m_dwLastNoteOnTime = dwNow;
  CTimedNoteObj oNote;
  oNote.m_byKey = byKey;
  oNote.m_byVelocity = byVelocity;
  oNote.m_dwTime = dwNow;
  m_oNotes.Insert(oNote);  // a full list keeps the key in the held set only
}

void CKeysMap::AllNotesOff() {
  m_oHeld.ClearAll();
  m_oNotes.RemoveAll();
  ResetZoneMemory();
}

void CKeysMap::ResetZoneMemory() {
  m_oPrevAnalysed.ClearAll();
  m_iAnchor = kiNoAnchor;
  m_iCompareLimit = kiNoCompareLimit;
}

BYTE CKeysMap::GetHighestVelocity() const {
  BYTE byMax = 0;
  for (int i = 0; i < m_oNotes.GetCount(); ++i)
    if (m_oNotes.At(i).m_byVelocity > byMax) byMax = m_oNotes.At(i).m_byVelocity;
  return byMax;
}
