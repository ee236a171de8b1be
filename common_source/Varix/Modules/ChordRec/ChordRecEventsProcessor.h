#pragma once
// Hands every channel-event list that reaches the chord-recognition router to the task.
#include "Varix/Kernel/RTEvents/ChannelEventsProcessor.h"

class CRTRouter;
class CRecTask;

class CChordRecEventsProcessor : public IChannelEventsProcessor {
 public:
  CChordRecEventsProcessor(CRTRouter* poRouter, CRecTask* poTask) : m_poRouter(poRouter), m_poTask(poTask) {}
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) override;

 private:
  CRTRouter* m_poRouter;
  CRecTask* m_poTask;
};
