/*
 * Drives a whole kernel through the test harness and checks scheduling, start phases, timers and
 * the start and stop rules. Most tests describe modules in a SModuleSpec, start the kernel, clear
 * the log, tick, and compare the joined log with an expected string. The fixture stops the kernel
 * after each of its tests, while the lifecycle tests handle that themselves. A stopped kernel
 * cannot be started again in the same process, so tests that start one need separate processes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Varix/Interfaces/TMI/Driver.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/ConfigManager.h"
#include "Varix/Kernel/ModBase/GlobalObjectBase.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/DiagnosticCapture.h"
#include "support/KernelHarness.h"

using test::Joined;
using test::Log;
using test::SModuleSpec;

namespace {

constexpr WORD kId = 0x8001;

// Describes a module whose task Src, on level 2, sends 1:10, 2:20 and 3:30 over three links on
// each run. The > and < entries bracket each send, so a sink entry between them proves that the
// receiver ran inside the call.
SModuleSpec SourceSpec() {
  SModuleSpec o;
  o.m_vTasks = {{"Src", 2, kTaskPeriodic, kId, 1}};
  o.m_fnOnInit = [](test::CTestModule& ro) {
    test::CRecTask* poSrc = ro.Task("Src");
    for (const char* psz : {"ToUrgent", "ToSame", "ToLazy"}) poSrc->Add(new COutLinkMono(poSrc, psz, 0, kId));
    poSrc->m_fnOnExec = [](test::CRecTask& roTask) {
      const char* apszLinks[] = {"ToUrgent", "ToSame", "ToLazy"};
      for (DWORD i = 0; i < 3; ++i) {
        Log().push_back(std::string(">") + apszLinks[i]);
        static_cast<COutLinkMono*>(roTask.FindOutLink(apszLinks[i]))->SendValue(BYTE(i + 1), 10 * (i + 1));
        Log().push_back(std::string("<") + apszLinks[i]);
      }
    };
  };
  return o;
}

// One message-only task, which runs only when a message arrives; its level relative to Src decides
// the delivery kind.
SModuleSpec SinkSpec(const char* pszTask, int32_t nLevel) {
  SModuleSpec o;
  o.m_vTasks = {{pszTask, nLevel, kTaskMessageOnly, kId, 1}};
  return o;
}

class KernelTest : public ::testing::Test {
 protected:
  void TearDown() override { test::StopKernel(); }
};

}  // namespace

// One tick: the immediate send runs inside the send, the direct one too (same level), the
// buffered one later in the same tick when its less urgent level runs.
TEST_F(KernelTest, OneTickDeliversImmediateDirectAndBufferedInTheirOrder) {
  const SModuleSpec oSrc = SourceSpec(), oUrgent = SinkSpec("Urgent", 1), oSame = SinkSpec("Same", 2),
                    oLazy = SinkSpec("Lazy", 4);
  test::StartKernel({{"TestFactory", "Source", &oSrc},
                     {"TestFactory", "U", &oUrgent},
                     {"TestFactory", "S", &oSame},
                     {"TestFactory", "L", &oLazy}});
  CSystemApi& roSys = CSystemApi::Get();
  EXPECT_EQ(CON_IMMEDIATE, roSys.ConnectByNames("Source", "Src", "ToUrgent", "U", "Urgent", 0));
  EXPECT_EQ(CON_DIRECT, roSys.ConnectByNames("Source", "Src", "ToSame", "S", "Same", 0));
  EXPECT_EQ(CON_BUFFERED, roSys.ConnectByNames("Source", "Src", "ToLazy", "L", "Lazy", 0));
  Log().clear();
  test::Tick();
  // Lazy<-3:30 stands after <ToLazy, so that send had already returned when its receiver ran.
  EXPECT_EQ("Src.exec >ToUrgent Urgent<-1:10 <ToUrgent >ToSame Same<-2:20 <ToSame >ToLazy <ToLazy Lazy<-3:30",
            Joined());
}

TEST_F(KernelTest, PeriodicTasksFireAtTheirPeriodsMostUrgentLevelFirst) {
  SModuleSpec oSpec;
  // The tasks are listed out of level order on purpose: within a tick the level decides, not the
  // position in the list. On tick 6 all three periods divide evenly, so P3 (level 0), P1 (level 3)
  // and P2 (level 5) run in that order.
  oSpec.m_vTasks = {{"P1", 3, kTaskPeriodic, kId, 1}, {"P3", 0, kTaskPeriodic, kId, 3}, {"P2", 5, kTaskPeriodic, kId, 2}};
  test::StartKernel({{"TestFactory", "M", &oSpec}});
  Log().clear();
  for (int i = 1; i <= 6; ++i) {
    Log().push_back("t" + std::to_string(i));
    test::Tick();
  }
  EXPECT_EQ("t1 P1.exec t2 P1.exec P2.exec t3 P3.exec P1.exec t4 P1.exec P2.exec t5 P1.exec "
            "t6 P3.exec P1.exec P2.exec",
            Joined());
}

TEST_F(KernelTest, EnableLevelMasksTheLevelAndEveryLessUrgentOne) {
  SModuleSpec oSpec;
  oSpec.m_vTasks = {{"L1", 1, kTaskPeriodic, kId, 1}, {"L2", 2, kTaskPeriodic, kId, 1}, {"L3", 3, kTaskPeriodic, kId, 1}};
  test::StartKernel({{"TestFactory", "M", &oSpec}});
  CSystemApi& roSys = CSystemApi::Get();
  // The return value is the state before the call: 1 when level 2 is switched off, 0 when it is
  // switched on again. With the mask set at 2, only L1 still runs.
  EXPECT_EQ(1, roSys.EnableLevel(2, 0));
  Log().clear();
  test::Tick();
  EXPECT_EQ("L1.exec", Joined());
  EXPECT_EQ(0, roSys.EnableLevel(2, 1));
  Log().clear();
  test::Tick();
  EXPECT_EQ("L1.exec L2.exec L3.exec", Joined());
  // Levels run from 0 to 7, so 9 does not exist and the answer is 0.
  EXPECT_EQ(0, roSys.EnableLevel(9, 0));
}

TEST_F(KernelTest, LevelsExistBeforeAnyModuleIsInitialised) {
  SModuleSpec oSpec;
  // Asking from inside the init callback proves the order, since a check after StartKernel would
  // pass even if the levels had been made last.
  oSpec.m_fnOnInit = [](test::CTestModule&) {
    for (int32_t n = 0; n < 8; ++n) Log().push_back(CSystemApi::Get().GetLevelManager(n) ? "y" : "n");
  };
  test::StartKernel({{"TestFactory", "M", &oSpec}});
  EXPECT_EQ("y y y y y y y y", Joined());
  EXPECT_EQ(nullptr, CSystemApi::Get().GetLevelManager(8));
}

TEST_F(KernelTest, ModulePhasesRunInRegistrationOrderAndTasksStayHeldUntilRelease) {
  SModuleSpec oSpec;
  oSpec.m_bLogPhases = true;
  oSpec.m_vTasks = {{"T", 2, kTaskPeriodic, kId, 1}};
  oSpec.m_fnOnInit = [](test::CTestModule& ro) {
    Log().push_back((ro.Task("T")->GetFlags() & CTask::kFlagHeld) ? "held" : "free");
  };
  // No factory is called Missing, so X yields no module and leaves no log entry, yet B is still
  // brought up. Both modules finish one phase before either enters the next.
  test::StartKernel({{"TestFactory", "A", &oSpec}, {"Missing", "X", nullptr}, {"TestFactory", "B", &oSpec}});
  EXPECT_EQ("A.Init held B.Init held A.Prepare B.Prepare A.Start B.Start", Joined());
  EXPECT_EQ(0, test::FindRecTask("A", "T")->GetFlags() & CTask::kFlagHeld);
}

// Timer objects: due once host time minus start reaches the period, then on every tick.
TEST_F(KernelTest, TimersFireFromTheirPeriodOnAndNullEntriesAreReused) {
  test::StartKernel({});
  static int s_nFired;
  s_nFired = 0;
  // Captures nothing, so it converts to a plain function pointer; the counter to raise arrives
  // through the void pointer instead.
  auto pfnCount = [](void* pv) { ++*static_cast<int*>(pv); };
  CTimerObject* poTimer = CSystemApi::Get().AddTimer(4, pfnCount, &s_nFired, 1);
  CSystemApi::Get().AddTimer(0, pfnCount, &s_nFired, 0);  // inactive: never fires
  test::Tick();                                          // 2 ms elapsed
  EXPECT_EQ(0, s_nFired);
  // The period of 4 ms is reached on the first of these ticks. From then on each tick fires, not
  // each further 4 ms, which gives 3 calls and not 2.
  test::Tick(3);  // 4, 6, 8 ms
  EXPECT_EQ(3, s_nFired);
  int nOther = 0;
  // The address of a local int stands for a timer that was not registered, and the call must
  // report FALSE.
  EXPECT_EQ(FALSE, CSystemApi::Get().RemoveTimer(reinterpret_cast<CTimerObject*>(&nOther)));
  EXPECT_EQ(TRUE, CSystemApi::Get().RemoveTimer(poTimer));
  // The removed timer left a null in slot 0, and the new one must take that slot. A period of 0 is
  // due on the very next tick.
  CTimerObject* poNew = CSystemApi::Get().AddTimer(0, pfnCount, &nOther, 1);
  EXPECT_EQ(poNew, CKernel::GetCurrent()->GetTimers()[0]);
  test::Tick();
  EXPECT_EQ(3, s_nFired);
  EXPECT_EQ(1, nOther);
}

TEST_F(KernelTest, RunWhileDisabledIsMissedAndNotMadeUp) {
  SModuleSpec oSpec;
  oSpec.m_vTasks = {{"T", 2, kTaskPeriodic, kId, 1}};
  test::StartKernel({{"TestFactory", "M", &oSpec}});
  // While the levels are off, a tick only leaves a mark that a run was missed. Switching them on
  // clears the mark without running T, so the log stays empty.
  CSystemApi::Get().SetLevelsEnabled(0);
  Log().clear();
  test::Tick();
  EXPECT_TRUE(CKernel::GetLevels()->HasMissedRun());
  CSystemApi::Get().SetLevelsEnabled(1);
  EXPECT_FALSE(CKernel::GetLevels()->HasMissedRun());
  EXPECT_EQ("", Joined());
}

namespace {
// Reports the kernel's teardown on stderr, which survives into the death-test parent.
class CTeardownWitness : public CGlobalObjectBase {
 public:
  int OnKernelDestroyed(int) override {
    std::fprintf(stderr, "teardown ran\n");
    return 0;
  }
};
CTeardownWitness s_oWitness;
}  // namespace

// A kernel still running at exit is torn down before any kernel static is destroyed.
TEST(KernelLifecycleTest, KernelStillStartedAtExitIsTornDown) {
  // The statement runs in a child process that exits without calling StopKernel. The text on
  // stderr can therefore only come from a teardown triggered by the exit itself.
  EXPECT_EXIT(
      {
        test::StartKernel({});
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "teardown ran");
}

TEST(KernelLifecycleTest, SecondStartAfterStopIsRefused) {
  test::StartKernel({});
  test::StopKernel();
  test::CaptureDiagnostics();
  test::StartKernel({});
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_FALSE(CKernelHostPort::Instance().IsStarted());
  EXPECT_NE(std::string::npos, sOut.find("CKernelHostPort::Start - Error")) << sOut;
  // A kernel built by hand, past the host port, is refused as well, so the rule holds in
  // KernelCreate and not just in the port.
  CKernel oKernel;
  test::CaptureDiagnostics();
  EXPECT_EQ(FALSE, KernelCreate(oKernel));
  EXPECT_NE(std::string::npos, test::CapturedDiagnostics().find("KernelCreate - Error"));
}

TEST(KernelLifecycleTest, HostPortIgnoresTickBeforeStartAndSecondStart) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  // Without a kernel the tick is dropped, and its 50 does not count towards the time.
  roPort.Tick(50);
  EXPECT_EQ(0u, roPort.GetTime());
  test::StartKernel({});
  CKernel* poFirst = roPort.GetKernel();
  // Starting while a kernel runs must keep the first one, which the pointer comparison below
  // confirms.
  test::StartKernel({});
  EXPECT_EQ(poFirst, roPort.GetKernel());
  test::StopKernel();
  roPort.Stop();  // stopping twice does nothing
  EXPECT_FALSE(roPort.IsStarted());
}
