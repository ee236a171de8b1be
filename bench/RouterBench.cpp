// Events through routers in a running kernel. "allocs" must stay 0: routing, remapping and
// flushing take every event from the pool and give it back.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/AllocCounter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"

namespace {

struct SSpec {
  const char* m_pszName;
  unsigned m_uOut;
  unsigned m_uIn;
};

class CRouterModule : public CModule {
 public:
  CRouterModule(const char* pszName, const SSpec& roSpec) : CModule(pszName), m_oSpec(roSpec) {}
  void Init() override { AddTask(new CRTRouter(this, 0, 0, m_oSpec.m_uOut, m_oSpec.m_uIn)); }
  void Prepare() override {}
  void Start() override {}

 private:
  SSpec m_oSpec;
};

class CRouterFactory : public CModuleFactory {
 public:
  CRouterFactory() : CModuleFactory("BenchRouter") {}
  CModule* Create(const char* pszName, const void* pvParam, int32_t) override {
    return new CRouterModule(pszName, *static_cast<const SSpec*>(pvParam));
  }
};

// Re-sends what arrives through its own router, as a module in the middle of a chain does.
class CRelay : public IChannelEventsProcessor {
 public:
  explicit CRelay(CRTRouter& roRouter) : m_roRouter(roRouter) {}
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent*) override {
    m_roRouter.PutChMsgEvents(poFirst);
    m_roRouter.Flush();
  }
  CRTRouter& m_roRouter;
};

const SSpec kSpecs[] = {{"A", 16, 0}, {"B", 1, 1}, {"C", 1, 1}, {"D", 0, 8}, {"Arr", 8, 0}, {"Out", 0, 8}};
std::vector<SUserModuleDesc> g_vModules;
SKernelConfig g_oConfig;

CRTRouterApiInstance& Api() { return CRTRouterApiInstance::Instance(); }
CRTRouter* R(const char* psz) { return Api().FindRouter(psz); }

void RegisterFactory() { CSystemApi::Get().RegisterModuleFactory(new CRouterFactory()); }

// One kernel for the whole process: A -> B -> C -> D, with A's track 0 also linked straight
// to D; Arr's eight tracks go to Out. The ends discard what they receive.
void StartOnce() {
  static bool s_bStarted = false;
  if (s_bStarted) return;
  s_bStarted = true;
  for (const SSpec& ro : kSpecs) g_vModules.push_back({"BenchRouter", ro.m_pszName, &ro});
  g_vModules.push_back({nullptr, nullptr, nullptr});
  g_oConfig = SKernelConfig::BuiltIn();
  g_oConfig.m_apEntries[SKernelConfig::kUserModules] = g_vModules.data();
  CKernelHostPort::Instance().StartWith(SEngineStartParams{nullptr, 0, 0}, g_oConfig, &RegisterFactory);
  Api().CreateOutputTracks();
  const auto Wire = [](const char* pszFrom, const char* pszTo, BYTE byFrom, BYTE byTo) {
    if (!Api().IsConnected(R(pszFrom), R(pszTo))) Api().Connect(R(pszFrom), R(pszTo), CRTRouterApi::eOutputEnabled);
    Api().Link(R(pszFrom), R(pszTo), byFrom, byTo);
  };
  Wire("A", "B", 0, 0);
  Wire("A", "D", 0, 1);
  Wire("B", "C", 0, 0);
  Wire("C", "D", 0, 0);
  for (BYTE t = 0; t < 8; ++t) Wire("Arr", "Out", t, t);
  static CRelay s_oRelayB(*R("B"));
  static CRelay s_oRelayC(*R("C"));
  R("B")->SetChannelEventsProcessor(&s_oRelayB);
  R("C")->SetChannelEventsProcessor(&s_oRelayC);
}

CLinkedEvent* NewMsg(BYTE byCode, BYTE byTrack, BYTE byData1, BYTE byData2) {
  CLinkedEvent* po = CEventPool::GetNewEvent();
  po->SetChnMsg(byCode, byTrack, byData1, byData2);
  return po;
}

// A batch of 32 note-ons and 32 note-offs put on A's track 0 and flushed: each event is
// copied into B, C and D along the chain and once more into D directly.
void BM_FourRouterChainFanOut(benchmark::State& state) {
  StartOnce();
  CRTRouter& roA = *R("A");
  constexpr int kiBatch = 64;
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    CLinkedEvent* poHead = nullptr;
    CLinkedEvent* poTail = nullptr;
    for (int i = 0; i < kiBatch; ++i) {
      CLinkedEvent* po = NewMsg(i < kiBatch / 2 ? EVSC_NOTEON : EVSC_NOTEOFF, 0, BYTE(40 + i % 32), 100);
      if (poTail) {
        poTail->SetNext(po);
      } else {
        poHead = po;
      }
      poTail = po;
    }
    roA.PutChMsgEvents(poHead);
    roA.Flush();
  }
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
  state.SetItemsProcessed(state.iterations() * kiBatch);
}
BENCHMARK(BM_FourRouterChainFanOut);

// A chord change: all notes off, the held notes re-sent, one flush, over 8 tracks of 16
// held notes each.
void BM_ChordChangeBurst8x16(benchmark::State& state) {
  StartOnce();
  CRTRouter& roArr = *R("Arr");
  for (BYTE t = 0; t < 8; ++t)
    for (BYTE k = 0; k < 16; ++k) roArr.PutChMsgEvents(NewMsg(EVSC_NOTEON, t, BYTE(48 + k), 90));
  roArr.Flush();
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    roArr.AllNotesOff();
    roArr.ResendNotesOn();
    roArr.Flush();
  }
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
  state.SetItemsProcessed(state.iterations() * 8 * 16 * 2);
}
BENCHMARK(BM_ChordChangeBurst8x16);

}  // namespace
