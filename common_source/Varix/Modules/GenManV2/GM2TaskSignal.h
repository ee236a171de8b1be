#pragma once
// The translator's task "SignalsHandler": arranger signals, metronome positions and chords
// in, feedback controllers out through the router's output track 0.
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Modules/GenManV2/GM2FeedbackEncoder.h"

class CRTRouter;
class CLinkedEvent;

class CGM2TaskSignal : public CTask, private IGM2FeedbackSink {
 public:
  static constexpr int32_t LEVEL = 2;

  CGM2TaskSignal(CModule* poModule, CRTRouter* poRouter);
  ~CGM2TaskSignal() override;

  using CTask::Exec;
  int Exec(CMessage& roMsg) override;

 private:
  void PutEvent(BYTE byCode, BYTE byData1, BYTE byData2) override;
  void Flush() override;

  CRTRouter* m_poRouter;
  CLinkedEvent* m_poHead = nullptr;
  CLinkedEvent* m_poTail = nullptr;
};
