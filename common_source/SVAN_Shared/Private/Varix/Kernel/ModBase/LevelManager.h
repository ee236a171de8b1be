#pragma once
// One priority level: its message queue and its periodic tasks.
#include "Varix/Kernel/ModBase/MessageInput.h"
#include "Varix/Kernel/ModBase/TaskBuffer.h"
#include "Varix/Kernel/Utils/NamedPtrArray.h"

class CTask;

class CLevelManager : public CMessageInput {
 public:
  struct SStateRegisterForMsg {
    int32_t m_nLocked = 0;
    int32_t m_bStoppedByMessage = 0;
  };

  explicit CLevelManager(int32_t nLevel);
  ~CLevelManager() override;

  int Receive(CMessage& roMsg) override { return Post(roMsg); }
  // Files the message under the destination task's level (whichever manager it is given to).
  int Post(CMessage& roMsg);
  // Runs an immediate message at once in this level, else queues it here.
  int Deliver(CMessage& roMsg);
  void RunLevel();
  void StopForMessage(SStateRegisterForMsg& roState);
  void ResumeAfterMessage(const SStateRegisterForMsg& roState);
  int32_t SetLocked(int32_t nLocked);

  int32_t GetLevel() const { return m_nLevel; }
  int32_t GetHostLevel() const { return m_nHostLevel; }
  bool IsRunning() const { return m_bRunning != 0; }
  bool IsNotReady() const { return m_bNotReady != 0; }
  void SetReady() { m_bNotReady = 0; }
  bool IsLocked() const { return m_nLocked != 0; }
  bool IsStoppedByMessage() const { return m_bStoppedByMessage != 0; }
  WORD GetDividerReload() const { return m_wDividerReload; }
  int32_t GetPendingRuns() const { return m_nPendingRuns; }
  CTaskBuffer& GetQueue() { return m_oQueue; }
  TNamedPtrArray<CTask>& GetTasks() { return m_aTasks; }

  // One step of the level runner: counts a tick that found the level busy, or counts the
  // divider down and runs the level when it is due.
  void OnTick();

 private:
  CTaskBuffer m_oQueue;
  int32_t m_nLevel;
  int32_t m_bRunning = 0;
  int32_t m_bNotReady = 1;
  WORD m_wDividerCountdown = 1;
  WORD m_wDividerReload = 1;
  int32_t m_nPendingRuns = 0;
  int32_t m_nHostLevel = 0;
  TNamedPtrArray<CTask> m_aTasks;
  int32_t m_nLocked = 0;
  int32_t m_bStoppedByMessage = 0;
};
