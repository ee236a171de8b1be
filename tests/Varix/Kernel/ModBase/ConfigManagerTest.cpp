/*
 * Each test fills a configuration record, starts the kernel with it through StartWith and reads
 * the outcome back from the system and sequencer singletons. Records begin as the empty
 * configuration, and a test replaces just the entries it is about, except where the built-in
 * record is used. Since the entries are plain pointers to tables, those tables have to stay alive
 * while the kernel runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "support/DiagnosticCapture.h"
#include "support/HostPortKit.h"
#include "support/KernelHarness.h"

// The configuration manager acting on test records: what an empty record starts, how the
// timer set-up's link mode is taken, and indexed out-link connections.
namespace {
const SEngineStartParams kNoTable = {nullptr, 0, 0};

// Passed to StartConfigured as a callback, so that the factory named in kModules can be registered
// during the start.
void RegisterTestFactory() { CSystemApi::Get().RegisterModuleFactory(new test::CTestFactory()); }

void StartWith(const SKernelConfig& rkoConfig) {
  // The static copy gives the record a lifetime beyond this call, even when the caller passes a
  // temporary. It copies the entry pointers only, not the tables behind them.
  static SKernelConfig s_oConfig;
  s_oConfig = rkoConfig;
  test::CaptureDiagnostics();
  CKernelHostPort::Instance().StartConfigured(kNoTable, s_oConfig, &RegisterTestFactory);
  test::CapturedDiagnostics();
}

// Names come in index order, which the tests compare with the order of creation.
std::vector<std::string> ModuleNames() {
  std::vector<std::string> v;
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  for (int32_t i = 0; i < roSys.GetModuleCount(); ++i) v.push_back(roSys.GetModule(i)->GetName());
  return v;
}

// Src's task "T" has the out-links "Arranger2" and "Out"; Arranger's task takes their id.
const test::SModuleSpec kSourceSpec = {{{"T", 2, kTaskMessageOnly, 0, 0}},
                                       [](test::CTestModule& ro) {
                                         ro.Task("T")->Add(new COutLinkMono(ro.Task("T"), "Arranger2", 0, 0x8100));
                                         ro.Task("T")->Add(new COutLinkMono(ro.Task("T"), "Out", 0, 0x8100));
                                       },
                                       false};
const test::SModuleSpec kDestSpec = {{{"RealTimeCommands", 2, kTaskMessageOnly, 0x8100, 0}}, nullptr, false};
const SUserModuleDesc kModules[] = {
    {"TestFactory", "Src", &kSourceSpec}, {"TestFactory", "Arranger", &kDestSpec}, {nullptr, nullptr, nullptr}};

// Follows an out-link of Src's task to the task at its other end. The result is null both for an
// unknown out-link and for one without a link; module Src and its task T must exist.
CTask* LinkTarget(const char* pszOutLink) {
  COutLink* po = CSysApiInstance::Instance().FindTask("Src", "T")->FindOutLink(pszOutLink);
  CLink* poLink = po ? static_cast<COutLinkMono*>(po)->GetLink() : nullptr;
  return poLink ? poLink->GetDestination() : nullptr;
}
}  // namespace

TEST(ConfigManagerTest, AnEmptyRecordStartsOnlyTheSequencerTimer) {
  StartWith(test::EmptyConfig());
  EXPECT_EQ((std::vector<std::string>{"SequenceTimer"}), ModuleNames());
  // The empty record defines no wheels, and -1 is the answer for a name that is not found.
  EXPECT_EQ(-1, CSeqApiInstance::Instance().FindWheel("CommonWheel"));
  CKernelHostPort::Instance().Stop();
}

TEST(ConfigManagerTest, TheBuiltInRecordCreatesItsModulesInRecordOrder) {
  StartWith(SKernelConfig::BuiltIn());
  EXPECT_EQ((std::vector<std::string>{"SequenceTimer", "MidiIn", "MidiOut", "Arranger", "ChordRec", "GenMan"}), ModuleNames());
  EXPECT_NE(-1, CSeqApiInstance::Instance().FindWheel("CommonWheel"));
  CKernelHostPort::Instance().Stop();
}

// A positive index names the out-link after the destination module and the index.
TEST(ConfigManagerTest, AnIndexedConnectionUsesTheDestinationNameAndIndex) {
  // The out-link name is left empty and the index is 2, so the name looked up is "Arranger"
  // followed by "2". The row of null pointers ends the table.
  const SConnectionDesc aRows[] = {{"Src", "T", "", 2, "Arranger", "RealTimeCommands"},
                                   {nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
  SKernelConfig oConfig = test::EmptyConfig();
  oConfig.m_apEntries[SKernelConfig::kUserModules] = kModules;
  oConfig.m_apEntries[SKernelConfig::kConnections] = aRows;
  StartWith(oConfig);
  EXPECT_EQ(CSysApiInstance::Instance().FindTask("Arranger", "RealTimeCommands"), LinkTarget("Arranger2"));
  // The second out-link has the same message id but stays unconnected, so the name alone decided
  // the match.
  EXPECT_EQ(nullptr, LinkTarget("Out"));
  CKernelHostPort::Instance().Stop();
}

TEST(ConfigManagerDeathTest, AnIndexedConnectionWithAnOutLinkNameIsRefused) {
  // Gives an out-link name and a positive index at once, two rival ways to pick the out-link.
  static const SConnectionDesc s_aRows[] = {{"Src", "T", "Out", 2, "Arranger", "RealTimeCommands"},
                                            {nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
  SKernelConfig oConfig = test::EmptyConfig();
  oConfig.m_apEntries[SKernelConfig::kUserModules] = kModules;
  oConfig.m_apEntries[SKernelConfig::kConnections] = s_aRows;
  // The start happens in the child process of the death test, so there is no kernel to stop here.
  EXPECT_DEATH(StartWith(oConfig), "pkcSourceOutLink\\) == 0");
}

// One kernel per process: each link mode is a test case of its own.
struct SLinkModeCase {
  DWORD m_dwConfigured;
  int m_nApplied;
};
class ConfigManagerLinkModeTest : public testing::TestWithParam<SLinkModeCase> {};

TEST_P(ConfigManagerLinkModeTest, LinkModesOtherThanOneAndTwoCountAsZero) {
  static const SSeqWheelDesc s_aWheels[] = {{"CommonWheel", 1}, {nullptr, 0}};
  static SSeqTimerConfig s_oTimer;
  // Assigned instead of initialised, because a static's initialiser runs only once and each case
  // needs its own mode.
  s_oTimer = {GetParam().m_dwConfigured, 30, 250, s_aWheels};
  SKernelConfig oConfig = test::EmptyConfig();
  oConfig.m_apEntries[SKernelConfig::kSeqTimer] = &s_oTimer;
  StartWith(oConfig);
  EXPECT_EQ(GetParam().m_nApplied, CSeqApiInstance::Instance().GetLinkMode());
  CKernelHostPort::Instance().Stop();
}

// 3 and 5 share bits with 1 and 2 and still give 0, so the mode is compared as a whole value. The
// configured value forms the test name and must therefore differ from case to case.
INSTANTIATE_TEST_SUITE_P(Modes, ConfigManagerLinkModeTest,
                         testing::Values(SLinkModeCase{1, 1}, SLinkModeCase{2, 2}, SLinkModeCase{5, 0},
                                         SLinkModeCase{3, 0}),
                         [](const testing::TestParamInfo<SLinkModeCase>& ro) {
                           return "Configured" + std::to_string(ro.param.m_dwConfigured);
                         });
