#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Modules/MidiIn/MidiIn.h"
#include "Varix/Modules/MidiOut/MidiOut.h"
#include "support/AllocCounter.h"
#include "support/DiagnosticCapture.h"
#include "support/HostPortKit.h"
#include "support/KernelHarness.h"

// SysEx from MIDI in: assembled in parts of at most 512 bytes and delivered through the
// router's "OutToSysExDeliverer", here connected to MIDI out (or to a probe that records
// each part), with bytes put and drained through the host port.
namespace {
typedef std::vector<int> Bytes;

const char kMidiInParam[3][32] = {"MIDIBufferRXDriver", "MIDIBufferTXDriver", ""};
// A second MIDI in finds the receive driver taken; its router is a second SysEx sender.
const char kSecondInParam[3][32] = {"", "", ""};
const char kMidiOutParam[4][32] = {"MIDIBufferTXDriver", "", "", ""};
const BYTE kPairs[1][2] = {{0, 0}};
const SRouterTrackLink kLinks[] = {{"MidiIn", "MidiOut", 1, kPairs, 1}, {nullptr, nullptr, 0, nullptr, 0}};

// Records every SysEx part delivered to it, with its sender.
struct SPart {
  CRTRouter* m_poSender;
  Bytes m_vData;
};
class CProbe final : public ISysExDeliverer {
 public:
  const void* DeliverSysEx(CRTRouter* poSender, int, const CEvent* pkoEvent) override {
    const BYTE* pby = pkoEvent->GetSysExData();
    m_vParts.push_back({poSender, Bytes(pby, pby + pkoEvent->GetSysExLength())});
    return nullptr;
  }
  void ReleaseSysEx(const void*) override {}
  std::vector<SPart> m_vParts;
};
CProbe g_oProbe;
const test::SModuleSpec kProbeSpec = {
    {{"SysExProbe", 2, kTaskMessageOnly, 0x8001, 0}},
    [](test::CTestModule& ro) { ro.Task("SysExProbe")->RegisterIfc(&g_oProbe); },
    false};

void RegisterTestFactory() { CSystemApi::Get().RegisterModuleFactory(new test::CTestFactory()); }

Bytes SysEx(int nDataBytes) {
  Bytes v = {0xF0};
  for (int i = 0; i < nDataBytes; ++i) v.push_back(i & 0x7F);
  v.push_back(0xF7);
  return v;
}
Bytes Cat(Bytes v, const Bytes& rkv) {
  v.insert(v.end(), rkv.begin(), rkv.end());
  return v;
}

struct MidiInSysEx : testing::Test {
  // The SysEx of MidiIn (and of MidiIn2, when given) goes to sDestModule's task sDestTask.
  void Start(const char* pszDestModule, const char* pszDestTask, bool bSecondSender = false) {
    m_vModules = {{"MidiInModule", "MidiIn", kMidiInParam}, {"MidiOutModule", "MidiOut", kMidiOutParam}};
    if (bSecondSender) m_vModules.push_back({"MidiInModule", "MidiIn2", kSecondInParam});
    m_vModules.push_back({"TestFactory", "Probe", &kProbeSpec});
    m_vModules.push_back({nullptr, nullptr, nullptr});
    m_vConnections = {{"MidiIn", "RTEventRouter", "OutToSysExDeliverer", 0, pszDestModule, pszDestTask}};
    if (bSecondSender)
      m_vConnections.push_back({"MidiIn2", "RTEventRouter", "OutToSysExDeliverer", 0, pszDestModule, pszDestTask});
    m_vConnections.push_back({nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    s_oConfig = test::EmptyConfig();
    s_oConfig.m_apEntries[SKernelConfig::kUserModules] = m_vModules.data();
    s_oConfig.m_apEntries[SKernelConfig::kRouterTrackLinks] = kLinks;
    s_oConfig.m_apEntries[SKernelConfig::kConnections] = m_vConnections.data();
    test::CaptureDiagnostics();
    CKernelHostPort::Instance().StartConfigured(SEngineStartParams{nullptr, 0, 0}, s_oConfig, &RegisterTestFactory);
    test::CapturedDiagnostics();
  }
  void TearDown() override { CKernelHostPort::Instance().Stop(); }
  Bytes Pump(const Bytes& rkvIn) {
    for (int n : rkvIn) CKernelHostPort::Instance().PutMidiInByte(BYTE(n));
    CKernelHostPort::Instance().Tick(m_dwNow += 2);
    return test::DrainMidiOut();
  }
  static CMidiIn* MidiIn(const char* pszName = "MidiIn") {
    return static_cast<CMidiIn*>(CSysApiInstance::Instance().FindModule(pszName));
  }

  static SKernelConfig s_oConfig;
  std::vector<SUserModuleDesc> m_vModules;
  std::vector<SConnectionDesc> m_vConnections;
  DWORD m_dwNow = 0;
};
SKernelConfig MidiInSysEx::s_oConfig;

struct SCase {
  const char* m_pszName;
  Bytes m_vIn;
  Bytes m_vOut;
};
}  // namespace

TEST_F(MidiInSysEx, SysExReachesMidiOutWholeAndInOrder) {
  Start("MidiOut", "RTEventRouter");
  const SCase aCases[] = {
      {"complete, a real-time byte inside", {0xF0, 0x7D, 0xF8, 0x10, 0xF7}, {0xF0, 0x7D, 0x10, 0xF7}},
      {"channel events before it leave first", {0x90, 0x40, 0x40, 0xF0, 0x01, 0xF7}, {0x90, 0x40, 0x40, 0xF0, 0x01, 0xF7}},
      {"a channel status ends it", {0xF0, 0x01, 0x02, 0x90, 0x41, 0x40}, {0xF0, 0x01, 0x02, 0xF7, 0x90, 0x41, 0x40}},
      {"F0 ends it and starts the next", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}},
      {"a system status ends it", {0xF0, 0x01, 0xF6, 0x02}, {0xF0, 0x01, 0xF7}},
      {"longer than one part", SysEx(400), SysEx(400)},
  };
  for (const SCase& ro : aCases) EXPECT_EQ(ro.m_vOut, Pump(ro.m_vIn)) << ro.m_pszName;
}

TEST_F(MidiInSysEx, AssemblyGoesOnAcrossTicks) {
  Start("MidiOut", "RTEventRouter");
  EXPECT_TRUE(Pump({0xF0, 0x01, 0x02}).empty());
  EXPECT_EQ((Bytes{0xF0, 0x01, 0x02, 0x03, 0xF7}), Pump({0x03, 0xF7}));
}

// A tick reads 512 bytes: the first part (0xF0 and 511 data bytes) leaves in the first tick,
// the last (89 data bytes and 0xF7) in the second.
TEST_F(MidiInSysEx, PartsHoldAtMost512Bytes) {
  Start("Probe", "SysExProbe");
  const Bytes vIn = SysEx(600);
  Pump(vIn);
  ASSERT_EQ(1u, g_oProbe.m_vParts.size());
  Pump({});
  ASSERT_EQ(2u, g_oProbe.m_vParts.size());
  EXPECT_EQ(Bytes(vIn.begin(), vIn.begin() + 512), g_oProbe.m_vParts[0].m_vData);
  EXPECT_EQ(Bytes(vIn.begin() + 512, vIn.end()), g_oProbe.m_vParts[1].m_vData);
  EXPECT_EQ(MidiIn()->GetRouter(), g_oProbe.m_vParts[0].m_poSender);
}

TEST_F(MidiInSysEx, FilteredSysExIsDroppedAndTheNextOneComesThrough) {
  Start("MidiOut", "RTEventRouter");
  MidiIn()->ApplyFilter(EVSC_SYSEX, 0, 1);
  // 602 bytes take two ticks; the part at the 512-byte mark is dropped as well.
  EXPECT_TRUE(Pump(Cat(SysEx(600), {0x90, 0x40, 0x40})).empty());
  EXPECT_EQ((Bytes{0x90, 0x40, 0x40}), Pump({}));
  MidiIn()->ApplyFilter(EVSC_SYSEX, 0, 0);
  EXPECT_EQ(SysEx(3), Pump(SysEx(3)));
  // MIDI out's own SysEx filter.
  CMidiOut::Filter().ApplyFilter(EVSC_SYSEX, 0, 1);
  EXPECT_EQ((Bytes{0x80, 0x40, 0x7F}), Pump(Cat(SysEx(3), {0x90, 0x40, 0x00})));
}

// While MidiIn's stream runs, parts from another router are refused as not its own: a
// first part, a complete message and a last part.
TEST_F(MidiInSysEx, MidiOutTellsSendersApart) {
  Start("MidiOut", "RTEventRouter", true);
  const Bytes vIn = SysEx(600);
  EXPECT_EQ(Bytes(vIn.begin(), vIn.begin() + 512), Pump(vIn));
  CLinkedEvent oEvent;
  test::CaptureDiagnostics();
  for (const Bytes& rkv : {Bytes{0xF0, 0x7E}, Bytes{0xF0, 0x7E, 0xF7}, Bytes{0x7E, 0xF7}}) {
    BYTE* pby = oEvent.SysExOpenCreate(int(rkv.size()));
    for (size_t i = 0; i < rkv.size(); ++i) pby[i] = BYTE(rkv[i]);
    oEvent.SysExClose(int(rkv.size()));
    MidiIn("MidiIn2")->GetRouter()->PutSingleSysExEvent(&oEvent, nullptr);
    oEvent.MakeEmpty();
  }
  EXPECT_EQ(
      "CMidiOutRouter: begin of SysEx stream while another stream is running!\n"
      "CMidiOutRouter: full SysEx message interleaved in running stream not allowed!\n"
      "CMidiOutRouter: mismatched end of SysEx running stream!\n",
      test::CapturedDiagnostics());
  EXPECT_TRUE(test::DrainMidiOut().empty());
  EXPECT_EQ(Bytes(vIn.begin() + 512, vIn.end()), Pump({}));
}

// Once the road has run, a thousand messages (every tenth in two parts) allocate nothing:
// the delivered buffer is written again when no receiver kept it.
TEST_F(MidiInSysEx, AThousandMessagesAllocateNothing) {
  Start("MidiOut", "RTEventRouter");
  const Bytes vShort = SysEx(30), vLong = SysEx(520);
  const Bytes vFirst = Pump(vLong);
  ASSERT_EQ(vLong, Cat(vFirst, Pump({})));
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  const std::size_t nBefore = test::HeapAllocations();
  std::size_t nOut = 0, nExpected = 0;
  for (int i = 0; i < 1000; ++i) {
    const Bytes& rkv = i % 10 ? vShort : vLong;
    for (int n : rkv) roPort.PutMidiInByte(BYTE(n));
    for (int k = 0; k < 2; ++k) {
      roPort.Tick(m_dwNow += 2);
      for (; roPort.GetMidiOutCount() > 0; ++nOut) roPort.GetMidiOutByte();
    }
    nExpected += rkv.size();
  }
  EXPECT_EQ(0u, test::HeapAllocations() - nBefore);
  EXPECT_EQ(nExpected, nOut);
}
