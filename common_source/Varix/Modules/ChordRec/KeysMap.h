#pragma once
// The keys held on the chord part, and what the full-keyboard analysis remembers of its
// last chord zone.
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Modules/ChordRec/ChordMatcher.h"
#include "Varix/Modules/ChordRec/GPoolNoteList.h"

class CKeysMap {
 public:
  // What a walk over an event list found last.
  enum EKeyEvent : int { keyNone = -1, keyNoteOff = 0, keyNoteOn = 1, keyAllNotesOff = 8 };

  static constexpr int kiNoAnchor = -1;
  static constexpr int kiNoCompareLimit = 65535;
  // Keys up to this far above the anchor belong to the chord zone.
  static constexpr int kiZoneReach = 15;

  virtual ~CKeysMap() = default;

  // Walks poHead up to and including poTail (or the list's end); every event must be a
  // channel message. Host time dwNow stamps the note-ons.
  EKeyEvent TakeEvents(const CLinkedEvent* poHead, const CLinkedEvent* poTail, DWORD dwNow);
  void ResetZoneMemory();

  TKeySet& GetHeld() { return m_oHeld; }
  const TKeySet& GetHeld() const { return m_oHeld; }
  const GPoolNoteList& GetNotes() const { return m_oNotes; }
  TKeySet& GetPrevAnalysed() { return m_oPrevAnalysed; }
  bool IsZoneReleased() const { return m_byZoneReleased != 0; }
  int GetAnchor() const { return m_iAnchor; }
  void SetAnchor(int iAnchor) { m_iAnchor = iAnchor; }
  int GetCompareLimit() const { return m_iCompareLimit; }
  void SetCompareLimit(int iLimit) { m_iCompareLimit = iLimit; }
  BYTE GetLastKey() const { return m_byLastKey; }
  BYTE GetLastVelocity() const { return m_byLastVelocity; }
  DWORD GetLastNoteOnTime() const { return m_dwLastNoteOnTime; }
  // Highest velocity of the listed keys, 0 when none.
  BYTE GetHighestVelocity() const;

 private:
  void NoteOff(BYTE byKey);
  void NoteOn(BYTE byKey, BYTE byVelocity, DWORD dwNow);
  void AllNotesOff();

  TKeySet m_oHeld;
  GPoolNoteList m_oNotes;
  BYTE m_byLastKey = 0;
  BYTE m_byLastVelocity = 0;
  DWORD m_dwLastNoteOnTime = 0;
  BYTE m_byZoneReleased = 0;
  TKeySet m_oPrevAnalysed;
  int m_iAnchor = kiNoAnchor;
  int m_iCompareLimit = kiNoCompareLimit;
};
