// The translator in the built-in configuration, from raw bytes through the host port: an
// arranger stand-in records the commands it gets and sends the signals whose feedback
// bytes come out on channel 6.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/OutLinkMulti.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"
#include "Varix/Modules/ChordRec/ChordRec.h"
#include "Varix/Modules/GenManV2/GM2Module.h"
#include "support/DiagnosticCapture.h"
#include "support/HostPortKit.h"

namespace {

// Log of the arranger's commands in the order received, joined by semicolons. It is global because
// the engine creates the logging task through a factory.
std::string g_sCommands;

class CArrCommandsStandIn : public CTask {
 public:
  explicit CArrCommandsStandIn(CModule* poModule) : CTask(poModule, "RealTimeCommands", 2, kTaskMessageOnly, kMsgIdAny) {}
  using CTask::Exec;
  // Writes a message as its code followed by the data bytes in braces, as in 173 {0 2 7 0}, or by
  // the plain value when there is no data, as in 170 4.
  int Exec(CMessage& roMsg) override {
    std::string s = std::to_string(roMsg.GetCode());
    if (roMsg.HasData()) {
      s += " {";
      const BYTE* pkby = static_cast<const BYTE*>(roMsg.GetData());
      for (WORD w = 0; w < roMsg.m_wLength; ++w) s += (w ? " " : "") + std::to_string(pkby[w]);
      s += "}";
    } else {
      s += " " + std::to_string(roMsg.GetValue());
    }
    g_sCommands += (g_sCommands.empty() ? "" : "; ") + s;
    return 0;
  }
};

class CSeqHandlerStandIn : public CTask {
 public:
  explicit CSeqHandlerStandIn(CModule* poModule)
      : CTask(poModule, "SequenceHandler", 2, kTaskMessageOnly, kMsgIdAny),
        m_poSignals(new COutLinkMulti(this, "OutSignals", 0, 0x800F)),
        m_poMetro(new COutLinkMulti(this, "MetroOut", 0, 0x8011)) {
    Add(m_poSignals);
    Add(m_poMetro);
  }
  COutLinkMulti* m_poSignals;
  COutLinkMulti* m_poMetro;
};

class CArrangerStandIn : public CModule {
 public:
  CArrangerStandIn() : CModule("Arranger") {}
  void Init() override {
    AddTask(new CArrCommandsStandIn(this));
    AddTask(m_poSeq = new CSeqHandlerStandIn(this));
  }
  void Prepare() override {}
  void Start() override {}
  CSeqHandlerStandIn* m_poSeq = nullptr;
};

// Set by the factory when the engine builds the module; the tests reach the output links through
// it.
CArrangerStandIn* g_poArranger = nullptr;

class CArrangerStandInFactory : public CModuleFactory {
 public:
  CArrangerStandInFactory() : CModuleFactory("ArrangerStandInClass") {}
  CModule* Create(const char*, const void*, int32_t) override { return g_poArranger = new CArrangerStandIn(); }
};

void RegisterModules() {
  CSystemApi::Get().RegisterModuleFactory(new CArrangerStandInFactory());
  RegisterChordRecFactory();
  RegisterGenManV2Factory();
}

std::string Hex(const std::vector<int>& raiBytes) {
  std::string s;
  char sz[4];
  for (int i : raiBytes) {
    std::snprintf(sz, sizeof(sz), "%02X", i);
    s += (s.empty() ? "" : " ") + std::string(sz);
  }
  return s;
}

// The built-in configuration with the arranger made by the stand-in's factory.
const SKernelConfig& ConfigWithArrangerStandIn() {
  // Both are static because the configuration keeps a bare pointer into the vector, which is read
  // after this function returns. The vector is refilled on each call, as each test starts the
  // engine again.
  static std::vector<SUserModuleDesc> s_aoModules;
  static SKernelConfig s_oConfig = SKernelConfig::BuiltIn();
  s_aoModules.clear();
  for (const SUserModuleDesc* pko = SKernelConfig::BuiltIn().GetUserModules(); pko->m_pszFactory; ++pko) {
    s_aoModules.push_back(*pko);
    if (std::string(pko->m_pszInstance) == "Arranger") s_aoModules.back().m_pszFactory = "ArrangerStandInClass";
  }
  // The module table ends at a null factory name, the same mark the loop above stops at. The data
  // pointer is taken after this last push_back, since growth can move the storage.
  s_aoModules.push_back(SUserModuleDesc{nullptr, nullptr, nullptr});
  s_oConfig.m_apEntries[SKernelConfig::kUserModules] = s_aoModules.data();
  return s_oConfig;
}

class GM2HostPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CaptureDiagnostics();  // the stand-in has no router for its track links
    m_roPort.StartConfigured(SEngineStartParams{nullptr, 0, 0}, ConfigWithArrangerStandIn(), &RegisterModules);
    test::CapturedDiagnostics();
    ASSERT_TRUE(m_roPort.IsStarted());
    ASSERT_TRUE(g_poArranger);
    // Runs one cycle and drops its output, so that bytes sent at start-up do not mix with those of
    // a test.
    Cycles(1);
  }
  // The port is one shared instance, so it is stopped here before the next SetUp starts it again.
  void TearDown() override { m_roPort.Stop(); }
  std::vector<int> Cycles(int n) {
    std::vector<int> aiOut;
    for (int i = 0; i < n; ++i) {
      m_roPort.Tick(m_dwNow += 2);
      const std::vector<int> ai = test::DrainMidiOut();
      aiOut.insert(aiOut.end(), ai.begin(), ai.end());
    }
    return aiOut;
  }
  std::vector<int> Put(const std::vector<int>& raiBytes, int nCycles = 2) {
    for (int i : raiBytes) m_roPort.PutMidiInByte(BYTE(i));
    return Cycles(nCycles);
  }

  CKernelHostPort& m_roPort = CKernelHostPort::Instance();
  DWORD m_dwNow = 0;
};

