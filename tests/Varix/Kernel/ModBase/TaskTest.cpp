/*
 * Checks how tasks, modules and links behave in a kernel that is already running. The fixture
 * starts a kernel with a module "M" holding a message-only task with an output link and a
 * suspended periodic task, then empties the log. Tests change that setup through the system API,
 * run one tick and compare the whole log, so both missing and extra activity fail. Expected
 * assertions run as death tests in a child process, which leaves the parent's kernel as it was.
 */
#include <gtest/gtest.h>

#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/KernelHarness.h"

using test::CRecTask;
using test::Joined;
using test::Log;

namespace {

constexpr WORD kId = 0x8001;

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oSpec.m_vTasks = {{"Src", 2, kTaskMessageOnly, kId, 1}, {"Sleepy", 2, kTaskPeriodicSuspended, kId, 1}};
    // The link needs its owning task, so it is made in the init hook, where the module can already
    // look up "Src".
    m_oSpec.m_fnOnInit = [](test::CTestModule& ro) {
      ro.Task("Src")->Add(new COutLinkMono(ro.Task("Src"), "Out", 0, kId));
    };
    test::StartKernel({{"TestFactory", "M", &m_oSpec}});
    // Startup may log too; clearing here lets each test compare the log from its own first action
    // on.
    Log().clear();
  }
  void TearDown() override { test::StopKernel(); }

  test::SModuleSpec m_oSpec;
};

}  // namespace

TEST_F(TaskTest, TaskMadeAfterStartRunsAtOnce) {
  CModule* poModule = CSystemApi::Get().FindModule("M");
  CRecTask* poLate = new CRecTask(poModule, {"Late", 3, kTaskPeriodic, kId, 1});
  EXPECT_EQ(0, poLate->GetFlags() & CTask::kFlagHeld);
  poModule->AddTask(poLate);
  test::Tick();
  // Only the late task shows up: "Src" runs on messages alone and "Sleepy" is suspended.
  EXPECT_EQ("Late.exec", Joined());
}

TEST_F(TaskTest, SuspendedTaskKeepsItsMessagesAndRunsWhenResumed) {
  CSystemApi& roSys = CSystemApi::Get();
  roSys.ConnectByNames("M", "Src", "Out", "M", "Sleepy", 0);
  static_cast<COutLinkMono*>(roSys.FindOutLink("M", "Src", "Out"))->SendValue(1, 2);
  test::Tick();
  // Suspension holds back only the periodic execution; the message is still delivered in this
  // tick.
  EXPECT_EQ("Sleepy<-1:2", Joined());
  EXPECT_EQ(TRUE, roSys.ResumeTask("M", "Sleepy"));
  test::Tick();
  // The log was not cleared in between, so the first tick's entry is still in front.
  EXPECT_EQ("Sleepy<-1:2 Sleepy.exec", Joined());
  EXPECT_EQ(FALSE, roSys.SuspendTask("M", "Nobody"));
}

TEST_F(TaskTest, PlainMessageToTheBaseTaskAnswersZero) {
  CTask oPlain(CSystemApi::Get().FindModule("M"), "Plain", 2, kTaskMessageOnly, kId);
  CMessage oMsg;
  oMsg.m_poDst = &oPlain;
  oMsg.SetValue(1, 1);
  EXPECT_EQ(MSG_RESULT_OK, oPlain.ExecMsg(oMsg));
}

TEST_F(TaskTest, AddModuleReplacesAModuleOfTheSameName) {
  CSystemApi& roSys = CSystemApi::Get();
  const int32_t nCount = roSys.GetModuleCount();
  // An empty spec gives the new module no tasks, so a log entry after the tick could only come
  // from elsewhere.
  CModule* poNew = new test::CTestModule("M", test::SModuleSpec{});
  roSys.AddModule(poNew);
  EXPECT_EQ(nCount, roSys.GetModuleCount());
  EXPECT_EQ(poNew, roSys.FindModule("M"));
  test::Tick();  // the deleted module's periodic tasks are gone from their levels
  EXPECT_EQ("", Joined());
}

