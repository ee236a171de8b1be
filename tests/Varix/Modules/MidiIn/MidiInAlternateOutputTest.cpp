/*
 * Runs a whole kernel for each test, with MIDI in and a probe module, and checks how the alternate
 * output of a channel is set, shared, moved and released. Commands go out as a block that MIDI in
 * overwrites with its answer, and the tests read that block, the names of the links on the target
 * tasks, and the log of what those tasks received. Input bytes enter through the host port and are
 * handled on the next tick. A test must call Start before anything else, since the tasks are
 * looked up in the running kernel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Modules/MidiIn/MidiIn.h"
#include "support/DiagnosticCapture.h"
#include "support/HostPortKit.h"
#include "support/KernelHarness.h"

// Alternate outputs of MIDI in (command kind 6), sent by a probe task through an out-link
// to MIDI in's command task; the probe's tasks A and B are the targets.
namespace {
const char kMidiInParam[3][32] = {"MIDIBufferRXDriver", "", ""};
// Options are a list closed by a null pointer. With DEBUG=ON the tests expect a number in the name
// of a link, as in "AlternateOutp01"; without it they expect none.
const char* const kDebugOn[] = {"DEBUG=ON", nullptr};
// The link name "ToMidiIn" ties three places together: it is created here on Cmd, wired to MIDI in
// by kConnections, and looked up by name when a command is sent. Change it in all of them.
const test::SModuleSpec kProbeSpec = {
    {{"A", 2, kTaskMessageOnly, 0x804A, 0}, {"B", 2, kTaskMessageOnly, 0x804A, 0}, {"Cmd", 2, kTaskMessageOnly, 0, 0}},
    [](test::CTestModule& ro) { ro.Task("Cmd")->Add(new COutLinkMono(ro.Task("Cmd"), "ToMidiIn", 0, 0x801D)); },
    false};
// The probe's description travels as the module's parameter pointer, and a row of null pointers
// ends the table.
const SUserModuleDesc kModules[] = {
    {"MidiInModule", "MidiIn", kMidiInParam}, {"TestFactory", "Probe", &kProbeSpec}, {nullptr, nullptr, nullptr}};
const SConnectionDesc kConnections[] = {{"Probe", "Cmd", "ToMidiIn", 0, "MidiIn", "RealTimeCommands"},
                                        {nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

void RegisterTestFactory() { CSystemApi::Get().RegisterModuleFactory(new test::CTestFactory()); }

// A null name gives a null task, which is how a step asks for a channel to be released.
CTask* Task(const char* pszName) {
  return pszName ? CSysApiInstance::Instance().FindTask("Probe", pszName) : nullptr;
}

// The names of the task's alternate-output links.
std::vector<std::string> Links(const char* pszTask) {
  std::vector<std::string> v;
  // The links are looked for on the target task itself. The comparison with rfind at position 0 is
  // a prefix test, so it finds names with and without a number.
  TNamedPtrArray<COutLink>& raOut = Task(pszTask)->GetOutLinks();
  for (int32_t i = 0; i < raOut.GetCount(); ++i)
    if (std::string(raOut.GetAt(i)->GetName()).rfind("AlternateOutp", 0) == 0) v.push_back(raOut.GetAt(i)->GetName());
  return v;
}

// The log entry of a target task that received the event word of a channel message.
std::string Received(const char* pszTask, BYTE byCode, BYTE byTrack, BYTE by1, BYTE by2) {
  // Builds the event the same way as MIDI in is expected to, so the log entry is compared by event
  // word, printed in decimal after "A<-0:".
  CEvent oEvent;
  oEvent.SetChnMsg(byCode, byTrack, by1, by2);
  return std::string(pszTask) + "<-0:" + std::to_string(oEvent.GetDW1());
}

struct MidiInAlternateOutput : testing::Test {
  void Start(const char* const* ppszOptions) {
    // The configuration and the tables it points to are static, so they outlive Start and stay
    // valid while the kernel runs.
    s_oConfig = test::EmptyConfig();
    s_oConfig.m_apEntries[SKernelConfig::kUserModules] = kModules;
    s_oConfig.m_apEntries[SKernelConfig::kConnections] = kConnections;
    s_oConfig.m_apEntries[SKernelConfig::kOptions] = ppszOptions;
    // Diagnostics of the start are captured and thrown away, which keeps them out of what a test
    // captures later.
    test::CaptureDiagnostics();
    CKernelHostPort::Instance().StartConfigured(SEngineStartParams{nullptr, 0, 0}, s_oConfig, &RegisterTestFactory);
    test::CapturedDiagnostics();
  }
  void TearDown() override { CKernelHostPort::Instance().Stop(); }
  // Sends command 6; answers the block as MIDI in left it.
  static SAlternateOutputCmd Command(DWORD dwChannel, const char* pszTask) {
    // The last field starts as 0xEE, a value no step expects.
    SAlternateOutputCmd oCmd = {0, dwChannel, reinterpret_cast<uintptr_t>(Task(pszTask)), 0xEE};
    auto* poOut = static_cast<COutLinkMono*>(Task("Cmd")->FindOutLink("ToMidiIn"));
    // The block lives on the stack and is read right after the call, with no tick between, so the
    // command has to be carried out inside SendData.
    EXPECT_EQ(0, poOut->SendData(midiInCmdAlternateOutput, &oCmd, WORD(sizeof oCmd)));
    return oCmd;
  }
  void Pump(const std::vector<int>& rkvIn) {
    for (int n : rkvIn) CKernelHostPort::Instance().PutMidiInByte(BYTE(n));
    CKernelHostPort::Instance().Tick(m_dwNow += 2);
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> v;
    for (const std::string& ro : test::Log())
      if (ro.find("<-") != std::string::npos) v.push_back(ro);
    return v;
  }

  static SKernelConfig s_oConfig;
  DWORD m_dwNow = 0;
};
SKernelConfig MidiInAlternateOutput::s_oConfig;

// One command with the result and link names expected after it. Result 1 stands for a change, 0
// for none.
struct SStep {
  const char* m_pszName;
  DWORD m_dwChannel;
  const char* m_pszTask;
  DWORD m_dwResult;
  std::vector<std::string> m_vLinksOfA, m_vLinksOfB;
};
}  // namespace

TEST_F(MidiInAlternateOutput, LinksAreMadeSharedAndReleasedPerChannel) {
  Start(kDebugOn);
  const std::vector<std::string> vNone, vNumbered = {"AlternateOutp01"}, vPlain = {"AlternateOutp"};
  // The steps build on each other, so their order matters. After the third, channels 0 and 1 share
  // A's link; releasing 0 keeps it for 1, and moving 1 to B removes it.
  const SStep aSteps[] = {
      {"channel 1 to A, named with its number", 0, "A", 1, vNumbered, vNone},
      {"the same again changes nothing", 0, "A", 0, vNumbered, vNone},
      {"channel 2 to A shares the link", 1, "A", 1, vNumbered, vNone},
      {"channel 1 released: channel 2 still uses the link", 0, nullptr, 1, vNumbered, vNone},
      {"channel 2 to B: A's link goes, B's has no number", 1, "B", 1, vNone, vPlain},
      {"channel out of range", 16, "A", 0, vNone, vPlain},
      {"releasing a channel without link", 5, nullptr, 0, vNone, vPlain},
  };
  for (const SStep& ro : aSteps) {
    const SAlternateOutputCmd oAnswer = Command(ro.m_dwChannel, ro.m_pszTask);
    // The low byte of the answer is 1 even for steps that change nothing, such as channel 16; only
    // the result tells them apart.
    EXPECT_EQ(1u, oAnswer.m_dwAnswer & 0xFF) << ro.m_pszName;
    EXPECT_EQ(ro.m_dwResult, oAnswer.m_dwResult) << ro.m_pszName;
    // The result also replaces the channel number in the block: channel 16 comes back as 0.
    EXPECT_EQ(ro.m_dwResult, oAnswer.m_dwChannel) << ro.m_pszName;
    EXPECT_EQ(ro.m_vLinksOfA, Links("A")) << ro.m_pszName;
    EXPECT_EQ(ro.m_vLinksOfB, Links("B")) << ro.m_pszName;
  }
}

TEST_F(MidiInAlternateOutput, EventsThatPassTheFilterAlsoGoToTheChannelsLink) {
  Start(kDebugOn);
  Command(0, "A");
  Command(2, "B");
  // Channel 1 has no alternate output, so its note-on must not appear in the log.
  Pump({0x90, 0x40, 0x41, 0x91, 0x40, 0x41, 0xB2, 0x07, 0x64});
  EXPECT_EQ((std::vector<std::string>{Received("A", EVSC_NOTEON, 0, 0x40, 0x41),
                                      Received("B", EVSC_CTRL_CHANGE, 2, 0x07, 0x64)}),
            Messages());
  // Without this the entries of the first pump would still be there and the check for silence
  // would fail.
  test::Log().clear();
  static_cast<CMidiIn*>(CSysApiInstance::Instance().FindModule("MidiIn"))->ApplyFilter(EVSC_NOTEON, 0, 1);
  Pump({0x90, 0x40, 0x41});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MidiInAlternateOutput, WithoutTheDebugOptionNoLinkCarriesANumber) {
  Start(nullptr);
  Command(0, "A");
  EXPECT_EQ((std::vector<std::string>{"AlternateOutp"}), Links("A"));
}

// A command whose block is shorter than its kind needs is refused untouched, with a diagnostic.
TEST_F(MidiInAlternateOutput, CommandsWithShortBlocksAreRefusedUntouched) {
  Start(kDebugOn);
  auto* poOut = static_cast<COutLinkMono*>(Task("Cmd")->FindOutLink("ToMidiIn"));
  // Each length is one byte less than the kind needs, which the expected text relies on when it
  // prints length + 1: 31 is reported with 32 needed.
  const struct {
    EMidiInCommand m_eKind;
    WORD m_wLength;
  } aCases[] = {{midiInCmdPing, 1},    {midiInCmdFilter, 4}, {midiInCmdVelocityIn, 1},
                {midiInCmdSMTracks, 31}, {midiInCmdThru, 1},   {midiInCmdAlternateOutput, sizeof(SAlternateOutputCmd) - 1}};
  for (const auto& rkCase : aCases) {
    SCOPED_TRACE(int(rkCase.m_eKind));
    BYTE abyBlock[sizeof(SAlternateOutputCmd)];
    std::memset(abyBlock, 0xEE, sizeof abyBlock);
    test::CaptureDiagnostics();
    EXPECT_EQ(-1, poOut->SendData(rkCase.m_eKind, abyBlock, rkCase.m_wLength));
    EXPECT_EQ("CMidiInCmdRT::Exec - Command " + std::to_string(int(rkCase.m_eKind)) + " with a block of " +
                  std::to_string(rkCase.m_wLength) + " bytes (" + std::to_string(rkCase.m_wLength + 1) +
                  " needed) ignored\n",
              test::CapturedDiagnostics());
    // The filler must survive at the start of the block, which shows that no answer was written
    // there.
    EXPECT_EQ(BYTE(0xEE), abyBlock[0]);
    EXPECT_EQ(BYTE(0xEE), abyBlock[1]);
  }
}
