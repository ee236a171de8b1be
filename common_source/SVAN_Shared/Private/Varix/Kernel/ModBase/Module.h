/*
 * Base for named units that each hold their own list of tasks. A subclass must supply Init,
 * Prepare and Start, while the base stores the phase number that outside code reads and sets.
 */
#pragma once
// A kernel module: creates and owns its tasks and moves through the start-up phases.
#include "Varix/Kernel/Utils/NamedObjectBase.h"
#include "Varix/Kernel/Utils/NamedPtrArray.h"

class CTask;

// Phase states of a module.
constexpr int32_t kModuleCreated = 0;
constexpr int32_t kModuleInitialised = 1;
constexpr int32_t kModulePrepared = 2;
constexpr int32_t kModuleReleased = 3;
constexpr int32_t kModuleStarted = 4;

class CModule : public CNamedObjectBase {
 public:
  explicit CModule(const char* pszName);
  ~CModule() override;

  virtual void Init() = 0;
  virtual void Prepare() = 0;
  virtual void Start() = 0;
  virtual bool IsStartable() const { return true; }
  virtual bool IsStoppable() const { return false; }

  void AddTask(CTask* poTask);
  void ReleaseTasks();
  CTask* FindTask(const char* pszName) const;
  TNamedPtrArray<CTask>& GetTasks() { return m_aTasks; }
  int32_t GetPhaseState() const { return m_nPhaseState; }
  // Stores the number unchecked: a step back from 4 to 1 passes as easily as 1 to 2, so the order
  // is up to the caller.
  void SetPhaseState(int32_t nState) { m_nPhaseState = nState; }
  DWORD GetUniqueId() const { return m_dwUniqueId; }

 private:
  TNamedPtrArray<CTask> m_aTasks;
  int32_t m_nPhaseState = kModuleCreated;
  DWORD m_dwUniqueId;
};
