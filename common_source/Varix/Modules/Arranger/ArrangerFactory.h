#pragma once
// Makes arranger modules; registered at start under "ArrangerClass".
#include "Varix/Kernel/ModBase/ModuleFactory.h"

class CArrangerFactory final : public CModuleFactory {
 public:
  static constexpr const char* kpszClassName = "ArrangerClass";

  CArrangerFactory() : CModuleFactory(kpszClassName) {}
  // pvParam: an SArrangerModuleParams, or null for the default record.
  CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t nIndex) override;
};

void RegisterArrangerFactory();
