/*
 * Runs a kernel on modules described by test tables and records what they do as texts in one
 * shared log. StartKernel keeps the tables in file statics and hands the kernel a callback that
 * registers the test factory. The factory turns each SModuleSpec into a CTestModule, whose Init
 * creates the recording tasks. Tick then drives the kernel with a clock of the harness's own.
 */
#include "support/KernelHarness.h"

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/SystemApi.h"

namespace test {

namespace {
// Static because g_oConfig holds a bare pointer to these rows, which has to outlive StartKernel.
std::vector<SUserModuleDesc> g_vModules;
SKernelConfig g_oConfig;
void (*g_pfnExtra)() = nullptr;
DWORD g_dwNow = 0;

void RegisterTestFactory() {
  CSystemApi::Get().RegisterModuleFactory(new CTestFactory());
  if (g_pfnExtra) g_pfnExtra();
}
}  // namespace

std::vector<std::string>& Log() {
  static std::vector<std::string> s_vLog;
  return s_vLog;
}

std::string Joined() {
  std::string s;
  for (const std::string& r : Log()) s += (s.empty() ? "" : " ") + r;
  return s;
}

CRecTask::CRecTask(CModule* poModule, const STaskSpec& roSpec)
    : CTask(poModule, roSpec.m_pszName, roSpec.m_nLevel, roSpec.m_nMode, roSpec.m_wInMsgId) {
  SetPeriod(roSpec.m_wPeriod);
}

CRecTask::~CRecTask() {
  if (m_bLogDestruction) Log().push_back(std::string("~") + GetName());
}

void CRecTask::Exec() {
  Log().push_back(std::string(GetName()) + ".exec");
  if (m_fnOnExec) m_fnOnExec(*this);
}

int CRecTask::Exec(CMessage& roMsg) {
  // Code 5 with value 12 sent to a task "A" is logged as "A<-5:12"; a message with data shows its
  // bytes in place of the value.
  std::string s = std::string(GetName()) + "<-" + std::to_string(roMsg.GetCode()) + ":";
  if (roMsg.HasData())
    s += std::string(static_cast<const char*>(roMsg.GetData()), roMsg.m_wLength);
  else
    s += std::to_string(roMsg.GetValue());
  Log().push_back(s);
  // The hook runs before m_nResult is read, so it can still choose the answer to this message.
  if (m_fnOnMsg) m_fnOnMsg(*this, roMsg);
  return m_nResult;
}

CTestModule::CTestModule(const char* pszName, const SModuleSpec& roSpec) : CModule(pszName), m_oSpec(roSpec) {}

CTestModule::~CTestModule() {
  if (m_bLogDestruction) Log().push_back(std::string("~") + GetName());
}

void CTestModule::Init() {
  // Tasks come first, so that m_fnOnInit can find them.
  for (const STaskSpec& ro : m_oSpec.m_vTasks) AddTask(new CRecTask(this, ro));
  if (m_oSpec.m_bLogPhases) Log().push_back(std::string(GetName()) + ".Init");
  if (m_oSpec.m_fnOnInit) m_oSpec.m_fnOnInit(*this);
}

void CTestModule::Prepare() {
  if (m_oSpec.m_bLogPhases) Log().push_back(std::string(GetName()) + ".Prepare");
}

void CTestModule::Start() {
  if (m_oSpec.m_bLogPhases) Log().push_back(std::string(GetName()) + ".Start");
}

// The cast is unchecked; it holds because Init adds nothing but CRecTask objects, and a hook that
// adds another kind must not look it up here.
CRecTask* CTestModule::Task(const char* pszName) const { return static_cast<CRecTask*>(FindTask(pszName)); }

CTestFactory::~CTestFactory() {
  if (m_bLogDestruction) Log().push_back(std::string("~") + GetName());
}

CModule* CTestFactory::Create(const char* pszInstanceName, const void* pvParam, int32_t) {
  if (!pvParam) return nullptr;
  return new CTestModule(pszInstanceName, *static_cast<const SModuleSpec*>(pvParam));
}

void StartKernel(const std::vector<SUserModuleDesc>& rvModules, void (*pfnExtraRegistration)()) {
  g_vModules = rvModules;
  // The null row ends the table. It is added before data() is taken, as growing the vector may
  // move the rows.
  g_vModules.push_back(SUserModuleDesc{nullptr, nullptr, nullptr});
  g_oConfig = SKernelConfig::BuiltIn();
  g_oConfig.m_apEntries[SKernelConfig::kUserModules] = g_vModules.data();
  g_pfnExtra = pfnExtraRegistration;
  g_dwNow = 0;
  CKernelHostPort::Instance().StartWith(SEngineStartParams{nullptr, 0, 0}, g_oConfig, &RegisterTestFactory);
}

void StopKernel() { CKernelHostPort::Instance().Stop(); }

void Tick(int nTicks) {
  // The clock moves on by 2 before each call, so the first tick after a start passes 2.
  for (int i = 0; i < nTicks; ++i) CKernelHostPort::Instance().Tick(g_dwNow += 2);
}

CRecTask* FindRecTask(const char* pszModule, const char* pszTask) {
  return static_cast<CRecTask*>(CSystemApi::Get().FindTask(pszModule, pszTask));
}

}  // namespace test
