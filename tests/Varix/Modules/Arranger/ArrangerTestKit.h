#pragma once
// The arranger in the built-in configuration, started through the host port with the
// fixture styles in the resource table: Fixture Pop at (row 0, column 1), Fixture Waltz at
// (0, 2). A probe task records what the style handler signals; the UI and application
// calls are recorded too. Commands go straight to the command task's Exec, as a direct link
// delivers them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/Message.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"
#include "Varix/Kernel/ModBase/OutLink.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"
#include "Varix/Modules/Arranger/ArrangerModule.h"
#include "Varix/Modules/Arranger/RealTimeArrCmd.h"
#include "Varix/Modules/Arranger/StyleHandler.h"
#include "stylefix/DemoStyles.h"
#include "support/RecordingEngineHooks.h"

namespace arrtest {

constexpr BYTE kbyPopRow = 0, kbyPopColumn = 1, kbyWaltzColumn = 2;

struct SSignal {
  WORD m_wMsgId;
  BYTE m_byKind;
  DWORD m_dwValue;
  bool operator==(const SSignal& ro) const {
    return m_wMsgId == ro.m_wMsgId && m_byKind == ro.m_byKind && m_dwValue == ro.m_dwValue;
  }
};

// Receives "OutSignals" and "MetroOut" (values only; positions are data).
class CProbeTask : public CTask {
 public:
  explicit CProbeTask(CModule* poModule) : CTask(poModule, "Probe", 2, kTaskMessageOnly, kMsgIdAny) {}
  using CTask::Exec;
  int Exec(CMessage& roMsg) override {
    const WORD wId = roMsg.m_poLink && roMsg.m_poLink->GetOutLink() ? roMsg.m_poLink->GetOutLink()->GetMsgId() : 0;
    m_vSignals.push_back({wId, roMsg.GetCode(), roMsg.HasValue() ? roMsg.GetValue() : 0xFFFFFFFFu});
    return 0;
  }
  // The values of one signal kind on "OutSignals".
  std::vector<DWORD> Values(BYTE byKind) const {
    std::vector<DWORD> v;
    for (const SSignal& ro : m_vSignals)
      if (ro.m_wMsgId == COutLinkArrSignalRT::MSG_ID && ro.m_byKind == byKind) v.push_back(ro.m_dwValue);
    return v;
  }
  std::vector<SSignal> m_vSignals;
};

class CArrangerKit {
 public:
  // ppszOptions: the configuration's "NAME=VALUE" options (null-ended), or null for the
  // built-in configuration as it is.
  explicit CArrangerKit(const char* const* ppszOptions = nullptr) {
    m_abyPop = stylefix::MakePopStyle().Build();
    m_abyWaltz = stylefix::MakeWaltzStyle().Build();
    m_atEntries[1] = {m_abyPop.data(), DWORD(m_abyPop.size()), nullptr};
    m_atEntries[2] = {m_abyWaltz.data(), DWORD(m_abyWaltz.size()), nullptr};
    const SEngineStartParams tParams{m_atEntries, 4, 16};
    m_oConfig = SKernelConfig::BuiltIn();
    if (ppszOptions) m_oConfig.m_apEntries[SKernelConfig::kOptions] = ppszOptions;
    CKernelHostPort::Instance().StartConfigured(tParams, m_oConfig, nullptr);
    m_poModule = static_cast<CArrangerModule*>(CKernel::GetModules()->FindModule("Arranger"));
    m_poProbe = new CProbeTask(m_poModule);
    m_poModule->AddTask(m_poProbe);
    Handler().FindOutLink("OutSignals")->Connect(m_poProbe, 0);
    Handler().FindOutLink("MetroOut")->Connect(m_poProbe, 0);
  }
  // Stopped here, so each test ends with the pools back at their baselines.
  ~CArrangerKit() {
    CKernelHostPort::Instance().Stop();
  }

  CStyleHandler& Handler() { return *m_poModule->GetStyleHandler(); }
  CRealTimeArrCmd& Cmd() { return *m_poModule->GetRealTimeCommands(); }
  CStyle& Style() { return Handler().Style(); }

  int SendValue(BYTE byKind, uintptr_t uValue) {
    CMessage oMsg;
    oMsg.SetValue(byKind, 0);
    oMsg.m_uPayload = uValue;
    return Cmd().Exec(oMsg);
  }
  int SendData(BYTE byKind, void* pvData, WORD wLength) {
    CMessage oMsg;
    oMsg.SetData(byKind, pvData, wLength);
    return Cmd().Exec(oMsg);
  }
  int SendBytes(BYTE byKind, std::vector<BYTE>& rvData) { return SendData(byKind, rvData.data(), WORD(rvData.size())); }
  // Kind 173: 0 nothing, 1 now, 2 at the bar line.
  int SelectStyle(BYTE byRow, BYTE byColumn) {
    std::vector<BYTE> v{0xEE, byRow, byColumn};
    EXPECT_EQ(0, SendBytes(arrSetStyle, v));
    return v[0];
  }
  // Runs the engine pump's ticks up to (and with) the given millisecond.
  void TickTo(DWORD dwMs) {
    for (; m_dwNow < dwMs;) CKernelHostPort::Instance().Tick(++m_dwNow);
  }
  DWORD Now() const { return m_dwNow; }
  std::vector<ui_core::QueueEntry> UiOf(uint32_t uKind) const {
    std::vector<ui_core::QueueEntry> v;
    for (const auto& ro : m_oUi.m_vEntries)
      if (ro.kind == uKind) v.push_back(ro);
    return v;
  }

  test::RecordingEngineCalls m_oCalls;
  test::RecordingUiRoot m_oUi;
  CProbeTask* m_poProbe = nullptr;
  ResManAdapter::SResEntry m_atEntries[4] = {};
  SKernelConfig m_oConfig = {};

 private:
  std::vector<uint8_t> m_abyPop;
  std::vector<uint8_t> m_abyWaltz;
  CArrangerModule* m_poModule = nullptr;
  DWORD m_dwNow = 0;
};

}  // namespace arrtest