TEST_F(TaskTest, DeletingATaskDropsItsQueuedMessagesAndItsLinks) {
  test::SModuleSpec oLazySpec;
  oLazySpec.m_vTasks = {{"Lazy", 4, kTaskPeriodic, kId, 1}};
  CModule* poLazy = new test::CTestModule("L", oLazySpec);
  CSystemApi& roSys = CSystemApi::Get();
  roSys.AddModule(poLazy);
  poLazy->Init();
  // The rest depends on a buffered connection: the message must still be queued when its receiver
  // is deleted, before any tick.
  ASSERT_EQ(CON_BUFFERED, roSys.ConnectByNames("M", "Src", "Out", "L", "Lazy", 0));
  static_cast<COutLinkMono*>(roSys.FindOutLink("M", "Src", "Out"))->SendData(1, "abc", 3);
  roSys.AddModule(new test::CTestModule("L", test::SModuleSpec{}));  // deletes the first "L"
  EXPECT_EQ(nullptr, static_cast<COutLinkMono*>(roSys.FindOutLink("M", "Src", "Out"))->GetLink());
  test::Tick();
  EXPECT_EQ("", Joined());
}

TEST_F(TaskTest, DuplicateOutLinkNameIsAnAssertion) {
  CTask* poSrc = CSystemApi::Get().FindTask("M", "Src");
  // The pattern is matched against the assertion's own text, so rewording that expression in the
  // kernel breaks this test.
  EXPECT_DEATH(poSrc->Add(new COutLinkMono(poSrc, "Out", 0, kId)), "strcmp \\(po->GetName \\(\\), poOut->GetName \\(\\)\\) != 0");
}

TEST_F(TaskTest, DuplicateInterfaceRegistrationPrintsAndAsserts) {
  CTask* poSrc = CSystemApi::Get().FindTask("M", "Src");
  // The class adds no interface id of its own, so it registers under the one inherited from
  // ILimiterNotify, which "Src" already has.
  class CSecondLimiterNotify : public ILimiterNotify {
    void Notify(DWORD) override {}
  } oSecond;
  // The diagnostic goes to stdout first; the assertion ends the process.
  EXPECT_DEATH(poSrc->RegisterIfc(&oSecond), "ro.m_tIfcId != tId");
}

TEST_F(TaskTest, InterfaceMessageForAnUnregisteredInterfaceOrWithTheReservedBitIsAnAssertion) {
  CTask* poSrc = CSystemApi::Get().FindTask("M", "Src");
  CMessage oMsg;
  oMsg.m_poDst = poSrc;
  oMsg.m_tIfcId = 0x7777;
  oMsg.SetValue(0, 0);
  EXPECT_DEATH(poSrc->ExecMsg(oMsg), "false");
  // With a registered interface id, the reserved bit is the only thing left to trip the assertion.
  oMsg.m_tIfcId = ILimiterNotify::sm_tIfcId;
  oMsg.m_wType |= kMsgReserved;
  EXPECT_DEATH(poSrc->ExecMsg(oMsg), "false");
}

// Uses no fixture because it starts its own kernel. Two modules of one name both stay when given
// at start, whereas AddModule replaces the earlier one.
TEST(TaskLookupTest, FindTaskLooksOnlyIntoTheFirstModuleOfThatName) {
  test::SModuleSpec oFirst, oSecond;
  oFirst.m_vTasks = {{"A", 2, kTaskMessageOnly, kId, 1}};
  oSecond.m_vTasks = {{"B", 2, kTaskMessageOnly, kId, 1}};
  test::StartKernel({{"TestFactory", "Dup", &oFirst}, {"TestFactory", "Dup", &oSecond}});
  EXPECT_EQ(2, CSystemApi::Get().GetModuleCount());
  EXPECT_NE(nullptr, CSystemApi::Get().FindTask("Dup", "A"));
  EXPECT_EQ(nullptr, CSystemApi::Get().FindTask("Dup", "B"));
  test::StopKernel();
}

TEST_F(TaskTest, ArrangerTaskLookupNeedsFourModules) {
  EXPECT_DEATH(CKernel::GetModules()->GetArrangerModuleTask(), "m_aModules.GetCount\\(\\) >= 4");
}
