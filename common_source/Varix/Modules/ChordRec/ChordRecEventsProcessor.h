#pragma once
// Hands every channel-event list that reaches the chord-recognition router to the task.
#include "Varix/Kernel/RTEvents/ChannelEventsProcessor.h"

class CRTRouter;
class CRecTask;

class CChordRecEventsProcessor : public IChannelEventsProcessor {
 public:
  // The router is the one the processor is installed in; the task does all the work.
  CChordRecEventsProcessor(CRTRouter*, CRecTask* poTask) : m_poTask(poTask) {}
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) override;

 private:
  CRecTask* m_poTask;
};
