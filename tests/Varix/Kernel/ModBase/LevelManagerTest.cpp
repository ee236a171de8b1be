/*
 * Tests how level managers deliver messages, run tasks and come and go in the level array. The
 * fixture starts one module with tasks on levels 1 and 4 and clears the log. Tests then post
 * hand-made messages or change levels through the system API, and a tick runs what was queued. The
 * log shows who ran and in what order.
 */
#include <gtest/gtest.h>

#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/KernelHarness.h"

using test::CRecTask;
using test::Joined;
using test::Log;

namespace {

constexpr WORD kId = 0x8001;

class LevelManagerTest : public ::testing::Test {
 protected:
  // A, B and P share level 4, so their queue and the periodic run can be seen side by side; Up
  // sits alone on the more urgent level 1.
  void SetUp() override {
    m_oSpec.m_vTasks = {{"A", 4, kTaskMessageOnly, kId, 1},
                        {"B", 4, kTaskMessageOnly, kId, 1},
                        {"Up", 1, kTaskMessageOnly, kId, 1},
                        {"P", 4, kTaskPeriodic, kId, 1}};
    test::StartKernel({{"TestFactory", "M", &m_oSpec}});
    Log().clear();
  }
  void TearDown() override { test::StopKernel(); }

  static CRecTask* Task(const char* psz) { return test::FindRecTask("M", psz); }
  static CMessage Msg(const char* pszTask, WORD wType, DWORD dwValue) {
    CMessage oMsg;
    oMsg.m_poDst = Task(pszTask);
    oMsg.m_wType = wType;
    oMsg.m_uPayload = dwValue;
    return oMsg;
  }
  // Posts through the manager of level 0, whatever the target's level; the message still runs on
  // the level of its destination task.
  static int Post(const char* pszTask, WORD wType, DWORD dwValue) {
    CMessage oMsg = Msg(pszTask, wType, dwValue);
    return CKernel::GetLevels()->GetManager(0)->Post(oMsg);
  }

  test::SModuleSpec m_oSpec;
};

}  // namespace

TEST_F(LevelManagerTest, ImmediateRunsAtOnceButImmediateWithBufferedIsQueued) {
  Post("Up", kMsgImmediate | kMsgValue | 1, 5);
  // With both bits set, buffered wins: nothing is logged until the tick. The queue is then emptied
  // before the periodic task runs, hence A ahead of P.exec.
  Post("A", kMsgImmediate | kMsgBuffered | kMsgValue | 2, 6);
  EXPECT_EQ("Up<-1:5", Joined());
  test::Tick();
  EXPECT_EQ("Up<-1:5 A<-2:6 P.exec", Joined());
}

TEST_F(LevelManagerTest, AnImmediateMessageStopsItsLevelForTheCall) {
  // Starts at -2 because -1 already means that no level is active, so a handler that did not run
  // would be noticed.
  int32_t nActive = -2;
  Task("Up")->m_fnOnMsg = [&](CRecTask&, CMessage&) { nActive = CSystemApi::Get().GetActiveLevel(); };
  Post("Up", kMsgImmediate | kMsgValue, 0);
  EXPECT_EQ(1, nActive);
  EXPECT_FALSE(CKernel::GetLevels()->GetManager(1)->IsLocked());
  EXPECT_EQ(-1, CSystemApi::Get().GetActiveLevel());
}

TEST_F(LevelManagerTest, PurgeRemovesOnlyThatTasksMessagesInOrder) {
  EXPECT_EQ(0, CSystemApi::Get().PurgeMessageQueue(Task("A")));
  Post("A", kMsgBuffered | kMsgValue, 1);
  Post("B", kMsgBuffered | kMsgValue, 2);
  Post("A", kMsgBuffered | kMsgValue, 3);
  Post("B", kMsgBuffered | kMsgValue, 4);
  // Returns the number of messages dropped, here 1 and 3; B's messages 2 and 4 keep their order.
  EXPECT_EQ(2, CSystemApi::Get().PurgeMessageQueue(Task("A")));
  test::Tick();
  EXPECT_EQ("B<-0:2 B<-0:4 P.exec", Joined());
}

