#pragma once
// A kernel started through the host port with a test factory ("TestFactory") whose modules
// hold recording tasks; everything they do goes to one event log.
#include <functional>
#include <string>
#include <vector>

#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/Task.h"

namespace test {

std::vector<std::string>& Log();
std::string Joined();  // the log as "a b c"

struct STaskSpec {
  const char* m_pszName;
  int32_t m_nLevel;
  int32_t m_nMode;
  WORD m_wInMsgId;
  WORD m_wPeriod;
};

class CRecTask : public CTask {
 public:
  CRecTask(CModule* poModule, const STaskSpec& roSpec);
  ~CRecTask() override;
  using CTask::Exec;
  void Exec() override;
  int Exec(CMessage& roMsg) override;

  std::function<void(CRecTask&)> m_fnOnExec;
  std::function<void(CRecTask&, CMessage&)> m_fnOnMsg;
  int m_nResult = 0;
  bool m_bLogDestruction = false;
};

class CTestModule;
struct SModuleSpec {
  std::vector<STaskSpec> m_vTasks;
  // Runs at the end of Init, when the tasks exist (out-links are added here).
  std::function<void(CTestModule&)> m_fnOnInit;
  bool m_bLogPhases = false;
};

class CTestModule : public CModule {
 public:
  CTestModule(const char* pszName, const SModuleSpec& roSpec);
  ~CTestModule() override;
  void Init() override;
  void Prepare() override;
  void Start() override;
  CRecTask* Task(const char* pszName) const;

  bool m_bLogDestruction = false;

 private:
  SModuleSpec m_oSpec;
};

class CTestFactory : public CModuleFactory {
 public:
  explicit CTestFactory(const char* pszName = "TestFactory") : CModuleFactory(pszName) {}
  ~CTestFactory() override;
  // pvParam: a const SModuleSpec*.
  CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t nIndex) override;
  bool m_bLogDestruction = false;
};

// Starts the kernel with the given user modules (rows of TestFactory modules) and the
// built-in options; extra registration runs after the test factory is registered.
void StartKernel(const std::vector<SUserModuleDesc>& rvModules, void (*pfnExtraRegistration)() = nullptr);
void StopKernel();
void Tick(int nTicks = 1);
CRecTask* FindRecTask(const char* pszModule, const char* pszTask);

}  // namespace test
