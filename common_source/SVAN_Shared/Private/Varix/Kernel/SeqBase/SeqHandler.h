#pragma once
// The task through which a module takes part in the sequencer timer: it mounts the module
// on a wheel, provides that wheel and the module's router to its sequences, flushes the
// router after every tick in which one of them ran, answers the timer's link-master
// questions and reports beats and positions on "MetroOut".
#include "Varix/Kernel/ModBase/OutLinkMulti.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"
#include "Varix/Kernel/SeqBase/SeqListeners.h"

class COutLinkMetro : public COutLinkMulti {
 public:
  static constexpr WORD MSG_ID = 0x8011;
  enum EKind { kindPosition = 0, kindMetroStart = 14, kindMetroPause = 15 };
  explicit COutLinkMetro(CTask* poOwner) : COutLinkMulti(poOwner, "MetroOut", 1, MSG_ID) {}
};

class CSeqHandler : public CTask, public IWheelProvider, public ITrackOwner, public IMetroListener {
 public:
  static constexpr int32_t LEVEL = 2;

  CSeqHandler(CModule* poModule, WORD wPeriod, CRTRouter* poRouter);
  ~CSeqHandler() override;

  int Exec(CMessage& roMessage) override;
  using CTask::Exec;

  virtual BOOL Mount(const char* pszWheel);
  // Ignores 0; otherwise the wheel's tempo and the song sequencer's follow.
  virtual void SetTempo(DWORD dwBpm);
  int GetWheel() override { return m_nWheel; }
  void OnTimeSignChanged(CSeqBase*, DWORD, TTICK) override {}
  void OnTempoChanged(CSeqBase* poSeq, DWORD dwMicrosPerQuarter) override;
  CRTRouter* GetRouter() override { return m_poRouter; }
  CTrackBase* GetOutputTrack(int nIndex) override;
  void OnBeat(CSeqBase* poSeq, const SSeqPosition* poPosition) override { SendPosition(poSeq, poPosition); }
  void OnMetroStart(CSeqBase* poSeq) override;
  void OnMetroPause(CSeqBase* poSeq) override;
  virtual void SetMaster(BOOL) {}
  virtual CSeqBase* GetMasterSequence() { return nullptr; }
  virtual CSeqBase* GetLinkSequence(int) { return nullptr; }
  virtual void OnSyncStart() {}
  virtual void OnSyncContinue() {}
  virtual void OnSyncStop() {}
  virtual void FlushRouter();

  void SendPosition(CSeqBase* poSeq, const SSeqPosition* poPosition);
  COutLinkMetro& GetMetroOut() { return *m_poMetroOut; }

 private:
  COutLinkMetro* m_poMetroOut;
  int m_nWheel = -1;
  CRTRouter* m_poRouter;
};
