/*
 * Runs the life of the kernel: it creates the shared managers, starts system and then user
 * modules, serves timers and levels on each tick, and tears everything down. The order is
 * KernelCreate, KernelSystemStart, KernelUserStart, ticks, KernelDestroy. The configuration is
 * applied after KernelCreate, because it needs the config manager, and before KernelSystemStart if
 * the system delegates are to see their phases. Another kernel in the same process needs
 * KernelResetStatics first.
 */
#include "Varix/Kernel/ModBase/Kernel.h"


#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/ConfigManager.h"
#include "Varix/Kernel/ModBase/DummyMsgInput.h"
#include "Varix/Kernel/ModBase/GlobalObjectBase.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/ModBase/TaskBuffer.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/SeqBase/Tempo.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CKernel* CKernel::sm_poCurrent = nullptr;
CLevelManagerArray* CKernel::sm_poLevels = nullptr;
CModuleRegistry* CKernel::sm_poModules = nullptr;
CConfigManager* CKernel::sm_poConfigManager = nullptr;
CDummyMsgInput* CKernel::sm_poDummyMsgInput = nullptr;
// While this is TRUE, KernelCreate refuses to run: KernelDestroy has emptied the registry of
// global objects, and KernelResetStatics must refill it.
BOOL CKernel::sm_bDestroyedOnce = FALSE;

namespace {
constexpr int32_t kLevelCount = 8;
}

BOOL KernelCreate(CKernel& roKernel) {
  if (CKernel::sm_poCurrent) {
    CSystemApi::Print("KernelCreate - Error: a kernel is already running\n");
    return FALSE;
  }
  if (CKernel::sm_bDestroyedOnce) {
    CSystemApi::Print("KernelCreate - Error: the kernel was destroyed before and cannot be created again in this process\n");
    return FALSE;
  }
  // Set before the first notification, so OnKernelCreate can reach the kernel although the
  // managers are not built yet. OnKernelCreated follows once the four of them exist.
  CKernel::sm_poCurrent = &roKernel;
  CGlobalObjectBase::NotifyAll([](CGlobalObjectBase& ro) { ro.OnKernelCreate(0); });
  CKernel::sm_poLevels = new CLevelManagerArray();
  CKernel::sm_poModules = new CModuleRegistry();
  CKernel::sm_poConfigManager = new CConfigManager();
  CKernel::sm_poDummyMsgInput = new CDummyMsgInput();
  CGlobalObjectBase::NotifyAll([](CGlobalObjectBase& ro) { ro.OnKernelCreated(0); });
  return TRUE;
}

// Needs a successful KernelCreate, because the manager pointers are dereferenced without a test.
void KernelSystemStart() {
  CLevelManagerArray& roLevels = *CKernel::GetLevels();
  CModuleRegistry& roModules = *CKernel::GetModules();
  CConfigManager& roConfig = *CKernel::GetConfigManager();
  // Creates levels 0 to 7. CanReenter relies on the lower levels being present.
  for (int32_t nLevel = 0; nLevel < kLevelCount; ++nLevel) roLevels.CreateLevel(nLevel);
  roConfig.RunSystemPhase(CConfigManager::kBeforeCreate);
  roModules.RunInit();
  roConfig.RunSystemPhase(CConfigManager::kAfterInit);
  roModules.RunPrepare();
  // Modules are initialised and prepared by now. RunRelease pauses the levels and then restores
  // this enabled state.
  roLevels.SetEnabled(1);
  roModules.RunRelease();
  roConfig.RunSystemPhase(CConfigManager::kBeforeStart);
  roModules.RunStart();
  roConfig.RunSystemPhase(CConfigManager::kAfterStart);
}

void KernelUserStart(CKernel&) {
  CLevelManagerArray& roLevels = *CKernel::GetLevels();
  CModuleRegistry& roModules = *CKernel::GetModules();
  CConfigManager& roConfig = *CKernel::GetConfigManager();
  roConfig.RunUserPhase(CConfigManager::kBeforeCreate);
  roConfig.CreateUserModules(SKernelConfig::GetActive());
  // System modules have already passed this state and are skipped, so the user modules alone are
  // initialised here.
  roModules.RunInit();
  roConfig.RunUserPhase(CConfigManager::kAfterInit);
  roModules.RunPrepare();
  // Unlike in the system start, this phase comes before RunRelease, so the router tracks are
  // linked before the user tasks are released.
  roConfig.RunUserPhase(CConfigManager::kBeforeStart);
  roModules.RunRelease();
  roModules.RunStart();
  roConfig.RunUserPhase(CConfigManager::kAfterStart);
  roModules.SetTraceChanges(1);
  roLevels.SetTraceChanges(1);
}

