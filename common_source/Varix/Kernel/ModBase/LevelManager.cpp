/*
 * Runs one level: its message queue and its periodic tasks. An immediate message is delivered on
 * the spot with the level stopped, while others wait in the queue for the next run. OnTick divides
 * the incoming ticks and uses m_bRunning to keep RunLevel from being entered twice.
 */
#include "Varix/Kernel/ModBase/LevelManager.h"

#include "Varix/Kernel/ModBase/HostHooks.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/KernelCriticalSection.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CLevelManager::CLevelManager(int32_t nLevel) : m_nLevel(nLevel), m_aTasks(1, 0, FALSE) {}

CLevelManager::~CLevelManager() = default;

// Goes through the array because the target task may belong to another level.
int CLevelManager::Post(CMessage& roMsg) {
  CLevelManagerArray* poLevels = CKernel::GetLevels();
  VARIX_ASSERT(poLevels);
  return poLevels->Post(roMsg);
}

int CLevelManager::Deliver(CMessage& roMsg) {
  if (!roMsg.IsImmediate()) {
    m_oQueue.Enqueue(roMsg);
    return 0;
  }
  SStateRegisterForMsg oState;
  StopForMessage(oState);
  const int nResult = roMsg.m_poDst->Receive(roMsg);
  ResumeAfterMessage(oState);
  return nResult;
}

void CLevelManager::StopForMessage(SStateRegisterForMsg& roState) {
  VARIX_ASSERT(!m_bStoppedByMessage);
  HostLevelEnter(DWORD(m_nHostLevel), 0);
  // The old lock state is saved, so a lock held before the message is still held afterwards.
  roState.m_nLocked = m_nLocked;
  roState.m_bStoppedByMessage = m_bStoppedByMessage;
  m_nLocked = 1;
  m_bStoppedByMessage = 1;
}

void CLevelManager::ResumeAfterMessage(const SStateRegisterForMsg& roState) {
  m_nLocked = roState.m_nLocked;
  m_bStoppedByMessage = roState.m_bStoppedByMessage;
  HostLevelLeave(DWORD(m_nHostLevel), 0);
}

int32_t CLevelManager::SetLocked(int32_t nLocked) {
  const int32_t nOld = m_nLocked;
  // The host is told on a change between unlocked and locked alone. It is entered before the field
  // changes and left after, so the change itself is covered.
  if (!nOld && nLocked) HostLevelEnter(DWORD(m_nHostLevel), 0);
  m_nLocked = nLocked;
  if (nOld && !nLocked) HostLevelLeave(DWORD(m_nHostLevel), 0);
  return nOld;
}

void CLevelManager::RunLevel() {
  // Messages go first, so the tasks see their effects in the same run.
  m_oQueue.DispatchAll();
  for (int32_t i = 0; i < m_aTasks.GetCount(); ++i) {
    CTask* poTask = m_aTasks.GetAt(i);
    VARIX_ASSERT(poTask);
    // The period of a suspended or held task does not count down.
    if (poTask->IsSuspendedOrHeld()) continue;
    if (poTask->CountDownPeriod()) poTask->Exec();
  }
  m_nPendingRuns = 0;
}

void CLevelManager::OnTick() {
  if (m_bRunning) {
    // Ticks that arrive during a run are counted but not replayed, as RunLevel clears the count at
    // its end.
    ++m_nPendingRuns;
    return;
  }
  {
    CKernelCriticalSection oLock;
    // With a reload of 3, two ticks count down and the third runs the level. The countdown has to
    // start at 1 or more.
    if (m_wDividerCountdown == 1) {
      m_bRunning = 1;
      m_wDividerCountdown = m_wDividerReload;
    } else {
      --m_wDividerCountdown;
    }
  }
  if (m_bRunning) {
    RunLevel();
    m_bRunning = 0;
  }
}
