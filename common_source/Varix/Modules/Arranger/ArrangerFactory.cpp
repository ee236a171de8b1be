/*
 * Creates arranger modules on request, handing the untyped parameter on as an
 * SArrangerModuleParams, and registers one factory instance with the system.
 */
#include "Varix/Modules/Arranger/ArrangerFactory.h"

#include <memory>

#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Modules/Arranger/ArrangerModule.h"

CModule* CArrangerFactory::Create(const char* pszInstanceName, const void* pvParam, int32_t) {
  return new CArrangerModule(pszInstanceName, static_cast<const SArrangerModuleParams*>(pvParam));
}

void RegisterArrangerFactory() { CSysApiInstance::Instance().RegisterModuleFactory(new CArrangerFactory()); }