void KernelTick(int nLevel) {
  CKernel* poKernel = CKernel::GetCurrent();
  VARIX_ASSERT(poKernel);
  TVector<CTimerObject*, 1>& rvTimers = poKernel->GetTimers();
  const DWORD dwNow = CKernelHostPort::Instance().GetTime();
  // Re-read on every step: a callback may add or remove timers.
  for (int32_t i = 0; i < rvTimers.GetSize(); ++i) {
    CTimerObject* po = rvTimers[i];
    if (!po || !po->m_byActive) continue;
    // The unsigned difference survives a clock wrap: start 0xFFFFFFF0 and now 0x10 give 0x20, or
    // 32. The start time is not renewed here, so a callback that leaves its timer untouched is
    // called again on the next tick. The timer is not used after the call, because the callback
    // may have removed it.
    if (DWORD(dwNow - po->m_dwStartTime) >= po->m_dwPeriod) po->m_pfnCallback(po->m_pvUserData);
  }
  CKernel::GetLevels()->Run(nLevel);
}

CTimerObject* KernelAddTimer(DWORD dwPeriodMs, TTimerCallback pfnCallback, void* pvUserData, BYTE byActive) {
  CKernel* poKernel = CKernel::GetCurrent();
  VARIX_ASSERT(poKernel);
  VARIX_ASSERT(pfnCallback);
  CTimerObject* poTimer = new CTimerObject();
  poTimer->m_dwPeriod = dwPeriodMs;
  poTimer->m_pfnCallback = pfnCallback;
  poTimer->m_pvUserData = pvUserData;
  // An inactive timer gets no start time here, so whoever activates it later has to set one.
  if (byActive) {
    poTimer->m_dwStartTime = CKernelHostPort::Instance().GetTime();
    poTimer->m_byActive = 1;
  }
  // Slots freed by KernelRemoveTimer are reused. A timer that a callback puts in a slot KernelTick
  // has already passed waits for the next tick.
  for (CTimerObject*& rpo : poKernel->GetTimers()) {
    if (!rpo) {
      rpo = poTimer;
      return poTimer;
    }
  }
  poKernel->GetTimers().PushBack(poTimer);
  return poTimer;
}

BOOL KernelRemoveTimer(CTimerObject* poTimer) {
  CKernel* poKernel = CKernel::GetCurrent();
  if (!poKernel || !poTimer) return FALSE;
  for (CTimerObject*& rpo : poKernel->GetTimers()) {
    if (rpo == poTimer) {
      delete rpo;
      // The slot is emptied rather than taken out, so the indexes stay valid for a KernelTick loop
      // that may be running.
      rpo = nullptr;
      return TRUE;
    }
  }
  return FALSE;
}

void KernelDeleteTimers() {
  CKernel* poKernel = CKernel::GetCurrent();
  if (!poKernel) return;
  for (CTimerObject* po : poKernel->GetTimers()) delete po;
  poKernel->GetTimers().Clear();
}

void KernelResetStatics() {
  VARIX_ASSERT(!CKernel::sm_poCurrent);
  // Without a previous KernelDestroy the registry is still filled, and RegisterAllAgain would hit
  // its assertion.
  if (CKernel::sm_bDestroyedOnce) CGlobalObjectBase::RegisterAllAgain();
  CKernel::sm_bDestroyedOnce = FALSE;
  CSysApiInstance::Instance().ResetCounters();
  BPM::ResetLimits();
  CRTRouter::ResetInhibitions();
}

void KernelDestroy(CKernel& roKernel) {
  CGlobalObjectBase::NotifyAll([](CGlobalObjectBase& ro) { ro.OnKernelDestroy(0); });
  // The managers go in the reverse order of their creation, and each pointer is cleared at once so
  // later teardown steps don't find a dead object.
  delete CKernel::sm_poDummyMsgInput;
  CKernel::sm_poDummyMsgInput = nullptr;
  delete CKernel::sm_poConfigManager;
  CKernel::sm_poConfigManager = nullptr;
  delete CKernel::sm_poModules;
  CKernel::sm_poModules = nullptr;
  delete CKernel::sm_poLevels;
  CKernel::sm_poLevels = nullptr;
  CTaskBuffer::FreePools();
  CSysApiInstance::Instance().ClearRegistries();
  CGlobalObjectBase::UnregisterAll();
  // This drops the pointers. The timer objects are freed by KernelDeleteTimers, which has to run
  // earlier because it does nothing once sm_poCurrent is null.
  roKernel.m_vTimers.Clear();
  SKernelConfig::sm_poActive = nullptr;
  CKernel::sm_poCurrent = nullptr;
  CKernel::sm_bDestroyedOnce = TRUE;
}
