/*
 * Keeps the level managers sorted by ascending level, sends each message to the manager of its
 * target task's level, and runs the levels on a host tick. Run and the search methods walk the
 * same array that adding and removing change, so those changes are made under CLevelsDisabled. A
 * tick that arrives meanwhile is noted and dropped.
 */
#include "Varix/Kernel/ModBase/LevelManagerArray.h"

#include "Varix/Kernel/ModBase/HostHooks.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// Disables the levels for the lifetime of the guard and restores the old state after.
class CLevelsDisabled {
 public:
  explicit CLevelsDisabled(CLevelManagerArray& roLevels) : m_roLevels(roLevels), m_nOld(roLevels.SetEnabled(0)) {}
  // Guards can nest: an inner one saves 0 and restores 0, so the levels come back on with the
  // outer one.
  ~CLevelsDisabled() { m_roLevels.SetEnabled(m_nOld); }

 private:
  CLevelManagerArray& m_roLevels;
  int32_t m_nOld;
};
}  // namespace

CLevelManagerArray::CLevelManagerArray() : TPtrArray<CLevelManager>(1, 0, TRUE), m_oPostInput(*this) {}

CLevelManagerArray::~CLevelManagerArray() { RemoveAll(); }

int CLevelManagerArray::Post(CMessage& roMsg) {
  VARIX_ASSERT(roMsg.m_poDst);
  CLevelManager* poManager = GetManager(roMsg.m_poDst->GetLevel());
  // The level must exist already, as posting does not create it.
  VARIX_ASSERT(poManager);
  return poManager->Deliver(roMsg);
}

void CLevelManagerArray::Run(int32_t nLevel) {
  if (!m_bEnabled) {
    // The missed tick is not made up for. SetEnabled clears the flag when the levels come back on.
    m_bMissedRun = 1;
    return;
  }
  for (int32_t i = 0; i < GetCount(); ++i) {
    CLevelManager* poManager = GetAt(i);
    // A locked manager ends the walk for the levels behind it too. Stopping at the first higher
    // host level relies on host levels rising with the array order.
    if (poManager->IsLocked() || poManager->GetHostLevel() > nLevel) return;
    if (poManager->GetHostLevel() != nLevel) continue;
    if (poManager->IsRunning()) {
      poManager->OnTick();  // counts the pending run
      return;
    }
    if (poManager->IsNotReady()) continue;
    poManager->OnTick();
  }
}

CLevelManager* CLevelManagerArray::CreateLevel(int32_t nLevel) {
  if (CLevelManager* poExisting = GetManager(nLevel)) return poExisting;
  CLevelManager* poManager;
  {
    CLevelsDisabled oDisabled(*this);
    poManager = new CLevelManager(nLevel);
    // Finds the place that keeps the array sorted: with levels 0, 1 and 3 present, a new level 2
    // stops at index 2, in front of level 3.
    int32_t nAt = 0;
    while (nAt < GetCount() && GetAt(nAt)->GetLevel() < nLevel) ++nAt;
    InsertAt(nAt, poManager);
    poManager->SetReady();
  }
  NoteChange();
  return poManager;
}

// Returns null when the level is gone or was not there, and the manager when it stays because it
// still has tasks.
CLevelManager* CLevelManagerArray::RemoveLevel(int32_t nLevel) {
  CLevelManager* poManager = GetManager(nLevel);
  if (!poManager) return nullptr;
  if (poManager->GetTasks().GetCount() > 0) return poManager;
  RemoveAt(Find(poManager), TRUE);
  NoteChange();
  return nullptr;
}

BOOL CLevelManagerArray::AddTask(CTask* poTask) {
  VARIX_ASSERT(poTask);
  CLevelManager* poManager = CreateLevel(poTask->GetLevel());
  // The level is created for a task without a period too, because Post asserts that the target's
  // level exists. Such a task needs no place in the run list.
  if (!poTask->IsPeriodic()) return TRUE;
  TNamedPtrArray<CTask>& raTasks = poManager->GetTasks();
  // A task listed twice would be executed twice per run, so a repeated call just reports success.
  if (raTasks.Find(poTask) != VARIX_NOT_FOUND) return TRUE;
  int32_t nIndex;
  {
    CLevelsDisabled oDisabled(*this);
    nIndex = raTasks.Add(poTask);
  }
  if (nIndex == VARIX_NOT_FOUND) return FALSE;
  NoteChange();
  return TRUE;
}

