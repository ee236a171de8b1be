#pragma once
// The kernel object and its lifecycle: creation of the shared registries, the system and
// user start sequences, the tick, the timers and the teardown.
#include "Varix/Kernel/ModBase/TimerObject.h"
#include "Varix/Kernel/Utils/Vector.h"

class CLevelManagerArray;
class CModuleRegistry;
class CConfigManager;
class CDummyMsgInput;

class CKernel {
 public:
  TVector<CTimerObject*, 1>& GetTimers() { return m_vTimers; }

  // The process-wide references; null while no kernel exists.
  static CKernel* GetCurrent() { return sm_poCurrent; }
  static CLevelManagerArray* GetLevels() { return sm_poLevels; }
  static CModuleRegistry* GetModules() { return sm_poModules; }
  static CConfigManager* GetConfigManager() { return sm_poConfigManager; }
  static CDummyMsgInput* GetDummyMsgInput() { return sm_poDummyMsgInput; }

 private:
  friend BOOL KernelCreate(CKernel&);
  friend void KernelDestroy(CKernel&);
  friend void KernelResetStatics();

  TVector<CTimerObject*, 1> m_vTimers;

  static CKernel* sm_poCurrent;
  static CLevelManagerArray* sm_poLevels;
  static CModuleRegistry* sm_poModules;
  static CConfigManager* sm_poConfigManager;
  static CDummyMsgInput* sm_poDummyMsgInput;
  static BOOL sm_bDestroyedOnce;
};

// FALSE (with a diagnostic) when a kernel exists or one was already destroyed in this
// process: the first teardown unregisters the global objects, so a second kernel is refused.
BOOL KernelCreate(CKernel& roKernel);
void KernelSystemStart();
void KernelUserStart(CKernel& roKernel);
void KernelTick(int nLevel);
CTimerObject* KernelAddTimer(DWORD dwPeriodMs, TTimerCallback pfnCallback, void* pvUserData, BYTE byActive);
BOOL KernelRemoveTimer(CTimerObject* poTimer);
void KernelDeleteTimers();
void KernelDestroy(CKernel& roKernel);
// Returns the kernel's statics to their state at process start (global objects registered
// again, counters, tempo limits, router inhibitions), so that one process can run several
// kernels one after another. Precondition: no kernel exists.
void KernelResetStatics();
