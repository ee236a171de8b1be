#include "Varix/Kernel/ModBase/ConfigManager.h"

#include <cstdio>

#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"

CConfigManager::~CConfigManager() {
  DeleteAll(m_vUserDelegates);
  DeleteAll(m_vSystemDelegates);
}

// The delegates that bring up the sequencer timer, the router and the configured
// connections join here as those parts of the kernel arrive.
void CConfigManager::RegisterDelegates() {}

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

void CConfigManager::CreateUserModules(const SKernelConfig* poConfig) {
  const SUserModuleDesc* poRow = poConfig ? poConfig->GetUserModules() : nullptr;
  CModuleRegistry* poRegistry = CKernel::GetModules();
  for (; poRow && poRow->m_pszFactory; ++poRow) {
    CModuleFactory* poFactory = poRegistry->FindFactory(poRow->m_pszFactory);
    if (!poFactory) {
      std::printf("CConfigManager::CreateUserModules() ERROR: module factory <%s> unavailable.\n", poRow->m_pszFactory);
      continue;
    }
    CModule* poModule = poFactory->Create(poRow->m_pszInstance, poRow->m_pvParam, poFactory->NextInstanceIndex());
    if (poModule)
      poRegistry->AppendModule(poModule);
    else
      std::printf("CConfigManager::CreateUserModules() ERROR: unable to create instance of user module <%s>.\n",
                  poRow->m_pszInstance ? poRow->m_pszInstance : "");
  }
}
