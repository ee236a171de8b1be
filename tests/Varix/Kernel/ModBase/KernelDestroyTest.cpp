/*
 * Checks the order in which a kernel shutdown reaches the objects it holds. Recorders append words
 * to the shared log from callbacks and destructors, RegisterMore hands some of them over during
 * start, and the single test compares the joined log with one expected string. Destructor logging
 * for modules and tasks is switched on after the start, because they do not exist before it.
 */
#include <gtest/gtest.h>

#include "Varix/Interfaces/TMI/Driver.h"
#include "Varix/Kernel/ModBase/ApiBase.h"
#include "Varix/Kernel/ModBase/ConfigManager.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/KernelHarness.h"

using test::Joined;
using test::Log;

namespace {

class CRecGlobal : public CApiBase {
 public:
  explicit CRecGlobal(const char* pszName) : m_pszName(pszName) {}
  int OnKernelCreate(int) override { return Note("create"); }
  int OnKernelCreated(int) override { return Note("created"); }
  int OnKernelDestroy(int) override { return Note("destroy"); }
  int OnKernelDestroyed(int) override { return Note("destroyed"); }
  int OnApiExit(int) override { return Note("apiexit"); }

 private:
  int Note(const char* pszWhat) {
    Log().push_back(std::string(m_pszName) + "." + pszWhat);
    return 0;
  }
  const char* m_pszName;
};

// Global objects are registered at static construction, in this order.
CRecGlobal s_oG1("G1");
CRecGlobal s_oG2("G2");

class CRecDriver : public IDriver {
 public:
  explicit CRecDriver(const char* psz) : IDriver(psz) {}
  ~CRecDriver() override { Log().push_back(std::string("~") + GetName()); }
};

class CRecDelegate : public CConfigManager::IConfigDelegate {
 public:
  ~CRecDelegate() override { Log().push_back("~delegate"); }
};

// Passed to StartKernel as a callback, so that SecondFactory is registered when module M2 asks for
// it by name. What is made with new here is not deleted here: the ~ entries in the expected log
// show it dying during StopKernel. G1 and G2 are statics, lent by address.
void RegisterMore() {
  CSystemApi& roSys = CSystemApi::Get();
  test::CTestFactory* poSecond = new test::CTestFactory("SecondFactory");
  poSecond->m_bLogDestruction = true;
  roSys.RegisterModuleFactory(poSecond);
  roSys.RegisterDriver(new CRecDriver("D1"));
  roSys.RegisterDriver(new CRecDriver("D2"));
  roSys.RegisterApi("G1Api", &s_oG1);
  roSys.RegisterApi("G2Api", &s_oG2);
  CKernel::GetConfigManager()->AddUserDelegate(new CRecDelegate());
}

}  // namespace

TEST(KernelDestroyTest, TeardownFollowsTheKernelOrder) {
  test::SModuleSpec oSpec;
  oSpec.m_vTasks = {{"T1", 2, kTaskPeriodic, 0x8001, 1}, {"T2", 2, kTaskMessageOnly, 0x8001, 1}};
  test::StartKernel({{"TestFactory", "M1", &oSpec}, {"SecondFactory", "M2", &oSpec}}, &RegisterMore);
  EXPECT_EQ("G1.create G2.create G1.created G2.created", Joined());
  for (const char* pszModule : {"M1", "M2"}) {
    static_cast<test::CTestModule*>(CSystemApi::Get().FindModule(pszModule))->m_bLogDestruction = true;
    for (const char* pszTask : {"T1", "T2"}) test::FindRecTask(pszModule, pszTask)->m_bLogDestruction = true;
  }
  Log().clear();
  test::StopKernel();
  // Global objects hear destroy and destroyed in registration order, while modules, tasks, API
  // exits and drivers go in reverse. A module's own entry precedes those of its tasks, as in ~M2
  // ~T2 ~T1.
  EXPECT_EQ(
      "G1.destroy G2.destroy ~delegate ~SecondFactory "
      "~M2 ~T2 ~T1 ~M1 ~T2 ~T1 "
      "G2.apiexit G1.apiexit ~D2 ~D1 G1.destroyed G2.destroyed",
      Joined());
  EXPECT_EQ(nullptr, CGlobalObjectBase::GetRegistry());
  EXPECT_EQ(nullptr, CKernel::GetLevels());
  EXPECT_EQ(0, CSystemApi::Get().GetDriverCount());
}
