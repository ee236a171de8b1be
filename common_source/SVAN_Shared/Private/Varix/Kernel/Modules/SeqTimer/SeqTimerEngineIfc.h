/*
 * Separates the API from the concrete timer engine, which implements this interface alongside its
 * role as a kernel task. Wheels are addressed by number, and FindWheel maps a name to one. There
 * are no slot operations: GetScheduler hands out the scheduler on which sequences are registered,
 * and slots are then driven by handle.
 */
#pragma once
// What the sequencer API asks of the timer engine: wheels, modules, clocks and tempo.
#include "Varix/Kernel/SeqBase/SeqTypes.h"

class CSeqBase;
class CSeqScheduler;
class ISyncRX;
class ISyncTX;

class ISeqTimerEngine {
 public:
  virtual int CreateWheel(const char* pszName) = 0;
  virtual int FindWheel(const char* pszName) = 0;
  virtual void DeleteWheel(int nWheel) = 0;
  virtual BOOL StartWheel(int nWheel) = 0;
  virtual void StopWheel(int nWheel) = 0;
  // The wheel's scheduler, or null for an invalid handle.
  virtual CSeqScheduler* GetScheduler(int nWheel) = 0;
  virtual BOOL SetSyncInput(ISyncRX* poSyncRX) = 0;
  virtual BOOL SetSyncOutput(ISyncTX* poSyncTX) = 0;
  virtual BOOL SetMasterModule(const char* pszModule) = 0;
  virtual int GetLinkMode() const = 0;
  virtual BOOL SetLinkMode(int nMode, int nWheel) = 0;
  virtual BOOL GetLinkMasterPosition(SSeqPositionInfo& roInfo, int nFirstWheel) = 0;
  virtual BOOL GetTempoFollow() const = 0;
  virtual void SetTempoFollow(BOOL bFollow) = 0;
  virtual BOOL SetTempo(int nWheel, DWORD dwMicrosPerQuarter) = 0;
  virtual DWORD GetTempo(int nWheel) = 0;
  virtual int RegisterModule(const char* pszModule, const char* pszTask, int nWheel) = 0;
  virtual BOOL UnregisterModule(const char* pszModule, const char* pszTask) = 0;
  virtual void FreezeWheel(int nWheel) = 0;
  virtual void AdvanceFrozenWheel(int nWheel, TTICK tTicks) = 0;
  virtual void ReleaseWheel(int nWheel) = 0;

 protected:
  // Protected and non-virtual, so a holder of the interface cannot delete the engine. CTimerEngine
  // is destroyed through its CTask side, whose destructor is virtual.
  ~ISeqTimerEngine() = default;
};
