#include <chrono>
#include <cstdio>
#include <thread>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"

// The instrument's entry. On the board it takes no arguments; on the host,
// "--board-root DIR" names the folder that stands in for the board's file system.
//
// Until the engine's own modules arrive, main starts the kernel with a small demo module:
// a periodic task at level 2 that sends a beat every 500 ms to a printing task at level 4.
// The kernel counts 10 ms per level run (every 2 ms pump tick), so its 500 ms pass in 100.
namespace {

constexpr WORD kDemoMsgId = 0x8001;
constexpr DWORD kBeatMs = 500;
constexpr DWORD kRunMs = 3000;
constexpr DWORD kTickMs = 2;

class CBeatTask : public CTask {
 public:
  explicit CBeatTask(CModule* poModule) : CTask(poModule, "Beat", 2, kTaskPeriodic, kDemoMsgId) {
    const int32_t nLevelMs = CSystemApi::Get().GetLevelPeriodMs(2);
    SetPeriod(WORD(nLevelMs > 0 && kBeatMs / DWORD(nLevelMs) > 0 ? kBeatMs / DWORD(nLevelMs) : 1));
    Add(m_poOut = new COutLinkMono(this, "ToPrinter", 0, kDemoMsgId));
  }
  using CTask::Exec;
  void Exec() override { m_poOut->SendValue(1, ++m_dwBeat); }

 private:
  COutLinkMono* m_poOut;
  DWORD m_dwBeat = 0;
};

class CPrinterTask : public CTask {
 public:
  explicit CPrinterTask(CModule* poModule) : CTask(poModule, "Printer", 4, kTaskMessageOnly, kDemoMsgId) {}
  using CTask::Exec;
  int Exec(CMessage& roMsg) override {
    std::printf("[Main] beat %u at %u ms (level 2 -> level 4, buffered)\n", unsigned(roMsg.GetValue()),
                unsigned(CSystemApi::Get().GetTime()));
    return 0;
  }
};

class CDemoModule : public CModule {
 public:
  using CModule::CModule;
  void Init() override {
    AddTask(new CBeatTask(this));
    AddTask(new CPrinterTask(this));
  }
  void Prepare() override {
    const int nResult = CSystemApi::Get().ConnectByNames(GetName(), "Beat", "ToPrinter", GetName(), "Printer", 0);
    std::printf("[Main] %s: Beat -> Printer connected with result %d\n", GetName(), nResult);
  }
  void Start() override { std::printf("[Main] %s started\n", GetName()); }
};

class CDemoFactory : public CModuleFactory {
 public:
  CDemoFactory() : CModuleFactory("DemoFactory") {}
  CModule* Create(const char* pszInstanceName, const void*, int32_t) override { return new CDemoModule(pszInstanceName); }
};

void RegisterDemoFactory() { CSystemApi::Get().RegisterModuleFactory(new CDemoFactory()); }

const SUserModuleDesc kDemoModules[] = {{"DemoFactory", "Demo", nullptr}, {nullptr, nullptr, nullptr}};

}  // namespace

int main(int, char**) {
  std::printf("[Main] m52600 starting\n");
  SKernelConfig oConfig = SKernelConfig::BuiltIn();
  oConfig.m_apEntries[SKernelConfig::kUserModules] = kDemoModules;
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  roPort.StartWith(SEngineStartParams{nullptr, 0, 0}, oConfig, &RegisterDemoFactory);
  if (!roPort.IsStarted()) {
    std::printf("[Main] kernel did not start\n");
    return 1;
  }
  std::printf("[Main] kernel started with %d module(s), running %u ms of %u ms ticks\n",
              int(CSystemApi::Get().GetModuleCount()), unsigned(kRunMs), unsigned(kTickMs));
  const auto tStart = std::chrono::steady_clock::now();
  DWORD dwTicks = 0;
  for (DWORD dwMs = kTickMs; dwMs <= kRunMs; dwMs += kTickMs) {
    std::this_thread::sleep_until(tStart + std::chrono::milliseconds(dwMs));
    roPort.Tick(dwMs);
    ++dwTicks;
  }
  roPort.Stop();
  std::printf("[Main] kernel stopped after %u ticks\n", unsigned(dwTicks));
  return 0;
}
