/*
 * Holds two lists of configuration delegates, runs one hook on them per start-up phase, and builds
 * the user modules from the active configuration's table. Kernel start-up picks the list and the
 * phase, and RunPhase turns the phase into a delegate call. Delegates have to be registered before
 * the phases run, since one added later misses the hooks already called.
 */
#include "Varix/Kernel/ModBase/ConfigManager.h"
#include "Varix/Kernel/ModBase/ConfigDelegates.h"
#include "Varix/Kernel/ModBase/MainFunctionWrapper.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/TmrEngine.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"



#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"

CConfigManager::~CConfigManager() {
  DeleteAll(m_vUserDelegates);
  // The manager owns its delegates, so both lists are freed along with it.
  DeleteAll(m_vSystemDelegates);
}

// Both system mains run in the first phase only. The user delegates run in this order, so
// the router links exist before the out-link connections are made.
void CConfigManager::RegisterDelegates() {
  AddSystemDelegate(new CMainFunctionWrapper<&MMainSeqTimer>("MMainSeqTimer", 1));
  AddSystemDelegate(new CMainFunctionWrapper<&MMainRTRouter>("MMainRTRouter", 1));
  AddUserDelegate(new CLoadRevisionNumber());
  AddUserDelegate(new CConfigureSeqTimer());
  AddUserDelegate(new CLinkRTRouterTracks());
  AddUserDelegate(new CMakeConnections());
}

// The size is read again on each round, so a delegate appended by a hook still gets the current
// phase.
void CConfigManager::RunPhase(TDelegates& rvDelegates, EPhase ePhase) {
  for (int32_t i = 0; i < rvDelegates.GetSize(); ++i) {
    IConfigDelegate* po = rvDelegates[i];
    switch (ePhase) {
      case kBeforeCreate: po->DoBeforeCreate(); break;
      case kAfterInit: po->DoAfterInit(); break;
      case kBeforeStart: po->DoBeforeStart(); break;
      case kAfterStart: po->DoAfterStart(); break;
    }
  }
}

void CConfigManager::DeleteAll(TDelegates& rvDelegates) {
  for (IConfigDelegate* po : rvDelegates) delete po;
  rvDelegates.Clear();
}

// A null configuration or table creates nothing, and the first row with a null factory name ends
// the walk. A row that fails is reported and skipped, so the modules after it are still created
// but sit one place earlier in the registry.
void CConfigManager::CreateUserModules(const SKernelConfig* poConfig) {
  CSystemApi::Get().Trace("CreateUserModules");
  const SUserModuleDesc* poRow = poConfig ? poConfig->GetUserModules() : nullptr;
  CModuleRegistry* poRegistry = CKernel::GetModules();
  for (; poRow && poRow->m_pszFactory; ++poRow) {
    CModuleFactory* poFactory = poRegistry->FindFactory(poRow->m_pszFactory);
    if (!poFactory) {
      CSystemApi::Print("CConfigManager::CreateUserModules() ERROR: module factory <%s> unavailable.\n", poRow->m_pszFactory);
      continue;
    }
    CModule* poModule = poFactory->Create(poRow->m_pszInstance, poRow->m_pvParam, poFactory->NextInstanceIndex());
    // AppendModule does not look for an existing module of the same name, so two rows with equal
    // instance names both stay registered.
    if (poModule)
      poRegistry->AppendModule(poModule);
    else
      CSystemApi::Print("CConfigManager::CreateUserModules() ERROR: unable to create instance of user module <%s>.\n",
                        poRow->m_pszInstance ? poRow->m_pszInstance : "");
  }
}
