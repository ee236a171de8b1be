#pragma once
// A running kernel with the sequencer timer, the wheel "CommonWheel" and a test module
// whose sequence handler is mounted on it and whose listener task hears "MetroOut".
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Modules/SeqTimer/TmrEngine.h"
#include "Varix/Kernel/SeqBase/SeqHandler.h"
#include "support/Seq/RecordingSeq.h"

namespace seqtest {

class CTestHandler : public CSeqHandler {
 public:
  using CSeqHandler::CSeqHandler;
  void SetMaster(BOOL bMaster) override { m_abMaster.push_back(bMaster); }
  CSeqBase* GetMasterSequence() override { return m_poMasterSeq; }
  CSeqBase* GetLinkSequence(int) override { return m_poLinkSeq; }
  void OnSyncStart() override { m_anSync.push_back(0); }
  void OnSyncContinue() override { m_anSync.push_back(1); }
  void OnSyncStop() override { m_anSync.push_back(2); }
  // The module has no router; counting the flushes is enough for the timer's tests.
  void FlushRouter() override { ++m_nFlushes; }
  int m_nFlushes = 0;
  std::vector<BOOL> m_abMaster;
  std::vector<int> m_anSync;
  CSeqBase* m_poMasterSeq = nullptr;
  CSeqBase* m_poLinkSeq = nullptr;
};

// Records what arrives on "MetroOut", stamped with the host time.
class CMetroRecorder : public CTask {
 public:
  struct SEntry {
    int m_nKind;
    DWORD m_dwTime;
    SSeqPosition m_oPosition;
  };
  explicit CMetroRecorder(CModule* poModule) : CTask(poModule, "SignalsHandler", 2, kTaskMessageOnly, kMsgIdAny) {}
  int Exec(CMessage& roMessage) override {
    SEntry oEntry{roMessage.GetCode(), CKernelHostPort::Instance().GetTime(), {}};
    if (roMessage.GetCode() == 0) oEntry.m_oPosition = *static_cast<const SSeqPosition*>(roMessage.GetData());
    m_aEntries.push_back(oEntry);
    return 0;
  }
  std::vector<SEntry> m_aEntries;
};

class CTestModule : public CModule {
 public:
  static constexpr const char* NAME = "TestModule";
  CTestModule() : CModule(NAME) {}
  void Init() override {
    CSeqApi& roApi = CSeqApiInstance::Instance();
    roApi.StartWheel(roApi.CreateWheel("CommonWheel"));
    m_poHandler = new CTestHandler(this, 1, nullptr);
    AddTask(m_poHandler);
    m_poRecorder = new CMetroRecorder(this);
    AddTask(m_poRecorder);
    m_poHandler->Mount("CommonWheel");
    CSysApiInstance::Instance().Connect(&m_poHandler->GetMetroOut(), m_poRecorder, 0);
  }
  void Prepare() override {}
  void Start() override {}

  CTestHandler* m_poHandler = nullptr;
  CMetroRecorder* m_poRecorder = nullptr;
};

inline CTestModule*& TestModule() {
  static CTestModule* s_poModule = nullptr;
  return s_poModule;
}

// Starts the kernel once in this process (each test case runs in its own process).
inline CTestModule& StartSeqKernel() {
  static const SKernelConfig s_oConfig{};
  CKernelHostPort::Instance().StartWith(SEngineStartParams{}, s_oConfig, [] {
    MMainSeqTimer();
    TestModule() = new CTestModule();
    CSysApiInstance::Instance().AddModule(TestModule());
  });
  return *TestModule();
}

inline CTimerEngine& Engine() { return *static_cast<CTimerEngine*>(CSeqApiInstance::Instance().GetEngine()); }

}  // namespace seqtest
