/*
 * Stores modules and factories by name, offers lookups down to a single link, and takes the
 * modules through the start-up steps. RunPhase does the walking for RunInit, RunPrepare,
 * RunRelease and RunStart, which are called in that order. Each module remembers the state it has
 * reached, so the same steps can run again for modules added later without repeating them for the
 * earlier ones.
 */
#include "Varix/Kernel/ModBase/ModuleRegistry.h"

#include <cstdio>

#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/OutLink.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// Indexed by m_nCurrentPhase, so the entries must stay in the order of the phase constants.
const char* const kPhaseTexts[] = {"", "::Setup()", "::Config()", "::Started()"};

class CLevelsDisabled {
 public:
  CLevelsDisabled() : m_nOld(CSystemApi::Get().SetLevelsEnabled(0)) {}
  // Restoring the old value leaves the levels off if they were off before the guard.
  ~CLevelsDisabled() { CSystemApi::Get().SetLevelsEnabled(m_nOld); }

 private:
  int32_t m_nOld;
};
}  // namespace

CModuleRegistry::CModuleRegistry() : m_aModules(1, 0, TRUE), m_aFactories(1, 0, TRUE) {}

// Factories first, then the modules, each last registered first.
CModuleRegistry::~CModuleRegistry() {
  m_aFactories.RemoveAll();
  m_aModules.RemoveAll();
}

void CModuleRegistry::AddModule(CModule* poModule) {
  VARIX_ASSERT(poModule);
  // An older module of the same name goes first, so the new one replaces it. FindName may find
  // nothing, which RemoveAt has to accept.
  m_aModules.RemoveAt(m_aModules.FindName(poModule->GetName()), TRUE);
  AppendModule(poModule);
}

void CModuleRegistry::AppendModule(CModule* poModule) {
  m_aModules.Add(poModule);
  if (m_bStarted && m_bTraceChanges) CSystemApi::Get().TraceNumbers(3, 8);
}

void CModuleRegistry::RegisterModuleFactory(CModuleFactory* poFactory) {
  VARIX_ASSERT(poFactory);
  m_aFactories.RemoveAt(m_aFactories.FindName(poFactory->GetName()), TRUE);
  m_aFactories.Add(poFactory);
}

CModuleFactory* CModuleRegistry::FindFactory(const char* pszClassName) const {
  return m_aFactories.FindByName(pszClassName);
}

CModule* CModuleRegistry::FindModule(const char* pszName) const { return m_aModules.FindByName(pszName); }

// A name that is not found gives null, which the longer lookups built on this one pass on.
CTask* CModuleRegistry::FindTask(const char* pszModule, const char* pszTask) const {
  const CModule* poModule = FindModule(pszModule);
  return poModule ? poModule->FindTask(pszTask) : nullptr;
}

COutLink* CModuleRegistry::FindOutLink(const char* pszModule, const char* pszTask, const char* pszOutLink) const {
  const CTask* poTask = FindTask(pszModule, pszTask);
  return poTask ? poTask->FindOutLink(pszOutLink) : nullptr;
}

CLink* CModuleRegistry::FindLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                 const char* pszDstModule, const char* pszDstTask) const {
  return FindLinkTo(FindOutLink(pszSrcModule, pszSrcTask, pszOutLink), FindTask(pszDstModule, pszDstTask));
}

CLink* CModuleRegistry::FindLinkTo(const COutLink* poOutLink, const CTask* poTask) {
  // Both arguments may be null here, which lets FindLink hand over its lookup results untested.
  if (!poOutLink || !poTask) return nullptr;
  return poOutLink->FindLinkTo(poTask);
}

int32_t CModuleRegistry::GetModuleCount() const { return m_aModules.GetCount(); }

CModule* CModuleRegistry::GetModule(int32_t nIndex) const { return m_aModules.GetAt(nIndex); }

CTask* CModuleRegistry::GetArrangerModuleTask() const {
  // Depends on the order of registration: index 3 must be the module that has the RealTimeCommands
  // task, otherwise the result is null.
  VARIX_ASSERT(m_aModules.GetCount() >= 4);
  return m_aModules.GetAt(3)->FindTask("RealTimeCommands");
}

bool CModuleRegistry::GetCurrentModuleText(char* pszOut, int32_t nSize) const {
  // There is text while a step is running, such as "Arranger::Setup()". Otherwise the buffer is
  // left untouched and the result is false. A text that is too long is cut to fit nSize, including
  // its ending zero.
  if (!m_poCurrentModule || m_nCurrentPhase == kPhaseNone || !pszOut || nSize <= 0) return false;
  std::snprintf(pszOut, size_t(nSize), "%s%s", m_poCurrentModule->GetName(), kPhaseTexts[m_nCurrentPhase]);
  return true;
}

void CModuleRegistry::ModuleChanged(const char* pszModule) {
  if (m_bStarted && m_bTraceChanges) CSystemApi::Get().TraceNumbersText(2, 12, pszModule);
}

void CModuleRegistry::SetTraceChanges(int32_t nOn) {
  // Zero leaves tracing as it is.
  if (nOn) m_bTraceChanges = 1;
  if (m_bStarted) CSystemApi::Get().TraceNumbers(3, 8);
}

// Runs fnStep on the modules that are still below nTargetState. The test compares numbers, so the
// state constants must rise in start-up order.
template <class F>
void CModuleRegistry::RunPhase(int32_t nPhase, int32_t nTargetState, F fnStep) {
  // The count is fixed before the loop, so a module that a step appends waits for a later call.
  const int32_t nCount = m_aModules.GetCount();
  m_nCurrentPhase = nPhase;
  for (int32_t i = 0; i < nCount; ++i) {
    CModule* poModule = m_aModules.GetAt(i);
    if (!poModule || poModule->GetPhaseState() >= nTargetState) continue;
    m_poCurrentModule = poModule;
    fnStep(*poModule);
    poModule->SetPhaseState(nTargetState);
  }
  m_poCurrentModule = nullptr;
  m_nCurrentPhase = kPhaseNone;
}

void CModuleRegistry::RunInit() {
  RunPhase(kPhaseSetup, kModuleInitialised, [](CModule& ro) { ro.Init(); });
}

void CModuleRegistry::RunPrepare() {
  RunPhase(kPhaseConfig, kModulePrepared, [](CModule& ro) { ro.Prepare(); });
}

void CModuleRegistry::RunRelease() {
  // The levels stay off for the whole phase, so no level runs on a tick while some modules are
  // released and others are not.
  CLevelsDisabled oDisabled;
  RunPhase(kPhaseSetup, kModuleReleased, [](CModule& ro) { ro.ReleaseTasks(); });
}

void CModuleRegistry::RunStart() {
  RunPhase(kPhaseStarted, kModuleStarted, [](CModule& ro) {
    // Here the guard covers one module at a time, so the levels can run between two Start calls.
    CLevelsDisabled oDisabled;
    ro.Start();
  });
  // From here on, module changes are traced if tracing is switched on.
  m_bStarted = 1;
  if (m_bTraceChanges) CSystemApi::Get().TraceNumbers(3, 8);
}
