// The kernel's real-time costs: an idle tick, the three kinds of sends, and the heap
// allocations of a steady kernel (which must be none).
#include <benchmark/benchmark.h>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "support/AllocCounter.h"

namespace {

constexpr WORD kId = 0x8001;

class CSinkTask : public CTask {
 public:
  CSinkTask(CModule* po, const char* psz, int32_t nLevel) : CTask(po, psz, nLevel, kTaskMessageOnly, kId) {}
  using CTask::Exec;
  int Exec(CMessage& roMsg) override {
    m_dwSum += roMsg.HasData() ? roMsg.m_wLength : roMsg.GetValue();
    return 0;
  }
  DWORD m_dwSum = 0;
};

// Level 2 source with one out-link to each sink; when traffic is on, its periodic body
// sends one direct, one immediate, one buffered value and one buffered data message.
class CSourceTask : public CTask {
 public:
  explicit CSourceTask(CModule* po) : CTask(po, "Src", 2, kTaskPeriodic, kId) {
    Add(m_poDirect = new COutLinkMono(this, "Direct", 0, kId));
    Add(m_poImmediate = new COutLinkMono(this, "Immediate", 0, kId));
    Add(m_poBuffered = new COutLinkMono(this, "Buffered", 0, kId));
  }
  using CTask::Exec;
  void Exec() override {
    if (!m_bTraffic) return;
    static const BYTE s_abyData[24] = {};
    m_poDirect->SendValue(1, 1);
    m_poImmediate->SendValue(1, 1);
    m_poBuffered->SendValue(1, 1);
    m_poBuffered->SendData(2, s_abyData, sizeof(s_abyData));
  }
  COutLinkMono* m_poDirect;
  COutLinkMono* m_poImmediate;
  COutLinkMono* m_poBuffered;
  bool m_bTraffic = false;
};

class CBenchModule : public CModule {
 public:
  using CModule::CModule;
  void Init() override {
    AddTask(m_poSource = new CSourceTask(this));
    AddTask(new CSinkTask(this, "Same", 2));
    AddTask(new CSinkTask(this, "Urgent", 1));
    AddTask(new CSinkTask(this, "Lazy", 4));
  }
  void Prepare() override {
    CSystemApi& roSys = CSystemApi::Get();
    roSys.ConnectByNames("Bench", "Src", "Direct", "Bench", "Same", 0);
    roSys.ConnectByNames("Bench", "Src", "Immediate", "Bench", "Urgent", 0);
    roSys.ConnectByNames("Bench", "Src", "Buffered", "Bench", "Lazy", 0);
  }
  void Start() override {}
  CSourceTask* m_poSource = nullptr;
};

class CBenchFactory : public CModuleFactory {
 public:
  CBenchFactory() : CModuleFactory("BenchFactory") {}
  CModule* Create(const char* psz, const void*, int32_t) override { return new CBenchModule(psz); }
};

const SUserModuleDesc kModules[] = {{"BenchFactory", "Bench", nullptr}, {nullptr, nullptr, nullptr}};

// The kernel is started once per process and stopped at exit.
CSourceTask& Source() {
  static CSourceTask* s_poSource = [] {
    static SKernelConfig s_oConfig = SKernelConfig::BuiltIn();
    s_oConfig.m_apEntries[SKernelConfig::kUserModules] = kModules;
    CKernelHostPort::Instance().StartWith(SEngineStartParams{nullptr, 0, 0}, s_oConfig, [] {
      CSystemApi::Get().RegisterModuleFactory(new CBenchFactory());
    });
    return static_cast<CBenchModule*>(CSystemApi::Get().FindModule("Bench"))->m_poSource;
  }();
  return *s_poSource;
}

DWORD g_dwNow = 0;
void Tick() { CKernelHostPort::Instance().Tick(g_dwNow += 2); }

void BM_IdleTick(benchmark::State& roState) {
  Source().m_bTraffic = false;
  for (auto _ : roState) Tick();
}
BENCHMARK(BM_IdleTick);

void BM_DirectSend(benchmark::State& roState) {
  COutLinkMono* po = Source().m_poDirect;
  for (auto _ : roState) benchmark::DoNotOptimize(po->SendValue(1, 1));
}
BENCHMARK(BM_DirectSend);

void BM_ImmediateSend(benchmark::State& roState) {
  COutLinkMono* po = Source().m_poImmediate;
  for (auto _ : roState) benchmark::DoNotOptimize(po->SendValue(1, 1));
}
BENCHMARK(BM_ImmediateSend);

// 64 buffered sends, then the tick that dispatches them; the figure is per message.
void BM_BufferedSendAndDispatch(benchmark::State& roState) {
  Source().m_bTraffic = false;
  COutLinkMono* po = Source().m_poBuffered;
  for (auto _ : roState) {
    for (int i = 0; i < 64; ++i) po->SendValue(1, 1);
    Tick();
  }
  roState.SetItemsProcessed(roState.iterations() * 64);
}
BENCHMARK(BM_BufferedSendAndDispatch);

// 10,000 ticks with all kinds of traffic after one warm-up tick: no heap allocation.
void BM_SteadyTicksHeapAllocations(benchmark::State& roState) {
  CSourceTask& roSource = Source();
  roSource.m_bTraffic = true;
  Tick();
  std::size_t nAllocations = 0;
  for (auto _ : roState) {
    const std::size_t nBefore = test::HeapAllocations();
    for (int i = 0; i < 10000; ++i) Tick();
    nAllocations += test::HeapAllocations() - nBefore;
  }
  roSource.m_bTraffic = false;
  roState.counters["allocations"] = double(nAllocations);
  if (nAllocations != 0) roState.SkipWithError("a steady kernel tick allocated");
}
BENCHMARK(BM_SteadyTicksHeapAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