TEST_F(LevelManagerTest, MessageQueuedDuringDispatchRunsInTheSamePass) {
  Task("A")->m_fnOnMsg = [](CRecTask&, CMessage& roMsg) {
    if (roMsg.GetValue() == 1) Post("B", kMsgBuffered | kMsgValue, 2);
  };
  Post("A", kMsgBuffered | kMsgValue, 1);
  test::Tick();
  EXPECT_EQ("A<-0:1 B<-0:2 P.exec", Joined());
}

TEST_F(LevelManagerTest, RemoveLevelKeepsALevelWithTasksAndRemovesAnEmptyOne) {
  CLevelManager* poLevel4 = CKernel::GetLevels()->GetManager(4);
  // The returned pointer tells the outcome: the manager itself if its tasks keep it in place, null
  // once the level is gone.
  EXPECT_EQ(poLevel4, CSystemApi::Get().RemoveLevel(4));
  EXPECT_EQ(poLevel4, CKernel::GetLevels()->GetManager(4));
  EXPECT_EQ(nullptr, CSystemApi::Get().RemoveLevel(6));
  EXPECT_EQ(nullptr, CKernel::GetLevels()->GetManager(6));
  // The array closes the gap, so index 6 now holds level 7 and index and level no longer match.
  EXPECT_EQ(7, CKernel::GetLevels()->GetAt(6)->GetLevel());
}

TEST_F(LevelManagerTest, RemoveTaskTakesItOutOfItsLevelAndDropsAnEmptiedLevel) {
  EXPECT_EQ(TRUE, CSystemApi::Get().RemoveTaskByNames("M", "P"));
  // A and B are still on level 4, but message-only tasks do not keep a level alive; P was its last
  // periodic one.
  EXPECT_EQ(nullptr, CKernel::GetLevels()->GetManager(4));
  EXPECT_EQ(FALSE, CSystemApi::Get().RemoveTaskByNames("M", "P"));
  test::Tick();
  EXPECT_EQ("", Joined());
}

TEST_F(LevelManagerTest, PendingRunIsCountedWhenALevelIsStillRunning) {
  Task("P")->m_fnOnExec = [](CRecTask&) {
    // Runs the levels again while level 4 is still busy. P is not entered a second time; the run
    // is only counted, so the log reads P.exec 1.
    CKernel::GetLevels()->Run(0);
    Log().push_back(std::to_string(CKernel::GetLevels()->GetManager(4)->GetPendingRuns()));
  };
  test::Tick();
  EXPECT_EQ("P.exec 1", Joined());
  EXPECT_EQ(0, CKernel::GetLevels()->GetManager(4)->GetPendingRuns());  // cleared at the end
}

TEST_F(LevelManagerTest, CreateLevelKeepsTheArraySorted) {
  CSystemApi::Get().RemoveLevel(3);
  CLevelManager* po = CSystemApi::Get().CreateLevel(3);
  // Creating a level that exists returns the same manager and adds no duplicate.
  EXPECT_EQ(po, CSystemApi::Get().CreateLevel(3));
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(i, CKernel::GetLevels()->GetAt(i)->GetLevel());
  EXPECT_EQ(0, CSystemApi::Get().IsLevelNotReady(3));
}

TEST_F(LevelManagerTest, NestedImmediateMessageIntoTheSameLevelIsAnAssertion) {
  Task("Up")->m_fnOnMsg = [](CRecTask&, CMessage& roMsg) {
    // The first message has stopped level 1 for its call, so the second one, sent from inside the
    // handler, hits the assertion. The value check keeps the handler from posting again without
    // end.
    if (roMsg.GetValue() == 1) Post("Up", kMsgImmediate | kMsgValue, 2);
  };
  EXPECT_DEATH(Post("Up", kMsgImmediate | kMsgValue, 1), "!m_bStoppedByMessage");
}
