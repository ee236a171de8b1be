/*
 * Forwards each event list from the router to the task unchanged.
 */
#include "Varix/Modules/ChordRec/ChordRecEventsProcessor.h"

#include "Varix/Modules/ChordRec/RecTask.h"

void CChordRecEventsProcessor::ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) {
  m_poTask->PutEvents(poFirst, poLast);
}
