#pragma once
// A note tracer that hands its notes back one by one as NOTEON events, one per held
// instance, in entry order. Pattern players rebuild held notes through it when they seek.
#include "Varix/Kernel/RTEvents/Event.h"
#include "Varix/Kernel/RTEvents/TraceNotes.h"

class CNoteTracerExtractor : public CNoteTracer {
 public:
  // The instance shared by all pattern players.
  static CNoteTracerExtractor& Shared();

  CNoteTracerExtractor() : CNoteTracer(0) {}

  // Starts a walk; each returned event is a new pool event the caller owns. Null when
  // nothing (more) is traced.
  CLinkedEvent* GetFirstNoteOn(BYTE byTrack);
  CLinkedEvent* GetNextNoteOn();
  // The same walk into an empty event of the caller's; false (the event untouched) when
  // nothing (more) is traced.
  bool GetFirstNoteOn(BYTE byTrack, CEvent& roInto);
  bool GetNextNoteOn(CEvent& roInto);

 private:
  uint32_t m_uEntry = 0;
  unsigned m_uInstancesDue = 0;
  BYTE m_byWalkTrack = 0;
};
