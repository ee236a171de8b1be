#pragma once
// The priority levels, sorted by ascending level number (0 most urgent), and the runner that
// the kernel tick drives.
#include "Varix/Kernel/ModBase/LevelManager.h"
#include "Varix/Kernel/Utils/PtrArray.h"

class CLevelManagerArray : public TPtrArray<CLevelManager> {
 public:
  CLevelManagerArray();
  ~CLevelManagerArray() override;

  void Run(int32_t nLevel);
  CLevelManager* CreateLevel(int32_t nLevel);
  CLevelManager* RemoveLevel(int32_t nLevel);
  BOOL AddTask(CTask* poTask);
  BOOL RemoveTask(CTask* poTask);
  // Takes a task out of its level's list without touching the level (a task being deleted).
  void ForgetTask(CTask* poTask);
  int32_t SetEnabled(int32_t nEnabled);
  CLevelManager* GetManager(int32_t nLevel) const;
  int32_t GetRunningLevel() const;
  int32_t GetActiveLevel() const;
  int32_t GetRunState(int32_t& rnRunning, int32_t& rnStopped) const;
  void SetTraceChanges(int32_t nOn);
  bool CanReenter(int32_t nLevel) const;

  // Queues or immediately runs a message in its destination task's level.
  int Post(CMessage& roMsg);
  // A stable input that posts through the array, for links to other levels.
  CMessageInput* GetPostInput() { return &m_oPostInput; }

  bool IsEnabled() const { return m_bEnabled != 0; }
  bool HasMissedRun() const { return m_bMissedRun != 0; }
  bool IsStarted() const { return m_bStarted != 0; }
  void ClearLookupCache() { m_pvLookupCache = nullptr; }

 private:
  class CPostInput : public CMessageInput {
   public:
    explicit CPostInput(CLevelManagerArray& roArray) : m_roArray(roArray) {}
    int Receive(CMessage& roMsg) override { return m_roArray.Post(roMsg); }

   private:
    CLevelManagerArray& m_roArray;
  };

  void NoteChange();

  int32_t m_bEnabled = 0;
  int32_t m_bMissedRun = 0;
  int32_t m_bStarted = 0;
  int32_t m_bTraceChanges = 0;
  void* m_pvLookupCache = nullptr;
  CPostInput m_oPostInput;
};
