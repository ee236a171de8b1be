/*
 * Turns the traced notes back into NOTEON events, one per call. GetFirstNoteOn() sets the track
 * and the position and GetNextNoteOn() continues from there, so a walk must begin with the former.
 * Shared() has a single position for its users, so two walks cannot be interleaved on it.
 */
#include "Varix/Kernel/RTEvents/NoteTracerExtractor.h"

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
CNoteTracerExtractor s_oSharedExtractor;
}

CNoteTracerExtractor& CNoteTracerExtractor::Shared() { return s_oSharedExtractor; }

CLinkedEvent* CNoteTracerExtractor::GetFirstNoteOn(BYTE byTrack) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  if (GetFirstNoteOn(byTrack, *poEvent)) return poEvent;
  CLinkedEvent::FreeListChMsg(poEvent);
  return nullptr;
}

CLinkedEvent* CNoteTracerExtractor::GetNextNoteOn() {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  if (GetNextNoteOn(*poEvent)) return poEvent;
  CLinkedEvent::FreeListChMsg(poEvent);
  return nullptr;
}

bool CNoteTracerExtractor::GetFirstNoteOn(BYTE byTrack, CEvent& roInto) {
  VARIX_ASSERT(byTrack < 0x80);
  m_byWalkTrack = byTrack;
  m_uEntry = 0;
  // A note yields its redundancy plus one NOTEONs: entries with redundancy 0 and 2 give one and
  // three events.
  m_uInstancesDue = GetCount() ? GetNote(0).GetRedundancy() + 1u : 0;
  return GetNextNoteOn(roInto);
}

bool CNoteTracerExtractor::GetNextNoteOn(CEvent& roInto) {
  while (m_uInstancesDue == 0) {
    if (++m_uEntry >= GetCount()) return false;
    m_uInstancesDue = GetNote(m_uEntry).GetRedundancy() + 1u;
  }
  --m_uInstancesDue;
  // The entry's upper half is key and velocity, where a NOTEON keeps data 1 and 2.
  const DWORD dwKeyVelocity = GetNote(m_uEntry).GetPacked() & 0xFFFF0000u;
  roInto.SetChnMsg(DWORD{EVSC_NOTEON} | (DWORD{m_byWalkTrack} << 8) | dwKeyVelocity);
  return true;
}
