#pragma once
// The sequencer timer: the module "SequenceTimer" and its task "Engine", which on every run
// of level 2 reads the MIDI clock input, advances each running wheel to its clock and
// forwards MIDI start, continue and stop to the master module.
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqTimerEngineIfc.h"
#include "Varix/Kernel/Modules/SeqTimer/SyncPorts.h"
#include "Varix/Kernel/Modules/SeqTimer/WExtClk.h"
#include "Varix/Kernel/Modules/SeqTimer/Wheel.h"

class CDummySyncRX : public ISyncRX {
 public:
  BOOL GetSync(BYTE&, DWORD&) override { return FALSE; }
  void UngetSync() override {}
  void FlushSync() override {}
};

class CDummySyncTX : public ISyncTX {
 public:
  BOOL SendSync(BYTE) override { return FALSE; }
  void ResetSync() override {}
};

class CTimerEngine : public CTask, public ISeqTimerEngine {
 public:
  static constexpr int MAX_WHEELS = 8;
  static constexpr WORD MSG_ID = 0x804B;
  static constexpr int32_t LEVEL = 2;

  explicit CTimerEngine(CModule* poModule);
  ~CTimerEngine() override;

  void Exec() override;
  using CTask::Exec;

  int CreateWheel(const char* pszName) override;
  int FindWheel(const char* pszName) override;
  void DeleteWheel(int nWheel) override;
  BOOL StartWheel(int nWheel) override;
  void StopWheel(int nWheel) override;
  CSeqScheduler* GetScheduler(int nWheel) override { return GetWheel(nWheel); }
  BOOL SetSyncInput(ISyncRX* poSyncRX) override;
  BOOL SetSyncOutput(ISyncTX* poSyncTX) override;
  BOOL SetMasterModule(const char* pszModule) override;
  int GetLinkMode() const override { return m_nLinkMode; }
  BOOL SetLinkMode(int nMode, int nWheel) override;
  BOOL GetLinkMasterPosition(SSeqPositionInfo& roInfo, int nFirstWheel) override;
  BOOL GetTempoFollow() const override { return m_bTempoFollow; }
  void SetTempoFollow(BOOL bFollow) override { m_bTempoFollow = bFollow; }
  BOOL SetTempo(int nWheel, DWORD dwMicrosPerQuarter) override;
  DWORD GetTempo(int nWheel) override;
  int RegisterModule(const char* pszModule, const char* pszTask, int nWheel) override;
  BOOL UnregisterModule(const char* pszModule, const char* pszTask) override;
  void FreezeWheel(int nWheel) override;
  void AdvanceFrozenWheel(int nWheel, TTICK tTicks) override;
  void ReleaseWheel(int nWheel) override;

  CWheel* GetWheel(int nWheel) const;
  CSeqTimerOut* GetMasterLink() const { return m_poMasterLink; }
  // The slot to link to: asked of the wheel's own modules first, then of the other
  // running wheels'.
  HSEQSLOT FindLinkSlot(CWheel* poFirst, int nLinkMode);
  CExternalClock& GetExternalClock() { return m_oExtClock; }

 private:
  CWheel* FindWheelOf(const CSeqTimerOut* poLink) const;
  CSeqTimerOut* FindModuleLink(const char* pszModule, CWheel** ppoWheel) const;
  CClockBase* SelectedClock(CWheel& roWheel);
  void SelectClocks();
  void ReadClocks();
  void ForwardTransport();
  bool IsRealInput() const { return m_poSyncRX != &m_oDummyRX; }
  bool UsedByOtherRunningWheel(const CClockBase* poClock, const CWheel* poWheel) const;

  BOOL m_bTempoFollow = TRUE;
  CWheel* m_apoWheels[MAX_WHEELS] = {};
  CWheel* m_poRunning = nullptr;
  CExternalClock m_oExtClock;
  CInternalClock m_oSharedClock;
  CVirtualClock m_oVirtualClock;
  ISyncRX* m_poSyncRX;
  ISyncTX* m_poSyncTX;
  CDummySyncRX m_oDummyRX;
  CDummySyncTX m_oDummyTX;
  int m_nLinkMode = linkModeFree;
  CSeqTimerOut* m_poMasterLink = nullptr;
};

class CSeqTimer : public CModule {
 public:
  static constexpr const char* NAME = "SequenceTimer";
  CSeqTimer() : CModule(NAME) {}
  void Init() override;
  void Prepare() override {}
  void Start() override {}
};

// The timer's system main: registers "SeqApi" and the module "SequenceTimer".
void MMainSeqTimer();