BOOL CLevelManagerArray::RemoveTask(CTask* poTask) {
  if (!poTask) return FALSE;
  CLevelManager* poManager = GetManager(poTask->GetLevel());
  if (!poManager) return FALSE;
  TNamedPtrArray<CTask>& raTasks = poManager->GetTasks();
  const int32_t nIndex = raTasks.Find(poTask);
  if (nIndex == VARIX_NOT_FOUND) return FALSE;
  {
    CLevelsDisabled oDisabled(*this);
    raTasks.RemoveAt(nIndex, FALSE);
    // A level that is busy right now stays until it has finished.
    if (raTasks.GetCount() == 0 && !poManager->IsRunning() && !poManager->IsStoppedByMessage())
      RemoveAt(Find(poManager), TRUE);
  }
  NoteChange();
  return TRUE;
}

// Unlike RemoveTask, this keeps a level that has become empty, and it purges the task from the
// message queue. A task without a period is not in the list, so RemoveAt has to accept
// VARIX_NOT_FOUND.
void CLevelManagerArray::ForgetTask(CTask* poTask) {
  CLevelManager* poManager = GetManager(poTask->GetLevel());
  if (!poManager) return;
  TNamedPtrArray<CTask>& raTasks = poManager->GetTasks();
  raTasks.RemoveAt(raTasks.Find(poTask), FALSE);
  poManager->GetQueue().Purge(poTask);
}

int32_t CLevelManagerArray::SetEnabled(int32_t nEnabled) {
  const int32_t nOld = m_bEnabled;
  if (nOld && !nEnabled) {
    // The host level is entered before the flag drops and left after it is set again. A call that
    // repeats the current state makes no host call.
    HostLevelEnter(0, 0);
    m_bEnabled = 0;
    return nOld;
  }
  m_bEnabled = nEnabled;
  if (!nEnabled) return nOld;
  if (!m_bStarted) {
    m_bStarted = 1;
    if (m_bTraceChanges) CSystemApi::Get().TraceNumbers(3, 28);
  }
  if (!nOld) {
    m_bMissedRun = 0;
    HostLevelLeave(0, 0);
  }
  return nOld;
}

CLevelManager* CLevelManagerArray::GetManager(int32_t nLevel) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (GetAt(i)->GetLevel() == nLevel) return GetAt(i);
  return nullptr;
}

int32_t CLevelManagerArray::GetRunningLevel() const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (GetAt(i)->IsRunning()) return GetAt(i)->GetLevel();
  return -1;
}

int32_t CLevelManagerArray::GetActiveLevel() const {
  int32_t nRunning = 0, nStopped = 0;
  return GetRunState(nRunning, nStopped);
}

// Reports the lowest busy level, as the array is sorted. A level stopped by an immediate message
// counts as busy here, which it does not in GetRunningLevel. With no busy level the result is -1
// and both flags are 0.
int32_t CLevelManagerArray::GetRunState(int32_t& rnRunning, int32_t& rnStopped) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const CLevelManager* po = GetAt(i);
    if (po->IsRunning() || po->IsStoppedByMessage()) {
      rnRunning = po->IsRunning() ? 1 : 0;
      rnStopped = po->IsStoppedByMessage() ? 1 : 0;
      return po->GetLevel();
    }
  }
  rnRunning = rnStopped = 0;
  return -1;
}

void CLevelManagerArray::SetTraceChanges(int32_t nOn) {
  // Zero does not switch tracing off.
  if (nOn) m_bTraceChanges = 1;
  if (m_bStarted) CSystemApi::Get().TraceNumbers(3, 28);
}

bool CLevelManagerArray::CanReenter(int32_t nLevel) const {
  const int32_t nRunning = GetRunningLevel();
  // With no level running there is nothing to re-enter, and a level that is already active is
  // refused.
  if (nRunning < 0 || nRunning == nLevel || GetActiveLevel() == nLevel) return false;
  const CLevelManager* poTarget = GetManager(nLevel);
  if (poTarget && poTarget->IsNotReady()) return false;
  // The target and each level below it must exist and be unlocked: for level 2 that means 2, 1 and
  // 0.
  for (int32_t n = nLevel; n >= 0; --n) {
    const CLevelManager* po = GetManager(n);
    if (!po || po->IsLocked()) return false;
  }
  return true;
}

void CLevelManagerArray::NoteChange() {
  if (m_bStarted && m_bTraceChanges) CSystemApi::Get().TraceNumbers(3, 28);
}
