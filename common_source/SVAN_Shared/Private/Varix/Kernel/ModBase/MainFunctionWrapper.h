#pragma once
// A configuration delegate that runs a start-up function in the phases of its mask
// (bit k: phase k, 0 = before create ... 3 = after start). Each run leaves the function's
// name in the kernel trace.
#include "Varix/Kernel/ModBase/ConfigManager.h"
#include "Varix/Kernel/ModBase/SystemApi.h"

template <void (*F)()>
class CMainFunctionWrapper final : public CConfigManager::IConfigDelegate {
 public:
  CMainFunctionWrapper(const char* pszName, DWORD dwPhaseMask) : m_pszName(pszName), m_dwPhaseMask(dwPhaseMask) {}
  void DoBeforeCreate() override { RunIn(CConfigManager::kBeforeCreate); }
  void DoAfterInit() override { RunIn(CConfigManager::kAfterInit); }
  void DoBeforeStart() override { RunIn(CConfigManager::kBeforeStart); }
  void DoAfterStart() override { RunIn(CConfigManager::kAfterStart); }

 private:
  void RunIn(CConfigManager::EPhase ePhase) {
    if (!(m_dwPhaseMask & (DWORD(1) << ePhase))) return;
    CSystemApi::Get().Trace(m_pszName);
    F();
  }
  const char* m_pszName;
  DWORD m_dwPhaseMask;
};
