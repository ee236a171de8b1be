/*
 * Declares an abstract sequencer API and one concrete implementation reached through Instance(),
 * so callers depend on virtual methods and not on the engine's type. A caller obtains a wheel
 * number, registers a sequence on that wheel to get a slot handle, then starts, moves or pauses
 * the sequence through the handle. Slot operations take no wheel number because a slot records its
 * own scheduler. The only state held here is the engine pointer, null until SetEngine supplies
 * one.
 */
#pragma once
// The one object through which everything else uses the sequencer timer. Wheel
// operations go to the timer engine; slot operations go to the slot's state.
#include "Varix/Kernel/ModBase/ApiBase.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqTimerEngineIfc.h"
#include "Varix/Kernel/SeqBase/SeqTypes.h"

class CSeqApi : public CApiBase {
 public:
  virtual void SetEngine(ISeqTimerEngine* poEngine) = 0;
  virtual int CreateWheel(const char* pszName) = 0;
  virtual int FindWheel(const char* pszName) = 0;
  virtual void DeleteWheel(int nWheel) = 0;
  virtual BOOL StartWheel(int nWheel) = 0;
  virtual void StopWheel(int nWheel) = 0;
  virtual BOOL SetSyncInput(ISyncRX* poSyncRX) = 0;
  virtual BOOL SetSyncOutput(ISyncTX* poSyncTX) = 0;
  virtual BOOL SetMasterModule(const char* pszModule) = 0;
  virtual int GetLinkMode() = 0;
  virtual BOOL SetLinkMode(int nMode, int nWheel) = 0;
  virtual BOOL GetLinkMasterPosition(SSeqPositionInfo& roInfo) = 0;
  virtual BOOL GetLinkMasterPosition(SSeqPositionInfo& roInfo, int nWheel) = 0;
  virtual void SetTempoFollow(BOOL bFollow) = 0;
  virtual BOOL GetTempoFollow() = 0;
  // The engine interface has no counterpart to this call, only SetTempo and the tempo-follow flag.
  // Tempo is microseconds per quarter note, so a larger value is slower: 500000 is 120 quarter
  // notes per minute, 1000000 is 60.
  virtual BOOL UpdateTempo(int nWheel, DWORD dwMicrosPerQuarter) = 0;
  virtual BOOL SetTempo(int nWheel, DWORD dwMicrosPerQuarter) = 0;
  virtual DWORD GetTempo(int nWheel) = 0;
  virtual TTICK GetWheelTick(int nWheel) = 0;
  virtual int RegisterModuleOnWheel(const char* pszModule, const char* pszTask, const char* pszWheel) = 0;
  virtual int RegisterModule(const char* pszModule, const char* pszTask, int nWheel) = 0;
  virtual BOOL UnregisterModule(const char* pszModule, const char* pszTask) = 0;
  virtual BOOL AdvanceWheelNow(int nWheel, TTICK tTicks) = 0;
  // The engine's freeze, advance and release calls return void, so the BOOL results of these three
  // operations are produced by this layer.
  virtual BOOL FreezeWheel(int nWheel) = 0;
  virtual BOOL AdvanceFrozenWheel(int nWheel, TTICK tTicks) = 0;
  virtual BOOL ReleaseWheel(int nWheel) = 0;
  virtual void StopSlotSync(HSEQSLOT hSlot) = 0;
  // Slots come from one process-wide pool of 128 shared by the wheels, so the result must be
  // checked for NO_HSEQSLOT. A new slot is locked and waits to be started.
  virtual HSEQSLOT Register(int nWheel, CSeqBase* poSeq) = 0;
  virtual void Unregister(HSEQSLOT hSlot) = 0;
  // Keep the returned handle in place of hSlot: the sequence may have moved to a fresh slot, and
  // the old one is freed when it comes due.
  virtual HSEQSLOT StartSlot(HSEQSLOT hSlot, TTICK tDelta) = 0;
  virtual HSEQSLOT StartSlotOnClock(HSEQSLOT hSlot) = 0;
  virtual HSEQSLOT InsertOnMasterLink(HSEQSLOT hSlot) = 0;
  virtual HSEQSLOT InsertOnLink(HSEQSLOT hSlot, int nLinkMode) = 0;
  virtual HSEQSLOT Move(HSEQSLOT hSlot, TTICK tDelta) = 0;
  // Answers ticks, not a handle. SEQ_TERMINATE comes back when the slot's state has no pause
  // operation, so test for it before using the result as a delta.
  virtual TTICK PauseSlot(HSEQSLOT hSlot) = 0;
  virtual HSEQSLOT PauseSlotOnClock(HSEQSLOT hSlot) = 0;
  virtual TTICK GetCurrentTick(HSEQSLOT hSlot) = 0;
  virtual int GetSlotState(HSEQSLOT hSlot) = 0;
  virtual TTICK TicksForSequenceHappen(HSEQSLOT hSlot) = 0;
  virtual int GetTicksPerQuarter() = 0;
};

