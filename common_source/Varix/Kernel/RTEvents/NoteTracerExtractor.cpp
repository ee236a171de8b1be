#include "Varix/Kernel/RTEvents/NoteTracerExtractor.h"

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
CNoteTracerExtractor s_oSharedExtractor;
}

CNoteTracerExtractor& CNoteTracerExtractor::Shared() { return s_oSharedExtractor; }

CLinkedEvent* CNoteTracerExtractor::GetFirstNoteOn(BYTE byTrack) {
  VARIX_ASSERT(byTrack < 0x80);
  m_byWalkTrack = byTrack;
  m_uEntry = 0;
  m_uInstancesDue = GetCount() ? GetNote(0).GetRedundancy() + 1u : 0;
  return GetNextNoteOn();
}

CLinkedEvent* CNoteTracerExtractor::GetNextNoteOn() {
  while (m_uInstancesDue == 0) {
    if (++m_uEntry >= GetCount()) return nullptr;
    m_uInstancesDue = GetNote(m_uEntry).GetRedundancy() + 1u;
  }
  --m_uInstancesDue;
  // The entry's upper half is key and velocity, where a NOTEON keeps data 1 and 2.
  const DWORD dwKeyVelocity = GetNote(m_uEntry).GetPacked() & 0xFFFF0000u;
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(DWORD{EVSC_NOTEON} | (DWORD{m_byWalkTrack} << 8) | dwKeyVelocity);
  return poEvent;
}
