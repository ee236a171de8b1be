/*
 * Builds a kernel out of modules that own one router each and puts a recorder behind every router.
 * Start passes each description through the factory to its module, then attaches recorders and
 * links the routers; a list that arrives is noted by CRecorder and then relayed or freed. TearDown
 * undoes this in reverse, with the event pool checked first.
 */
#include "support/RouterTestKit.h"

#include <cstring>

#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/KernelHarness.h"

namespace routertest {

namespace {
class CRouterModule : public CModule {
 public:
  CRouterModule(const char* pszName, const SRouterSpec& roSpec) : CModule(pszName), m_oSpec(roSpec) {}
  void Init() override {
    AddTask(new CRTRouter(this, 0, m_oSpec.m_iSysExMode, m_oSpec.m_uNumOut, m_oSpec.m_uNumIn));
  }
  void Prepare() override {}
  void Start() override {}

 private:
  SRouterSpec m_oSpec;
};

class CRouterFactory : public CModuleFactory {
 public:
  CRouterFactory() : CModuleFactory("RouterTestFactory") {}
  CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t) override {
    // The parameter is the description's address that Start put in the module list; the module
    // keeps its own copy.
    return new CRouterModule(pszInstanceName, *static_cast<const SRouterSpec*>(pvParam));
  }
};

void RegisterRouterFactory() {
  MMainRTRouter();
  CSystemApi::Get().RegisterModuleFactory(new CRouterFactory());
}
}  // namespace

std::vector<std::string>& Receipts() {
  static std::vector<std::string> s_v;
  return s_v;
}

// Takes over the list: it goes back into the router or is freed, never both. It is read first,
// since afterwards its events no longer belong to the recorder. The receipt is also written before
// relaying, so it stands ahead of those the flush causes, as in "A:3" for three events.
void CRecorder::ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent*) {
  m_vBatches.push_back(tracktest::Read(poFirst));
  m_vSourceIdx.push_back(m_roRouter.GetSourceRouterIdx());
  Receipts().push_back(std::string(m_roRouter.GetOwnerModuleName()) + ":" +
                       std::to_string(m_vBatches.back().size()));
  if (m_bRelay) {
    m_roRouter.PutChMsgEvents(poFirst);
    m_roRouter.Flush();
  } else {
    CLinkedEvent::FreeListChMsg(poFirst);
  }
}

Msgs CRecorder::All() const {
  Msgs v;
  for (const Msgs& ro : m_vBatches) v.insert(v.end(), ro.begin(), ro.end());
  return v;
}

// The first event becomes the head and later ones are hung on the tail, which keeps the order of
// the input.
CLinkedEvent* MakeList(const Msgs& rvMsgs) {
  CLinkedEvent* poHead = nullptr;
  CLinkedEvent* poTail = nullptr;
  for (const SMsg& ro : rvMsgs) {
    CLinkedEvent* po = tracktest::NewMsg(ro);
    if (poTail) {
      poTail->SetNext(po);
    } else {
      poHead = po;
    }
    poTail = po;
  }
  return poHead;
}

void RouterTest::Start(const std::vector<SRouterSpec>& rvSpecs, const std::vector<SLinkRow>& rvRows) {
  m_vSpecs = rvSpecs;
  std::vector<SUserModuleDesc> vModules;
  // Takes addresses inside m_vSpecs, not the caller's vector, so m_vSpecs must not be resized
  // while the kernel may still use them.
  for (const SRouterSpec& ro : m_vSpecs) vModules.push_back({"RouterTestFactory", ro.m_pszName, &ro});
  test::StartKernel(vModules, &RegisterRouterFactory);
  m_bStarted = true;
  Api().CreateOutputTracks();
  for (const SRouterSpec& ro : m_vSpecs) {
    CRTRouter* po = R(ro.m_pszName);
    m_vRecorders.push_back(new CRecorder(*po));
    po->SetChannelEventsProcessor(m_vRecorders.back());
  }
  Wire(rvRows);
}

void RouterTest::Wire(const std::vector<SLinkRow>& rvRows) {
  for (const SLinkRow& ro : rvRows) {
    CRTRouter* poSender = Api().FindRouter(ro.m_pszSender);
    CRTRouter* poReceiver = Api().FindRouter(ro.m_pszReceiver);
    // Rows that name a router not started here are skipped, so a longer table can be used with
    // only some of its routers.
    if (!poSender || !poReceiver) continue;
    Api().Connect(poSender, poReceiver,
                  ro.m_bEnabled ? CRTRouterApi::eOutputEnabled : CRTRouterApi::eOutputDisabled);
    // The pairs are linked for disabled rows too; only the connection's state differs.
    for (const auto& roPair : ro.m_vPairs) Api().Link(poSender, poReceiver, roPair.first, roPair.second);
  }
}

CRecorder& RouterTest::Rec(const char* pszName) {
  for (CRecorder* po : m_vRecorders)
    if (std::strcmp(po->m_roRouter.GetOwnerModuleName(), pszName) == 0) return *po;
  ADD_FAILURE() << "no router " << pszName;
  // The failure is recorded, but a reference must still be returned, so the first recorder serves.
  // This needs at least one router started.
  return *m_vRecorders.front();
}

void RouterTest::ClearRecords() {
  for (CRecorder* po : m_vRecorders) po->Clear();
  Receipts().clear();
}

void RouterTest::TearDown() {
  // Nothing may stay pending or leak: the pool count is checked while the routers live.
  tracktest::PoolBalancedTest::TearDown();
  if (!m_bStarted) return;
  // Routers hold plain pointers to the recorders, so these are taken out before the recorders are
  // deleted and while the kernel still runs.
  for (const SRouterSpec& ro : m_vSpecs)
    if (CRTRouter* po = R(ro.m_pszName)) po->SetChannelEventsProcessor(nullptr);
  for (CRecorder* po : m_vRecorders) delete po;
  m_vRecorders.clear();
  test::StopKernel();
}

}  // namespace routertest