class CSeqApiInstance : public CSeqApi {
 public:
  static CSeqApiInstance& Instance();

  void SetEngine(ISeqTimerEngine* poEngine) override { m_poEngine = poEngine; }
  ISeqTimerEngine* GetEngine() const { return m_poEngine; }
  int CreateWheel(const char* pszName) override;
  int FindWheel(const char* pszName) override;
  void DeleteWheel(int nWheel) override;
  BOOL StartWheel(int nWheel) override;
  void StopWheel(int nWheel) override;
  BOOL SetSyncInput(ISyncRX* poSyncRX) override;
  BOOL SetSyncOutput(ISyncTX* poSyncTX) override;
  BOOL SetMasterModule(const char* pszModule) override;
  int GetLinkMode() override;
  BOOL SetLinkMode(int nMode, int nWheel) override;
  BOOL GetLinkMasterPosition(SSeqPositionInfo& roInfo) override;
  BOOL GetLinkMasterPosition(SSeqPositionInfo& roInfo, int nWheel) override;
  void SetTempoFollow(BOOL bFollow) override;
  BOOL GetTempoFollow() override;
  BOOL UpdateTempo(int nWheel, DWORD dwMicrosPerQuarter) override;
  BOOL SetTempo(int nWheel, DWORD dwMicrosPerQuarter) override;
  DWORD GetTempo(int nWheel) override;
  TTICK GetWheelTick(int nWheel) override;
  int RegisterModuleOnWheel(const char* pszModule, const char* pszTask, const char* pszWheel) override;
  int RegisterModule(const char* pszModule, const char* pszTask, int nWheel) override;
  BOOL UnregisterModule(const char* pszModule, const char* pszTask) override;
  BOOL AdvanceWheelNow(int nWheel, TTICK tTicks) override;
  BOOL FreezeWheel(int nWheel) override;
  BOOL AdvanceFrozenWheel(int nWheel, TTICK tTicks) override;
  BOOL ReleaseWheel(int nWheel) override;
  void StopSlotSync(HSEQSLOT hSlot) override;
  HSEQSLOT Register(int nWheel, CSeqBase* poSeq) override;
  void Unregister(HSEQSLOT hSlot) override;
  HSEQSLOT StartSlot(HSEQSLOT hSlot, TTICK tDelta) override;
  HSEQSLOT StartSlotOnClock(HSEQSLOT hSlot) override;
  HSEQSLOT InsertOnMasterLink(HSEQSLOT hSlot) override;
  HSEQSLOT InsertOnLink(HSEQSLOT hSlot, int nLinkMode) override;
  HSEQSLOT Move(HSEQSLOT hSlot, TTICK tDelta) override;
  TTICK PauseSlot(HSEQSLOT hSlot) override;
  HSEQSLOT PauseSlotOnClock(HSEQSLOT hSlot) override;
  TTICK GetCurrentTick(HSEQSLOT hSlot) override;
  int GetSlotState(HSEQSLOT hSlot) override;
  TTICK TicksForSequenceHappen(HSEQSLOT hSlot) override;
  // Answered from a constant, so it works before an engine is set.
  int GetTicksPerQuarter() override { return static_cast<int>(TICKS_PER_QUARTER); }

 private:
  // Not owned: the interface's protected destructor forbids deleting through this pointer, so the
  // engine must outlive its use here.
  ISeqTimerEngine* m_poEngine = nullptr;
};
