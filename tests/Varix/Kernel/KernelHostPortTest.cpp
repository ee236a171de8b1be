#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "support/DiagnosticCapture.h"
#include "support/HostPortKit.h"
#include "support/RecordingEngineHooks.h"

namespace {
const SEngineStartParams kNoTable = {nullptr, 0, 0};

void ExpectInert(CKernelHostPort& roPort) {
  roPort.Tick(500);
  EXPECT_EQ(0u, roPort.GetTime());
  roPort.PutMidiInByte(0x90);
  EXPECT_EQ(0, roPort.GetMidiOutCount());
  EXPECT_EQ(-1, roPort.GetMidiOutByte());
  EXPECT_EQ(0u, roPort.GetMidiInDroppedCount());
}
}  // namespace

TEST(KernelHostPortTest, EveryEntryPointIsInertBeforeStartAndAfterStop) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  ExpectInert(roPort);
  roPort.Stop();
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  test::CapturedDiagnostics();
  ASSERT_TRUE(roPort.IsStarted());
  EXPECT_EQ(0u, roPort.GetTime());
  roPort.Tick(2);
  EXPECT_EQ(2u, roPort.GetTime());
  roPort.Stop();
  EXPECT_FALSE(roPort.IsStarted());
  // Host time keeps the last tick; the rest is inert again.
  roPort.Tick(500);
  EXPECT_EQ(2u, roPort.GetTime());
  roPort.PutMidiInByte(0x90);
  EXPECT_EQ(0, roPort.GetMidiOutCount());
  EXPECT_EQ(-1, roPort.GetMidiOutByte());
}

// The whole start order, read back from the kernel trace: resource table, configuration,
// levels and system mains, drivers, factories, user delegates around the user modules (router
// links before connections), driver look-up last.
TEST(KernelHostPortTest, StartRunsItsStepsInOrder) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  test::CapturedDiagnostics();
  const std::vector<std::string> vExpected = {
      "resource table", "configuration", "KernelSystemStart", "MMainSeqTimer", "MMainRTRouter",
      "RegisterMidiBufferDrivers", "RegisterMIDIDrivers", "factory MidiOutModule", "factory MidiInModule",
      "factory ArrangerClass", "factory ChordRecClass", "factory GenManV2Factory",
      "KernelUserStart", "CLoadRevisionNumber", "CConfigureSeqTimer", "CreateUserModules", "CLinkRTRouterTracks",
      "CMakeConnections", "FindDriver"};
  std::vector<std::string> vSteps;
  // The failed connections of the missing modules leave number records of their own.
  for (const std::string& ro : test::TraceTexts())
    if (!ro.empty() && std::isalpha(static_cast<unsigned char>(ro[0]))) vSteps.push_back(ro);
  EXPECT_EQ(vExpected, vSteps);
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  ASSERT_EQ(4, roSys.GetDriverCount());
  const char* const apszDrivers[] = {"MIDIBufferRXDriver", "MIDIBufferTXDriver", "MIDIRXDriver", "MIDITXDriver"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(apszDrivers[i], roSys.GetDriver(i)->GetName());
  roPort.Stop();
}

TEST(KernelHostPortTest, StartNamesEveryMissingHookAndDoesNotStart) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  SEngineHooks tHooks = test::RecordingEngineHooks::Table();
  tHooks.HostSleep = nullptr;
  tHooks.postMessage = nullptr;
  CEngineHooks::Install(tHooks);
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  const std::string sOut = test::CapturedDiagnostics();
  test::RecordingEngineHooks::Install();
  EXPECT_FALSE(roPort.IsStarted());
  EXPECT_EQ(nullptr, roPort.GetKernel());
  EXPECT_EQ("CKernelHostPort::Start - Error: engine hook <HostSleep> is not installed\n"
            "CKernelHostPort::Start - Error: engine hook <postMessage> is not installed\n",
            sOut);
  // The refused start leaves the kernel startable.
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  test::CapturedDiagnostics();
  EXPECT_TRUE(roPort.IsStarted());
  roPort.Stop();
}

TEST(KernelHostPortTest, ASecondStartDoesNothingAndAStartAfterStopIsRefused) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  CKernel* poKernel = roPort.GetKernel();
  const size_t nTexts = test::TraceTexts().size();
  roPort.Start(kNoTable);
  EXPECT_EQ(poKernel, roPort.GetKernel());
  EXPECT_EQ(nTexts, test::TraceTexts().size());
  roPort.Stop();
  roPort.Start(kNoTable);
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_FALSE(roPort.IsStarted());
  EXPECT_NE(std::string::npos, sOut.find("cannot be started again"));
}

TEST(KernelHostPortTest, EveryBuiltInFactoryIsThereAndStartGoesOn) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  const std::string sOut = test::CapturedDiagnostics();
  const std::string sMissing = "CConfigManager::CreateUserModules() ERROR: module factory <";
  for (const char* psz : {"ArrangerClass", "ChordRecClass", "GenManV2Factory"})
    EXPECT_EQ(std::string::npos, sOut.find(sMissing + psz)) << psz;
  EXPECT_TRUE(roPort.IsStarted());
  roPort.Stop();
}

// 0xFF drained from the output reads as -1, as "no driver" does; callers test the count first.
TEST(KernelHostPortTest, OutputBytesComeBackAsSignedCharsWidened) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  test::CapturedDiagnostics();
  auto* poTx = static_cast<CMIDIBufferTXDriver*>(CSysApiInstance::Instance().FindDriver("MIDIBufferTXDriver"));
  ASSERT_NE(nullptr, poTx);
  const BYTE aby[] = {0xFF, 0x90, 0x40};
  poTx->Write(aby, 3);
  EXPECT_EQ(3, roPort.GetMidiOutCount());
  EXPECT_EQ(-1, roPort.GetMidiOutByte());
  EXPECT_EQ(0x90, roPort.GetMidiOutByte() & 0xFF);
  EXPECT_EQ(0x40, roPort.GetMidiOutByte());
  EXPECT_DEATH(roPort.GetMidiOutByte(), "GetCount\\(\\) > 0");
  roPort.Stop();
}

TEST(KernelHostPortTest, InputBytesBeyondTheRingAreDroppedAndCounted) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  test::CaptureDiagnostics();
  roPort.StartConfigured(kNoTable, test::EmptyConfig(), nullptr);
  test::CapturedDiagnostics();
  for (int i = 0; i < 4100; ++i) roPort.PutMidiInByte(0x40);
  EXPECT_EQ(4u, roPort.GetMidiInDroppedCount());
  roPort.Stop();
}
