/*
 * Keeps two lists sorted out by name, one of modules and one of the factories that make them, and
 * resolves longer addresses such as module, task and out-link from there. The four Run methods
 * correspond to the steps of a start-up, and the current module and phase are kept as shared
 * state.
 */
#pragma once
// The kernel's modules and module factories, the module phases and the lookups by name.
#include "Varix/Kernel/Utils/NamedPtrArray.h"

class CModule;
class CModuleFactory;
class CTask;
class COutLink;
class CLink;

// Phases as the registry reports them.
constexpr int32_t kPhaseNone = 0;
constexpr int32_t kPhaseSetup = 1;
constexpr int32_t kPhaseConfig = 2;
// Not the same scale as a module's own state: 3 means started here, but in CModule 3 is
// kModuleReleased and started is 4.
constexpr int32_t kPhaseStarted = 3;

class CModuleRegistry {
 public:
  CModuleRegistry();
  ~CModuleRegistry();

  void AddModule(CModule* poModule);
  // Appends without the replacement check (configured user modules).
  void AppendModule(CModule* poModule);
  void RegisterModuleFactory(CModuleFactory* poFactory);
  CModuleFactory* FindFactory(const char* pszClassName) const;
  CModule* FindModule(const char* pszName) const;
  CTask* FindTask(const char* pszModule, const char* pszTask) const;
  COutLink* FindOutLink(const char* pszModule, const char* pszTask, const char* pszOutLink) const;
  CLink* FindLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                  const char* pszDstModule, const char* pszDstTask) const;
  static CLink* FindLinkTo(const COutLink* poOutLink, const CTask* poTask);
  int32_t GetModuleCount() const;
  CModule* GetModule(int32_t nIndex) const;
  CTask* GetArrangerModuleTask() const;
  bool GetCurrentModuleText(char* pszOut, int32_t nSize) const;
  void ModuleChanged(const char* pszModule);
  void SetTraceChanges(int32_t nOn);
  void ClearLookupCache() { m_pvLookupCache = nullptr; }

  void RunInit();
  void RunPrepare();
  void RunRelease();
  void RunStart();

 private:
  // Takes both numbers, the registry's phase and the state for the modules, because the two scales
  // differ.
  template <class F>
  void RunPhase(int32_t nPhase, int32_t nTargetState, F fnStep);

  TNamedPtrArray<CModule> m_aModules;
  TNamedPtrArray<CModuleFactory> m_aFactories;
  CModule* m_poCurrentModule = nullptr;
  int32_t m_nCurrentPhase = kPhaseNone;
  int32_t m_bStarted = 0;
  int32_t m_bTraceChanges = 0;
  // Clearing sets just this pointer to null; nothing is freed.
  void* m_pvLookupCache = nullptr;
};
