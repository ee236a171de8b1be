/*
 * Keeps a module's tasks, puts the periodic ones into their level, and releases them during
 * start-up.
 */
#include "Varix/Kernel/ModBase/Module.h"

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CModule::CModule(const char* pszName)
    : CNamedObjectBase(pszName), m_aTasks(1, 0, TRUE), m_dwUniqueId(CSystemApi::Get().GetUniqueID()) {}

// The tasks go first (last created first), while the module is still whole.
CModule::~CModule() { m_aTasks.RemoveAll(); }

void CModule::AddTask(CTask* poTask) {
  VARIX_ASSERT(poTask);
  m_aTasks.Add(poTask);
  // A task without a period is kept here but not added to a level's run list.
  if (poTask->IsPeriodic()) CSystemApi::Get().AddTaskToLevel(poTask);
  CSystemApi::Get().ModuleChanged(this);
}

void CModule::ReleaseTasks() {
  // Releases in reverse order of adding: three tasks go 2, 1, 0.
  for (int32_t i = m_aTasks.GetCount() - 1; i >= 0; --i) m_aTasks.GetAt(i)->Release();
}

CTask* CModule::FindTask(const char* pszName) const { return m_aTasks.FindByName(pszName); }
