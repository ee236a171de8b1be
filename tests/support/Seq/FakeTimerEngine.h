/*
 * Stands in for the timer engine behind the sequencer API: construction registers it there, and
 * sequences that look up a wheel reach m_oScheduler through handle 0. Most other calls just report
 * success or do nothing, so time moves only as the test drives the scheduler. The wheel provider
 * below is the matching partner for a sequence under test.
 */
#pragma once
// A timer engine with one wheel (handle 0) on a test scheduler, so sequences can be
// registered through the sequencer API without a kernel.
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "support/Seq/TestScheduler.h"

namespace seqtest {

class CFakeTimerEngine : public ISeqTimerEngine {
 public:
  CFakeTimerEngine() { CSeqApiInstance::Instance().SetEngine(this); }
  // Takes the pointer out of the API again, which would otherwise outlive the engine.
  ~CFakeTimerEngine() { CSeqApiInstance::Instance().SetEngine(nullptr); }

  int CreateWheel(const char*) override { return -1; }
  // Every name leads to wheel 0, so code that looks for a particular wheel works unchanged.
  int FindWheel(const char*) override { return 0; }
  void DeleteWheel(int) override {}
  BOOL StartWheel(int) override { return TRUE; }
  void StopWheel(int) override {}
  // Other handles, including the -1 from CreateWheel, have no scheduler.
  CSeqScheduler* GetScheduler(int nWheel) override { return nWheel == 0 ? &m_oScheduler : nullptr; }
  BOOL SetSyncInput(ISyncRX*) override { return TRUE; }
  BOOL SetSyncOutput(ISyncTX*) override { return TRUE; }
  BOOL SetMasterModule(const char*) override { return TRUE; }
  int GetLinkMode() const override { return m_nLinkMode; }
  BOOL SetLinkMode(int nMode, int) override {
    // Kept only to be read back by GetLinkMode; nothing here acts on it.
    m_nLinkMode = nMode;
    return TRUE;
  }
  BOOL GetLinkMasterPosition(SSeqPositionInfo&, int) override { return FALSE; }
  BOOL GetTempoFollow() const override { return TRUE; }
  void SetTempoFollow(BOOL) override {}
  BOOL SetTempo(int, DWORD) override { return TRUE; }
  DWORD GetTempo(int) override { return DEFAULT_TEMPO_US; }
  int RegisterModule(const char*, const char*, int) override { return 0; }
  BOOL UnregisterModule(const char*, const char*) override { return TRUE; }
  void FreezeWheel(int) override {}
  void AdvanceFrozenWheel(int, TTICK) override {}
  void ReleaseWheel(int) override {}

  // Declared before the scheduler, so it is built first and destroyed last.
  CSlotPoolScope m_oPool;
  CTestScheduler m_oScheduler;
  int m_nLinkMode = linkModeFree;
};

// Provides wheel 0 and records meter changes.
class CTestWheelProvider : public IWheelProvider {
 public:
  int GetWheel() override { return m_nWheel; }
  void OnTimeSignChanged(CSeqBase*, DWORD dwSignWord, TTICK tSignTick) override {
    // Holds just the latest change; an earlier one is overwritten.
    m_dwSignWord = dwSignWord;
    m_tSignTick = tSignTick;
  }
  void OnTempoChanged(CSeqBase*, DWORD) override {}
  int m_nWheel = 0;
  DWORD m_dwSignWord = 0;
  TTICK m_tSignTick = 0;
};

}  // namespace seqtest
