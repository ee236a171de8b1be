#include "Varix/Kernel/ModBase/KernelConfig.h"

#include "Varix/Kernel/ModBase/ConfigManager.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

const SKernelConfig* SKernelConfig::sm_poActive = nullptr;

namespace {
const char* const kBuiltInOptions[] = {
    "RTRouterMTEvalStrat=DrumModeAndProgramDepending",
    "RTRouterLTEvalStrat=AlwaysEnabled",
    "AllowLoopFillOnVarDoubleClick=Yes",
    "SimulatedBankFormat=U:\\Q305B\\STD\\TGL\\BANK%02d.BIN",
    "SimulatedBankSize05=0x8000000",
    "DEBUG=ON",
    nullptr,
};

// The module, connection, router and timer tables join as their modules arrive.
const SKernelConfig kBuiltIn = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, kBuiltInOptions}};
}  // namespace

const SKernelConfig& SKernelConfig::BuiltIn() { return kBuiltIn; }

void SKernelConfig::ApplyToKernel() const {
  CConfigManager* poManager = CKernel::GetConfigManager();
  VARIX_ASSERT(poManager);
  sm_poActive = this;
  poManager->RegisterDelegates();
}
