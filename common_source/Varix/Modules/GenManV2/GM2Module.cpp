/*
 * Builds the translator module. Init creates the router task before the signal task, which takes
 * the router as an argument; Prepare uses the router too, so it must follow Init.
 */
#include "Varix/Modules/GenManV2/GM2Module.h"

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Modules/GenManV2/GM2TaskRT.h"
#include "Varix/Modules/GenManV2/GM2TaskSignal.h"

// The module keeps only a reference to its parameters, so this fallback is static and a caller's
// struct must outlive the module.
const SGenManParams CGM2Module::sm_koNoParams = {nullptr, nullptr, nullptr};

CGM2Module::CGM2Module(const char* pszName, const SGenManParams* pkoParams)
    : CModule(pszName), m_rkoParams(pkoParams ? *pkoParams : sm_koNoParams) {}

CGM2Module::~CGM2Module() = default;

void CGM2Module::Init() {
  m_poRouter = new CGM2TaskRT(this, m_rkoParams);
  AddTask(m_poRouter);
  m_poSignal = new CGM2TaskSignal(this, m_poRouter);
  AddTask(m_poSignal);
}

void CGM2Module::Prepare() { m_poRouter->ApplySyncOutput(true); }

void CGM2Module::Start() { CSeqApiInstance::Instance().SetMasterModule("Arranger"); }

CModule* CGenManV2Factory::Create(const char* pszInstanceName, const void* pvParam, int32_t) {
  return new CGM2Module(pszInstanceName, static_cast<const SGenManParams*>(pvParam));
}

void RegisterGenManV2Factory() { CSystemApi::Get().RegisterModuleFactory(new CGenManV2Factory()); }