// Rows run in order in one engine: the bank byte and the tempo bits carry over.
TEST_F(GM2HostPortTest, CommandBytesInBecomeArrangerCommands) {
  // 0xB5 is a control change and 0xC5 a program change on channel 6. Bit 0x40 of a controller 82
  // value separates paired commands: 0x44 and 0x04 both carry 4 but give 170 and 171, and 127 and
  // 63 give 160 and 162.
  struct {
    std::vector<int> aiBytes;
    const char* pszCommands;
  } const akRows[] = {
      {{0xB5, 82, 0x44, 0xB5, 82, 0x04}, "170 4; 171 4"},
      {{0xB5, 82, 127}, "160 0"},
      {{0xB5, 82, 63}, "162 0"},
      {{0xB5, 0, 2, 0xB5, 32, 9, 0xC5, 7}, "173 {0 2 7 0}"},
      {{0xB5, 82, 122, 0xB5, 82, 58}, "176 {0 1 0 0}; 176 {0 0 0 0}"},
      {{0xB5, 82, 80, 0xB5, 82, 30, 0xB0, 82, 127}, ""},  // settings, unassigned, other channel
  };
  for (const auto& rk : akRows) {
    g_sCommands.clear();
    EXPECT_TRUE(Put(rk.aiBytes).empty());
    EXPECT_EQ(g_sCommands, rk.pszCommands) << Hex(rk.aiBytes);
  }
  // Controller 83 brings the low seven bits, 40, and 17 on controller 82 adds 128. That is a tempo
  // of 168, held as 60,000,000 / 168 = 357142 microseconds a quarter note.
  Put({0xB5, 83, 40, 0xB5, 82, 17});
  CSeqApiInstance& roSeq = CSeqApiInstance::Instance();
  EXPECT_EQ(roSeq.GetTempo(roSeq.FindWheel("CommonWheel")), 357142u);
}

TEST_F(GM2HostPortTest, ArrangerSignalsGoOutAsFeedbackBytes) {
  // A MIDI data byte holds seven bits, so the 300 of kind 4 is split: 300 mod 128 = 44 is the 2C
  // on controller 0x53, and a second message follows on 0x52. Kind 9 gives no bytes.
  struct {
    WORD wLink;
    BYTE byKind;
    DWORD dwValue;
    const char* pszBytes;
  } const akRows[] = {
      {0x800F, 0, 0, "C5 00"},
      {0x800F, 2, 0, "B5 52 7F"},
      {0x800F, 3, 0, "B5 52 3F"},
      {0x800F, 4, 300, "B5 53 2C B5 52 11"},
      {0x800F, 5, 0x34, "B5 56 34"},
      {0x800F, 6, 2 + 256 * 10, "B5 54 2A"},
      {0x800F, 9, 0, ""},
      {0x8011, 0, 65 + 65536 * 1, "B5 57 41"},
      {0x8011, 0, 3, "B5 57 03"},
  };
  for (const auto& rk : akRows) {
    CSeqHandlerStandIn& roSeq = *g_poArranger->m_poSeq;
    if (rk.wLink == 0x800F) {
      roSeq.m_poSignals->SendValue(rk.byKind, rk.dwValue);
    } else {
      CSeqBase::SPosition oPos = {};
      // The low word is the measure and the high word the beat, so 65 + 65536 is measure 65, beat
      // 1.
      oPos.m_wMeasure = WORD(rk.dwValue);
      oPos.m_wBeat = WORD(rk.dwValue >> 16);
      roSeq.m_poMetro->SendData(rk.byKind, &oPos, sizeof(oPos));
    }
    EXPECT_EQ(Hex(Cycles(2)), rk.pszBytes) << std::hex << rk.wLink << " " << int(rk.byKind);
  }
}

TEST_F(GM2HostPortTest, RecognisedChordReachesArrangerAndFeedback) {
  g_sCommands.clear();
  // The loudest key is the third of four, so 90 can be neither the first nor the last velocity.
  // The command data is the chord word from its lowest byte up, ending with type 9, then velocity
  // and transposition. Ten cycles instead of two leave time for the settling window.
  const std::vector<int> aiOut = Put({0x90, 50, 70, 0x90, 53, 80, 0x90, 57, 90, 0x90, 60, 60}, 10);
  EXPECT_EQ(g_sCommands, "0 {0 2 2 9 90 0}");  // D minor seventh, highest velocity, no transposition
  // The type comes first as 09. The low digit 2 in 22 and 32 matches root and bass, both D, and
  // the 0 in 40 matches the empty tension.
  EXPECT_EQ(Hex(aiOut), "B5 55 09 B5 55 22 B5 55 32 B5 55 40");
}

}  // namespace
