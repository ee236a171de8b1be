#pragma once
// The controller-to-command translator module "GenMan" and its factory "GenManV2Factory".
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Modules/GenManV2/GenManParams.h"

class CGM2TaskRT;
class CGM2TaskSignal;

class CGM2Module : public CModule {
 public:
  // pkoParams is not owned; null selects three null names.
  CGM2Module(const char* pszName, const SGenManParams* pkoParams);
  ~CGM2Module() override;

  void Init() override;
  void Prepare() override;
  void Start() override;

  CGM2TaskRT* GetRouter() const { return m_poRouter; }
  CGM2TaskSignal* GetSignalTask() const { return m_poSignal; }

 private:
  static const SGenManParams sm_koNoParams;
  const SGenManParams& m_rkoParams;
  CGM2TaskRT* m_poRouter = nullptr;
  CGM2TaskSignal* m_poSignal = nullptr;
};

class CGenManV2Factory : public CModuleFactory {
 public:
  CGenManV2Factory() : CModuleFactory("GenManV2Factory") {}
  // pvParam: a const SGenManParams* (or null).
  CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t nIndex) override;
};

// Registers the "GenManV2Factory" factory with the system API.
void RegisterGenManV2Factory();
