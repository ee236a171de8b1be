/*
 * Checks the port through which a host runs the kernel: start and stop, ticks, MIDI bytes in and
 * MIDI bytes out. The port is a singleton whose kernel starts once per process, so each test needs
 * a process of its own. Bytes put into the port arrive in MIDIBufferRXDriver, and bytes written to
 * MIDIBufferTXDriver come back through the port's output calls. What the port itself does not show
 * is read from the kernel trace, the captured diagnostics or the drivers.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/Drivers/MIDIBufferRXDriver.h"
#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "support/DiagnosticCapture.h"
#include "support/HostPortKit.h"
#include "support/RecordingEngineHooks.h"

namespace {
const SEngineStartParams kNoTable = {nullptr, 0, 0};

// Usable only while the host time is still 0, because it expects Tick(500) to leave it there.
// Input given to a stopped port is ignored and does not count as dropped either.
void ExpectInert(CKernelHostPort& roPort) {
  roPort.Tick(500);
  EXPECT_EQ(0u, roPort.GetTime());
  roPort.PutMidiInByte(0x90);
  const BYTE abyIn[3] = {0x90, 0x40, 0x40};
  roPort.PutMidiInBytes(abyIn, 3);
  EXPECT_EQ(0, roPort.GetMidiOutCount());
  EXPECT_EQ(-1, roPort.GetMidiOutByte());
  BYTE aby[4] = {};
  EXPECT_EQ(0, roPort.GetMidiOutBytes(aby, 4));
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
  // Only records that begin with a letter count as steps; empty ones are skipped before their
  // first character is read.
  std::vector<std::string> vSteps;
  // The failed connections of the missing modules leave number records of their own.
  for (const std::string& ro : test::TraceTexts())
    if (!ro.empty() && std::isalpha(static_cast<unsigned char>(ro[0]))) vSteps.push_back(ro);
  EXPECT_EQ(vExpected, vSteps);
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  ASSERT_EQ(4, roSys.GetDriverCount());
  const char* const apszDrivers[] = {"MIDIBufferRXDriver", "MIDIBufferTXDriver", "MIDIRXDriver", "MIDITXDriver"};
  // The two buffer drivers come first, in line with the trace, where RegisterMidiBufferDrivers
  // runs before RegisterMIDIDrivers.
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(apszDrivers[i], roSys.GetDriver(i)->GetName());
  roPort.Stop();
}

TEST(KernelHostPortTest, StartNamesEveryMissingHookAndDoesNotStart) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  // Works on a copy of the full table with two hooks cleared. Two are needed to show that Start
  // reports each missing hook and does not stop at the first.
  SEngineHooks tHooks = test::RecordingEngineHooks::Table();
  tHooks.HostSleep = nullptr;
  tHooks.postMessage = nullptr;
  CEngineHooks::Install(tHooks);
  test::CaptureDiagnostics();
  roPort.Start(kNoTable);
  const std::string sOut = test::CapturedDiagnostics();
  // The installed table is shared state, so the complete one must be back before the second start
  // below, or that start would be refused too.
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
  // The number of trace records stands for the steps run so far: if the second Start ran even one
  // traced step, the count would grow.
  const size_t nTexts = test::TraceTexts().size();
  roPort.Start(kNoTable);
  EXPECT_EQ(poKernel, roPort.GetKernel());
  EXPECT_EQ(nTexts, test::TraceTexts().size());
  roPort.Stop();
  // Unlike a start refused for a missing hook, a start that ran and was stopped uses up the kernel
  // for good.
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
  // Ends with the opening bracket so that each factory name can be appended directly. The search
  // goes by the start of the name.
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
  // FindDriver returns null for an unknown name, hence the check before the pointer is used.
  auto* poTx = static_cast<CMIDIBufferTXDriver*>(CSysApiInstance::Instance().FindDriver("MIDIBufferTXDriver"));
  ASSERT_NE(nullptr, poTx);
  const BYTE aby[] = {0xFF, 0x90, 0x40};
  poTx->Write(aby, 3);
  EXPECT_EQ(3, roPort.GetMidiOutCount());
  // 0xFF as a signed char is -1. In the same way 0x90 comes back as -112 and needs the mask with
  // 0xFF to compare equal, while 0x40 is below 0x80 and is unchanged.
  EXPECT_EQ(-1, roPort.GetMidiOutByte());
  EXPECT_EQ(0x90, roPort.GetMidiOutByte() & 0xFF);
  EXPECT_EQ(0x40, roPort.GetMidiOutByte());
  // On a started port an empty output is an assertion, whereas a stopped port answers -1. A caller
  // must therefore see a count above 0 first.
  EXPECT_DEATH(roPort.GetMidiOutByte(), "GetCount\\(\\) > 0");
  roPort.Stop();
}

TEST(KernelHostPortTest, InputBytesBeyondTheRingAreDroppedAndCounted) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  test::CaptureDiagnostics();
  // The empty configuration creates no MIDI modules, so nothing takes bytes out of the input ring
  // while the test fills it.
  roPort.StartConfigured(kNoTable, test::EmptyConfig(), nullptr);
  test::CapturedDiagnostics();
  // The ring takes 4096 bytes, so 4100 - 4096 = 4 are dropped.
  for (int i = 0; i < 4100; ++i) roPort.PutMidiInByte(0x40);
  EXPECT_EQ(4u, roPort.GetMidiInDroppedCount());
  // 0xF8 and 0xFE are real-time bytes and are kept apart from the full ring. The other four are
  // dropped, which brings the count from 4 to 8.
  const BYTE aby[6] = {0x40, 0xF8, 0x41, 0x42, 0xFE, 0x43};
  roPort.PutMidiInBytes(aby, 6);  // the real-time bytes find room, the others do not
  EXPECT_EQ(8u, roPort.GetMidiInDroppedCount());
  roPort.Stop();
}

// The block entry points move what the byte ones would: bytes in through the input driver
// with the host time, bytes out in order, each byte whole (0xFF stays 0xFF here).
TEST(KernelHostPortTest, BlockInputAndOutputMoveWhatTheByteCallsWould) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  test::CaptureDiagnostics();
  roPort.StartConfigured(kNoTable, test::EmptyConfig(), nullptr);
  test::CapturedDiagnostics();
  // Sets the host time that the real-time byte below is stamped with.
  roPort.Tick(40);
  auto* poRx = static_cast<CMIDIBufferRXDriver*>(CSysApiInstance::Instance().FindDriver("MIDIBufferRXDriver"));
  auto* poTx = static_cast<CMIDIBufferTXDriver*>(CSysApiInstance::Instance().FindDriver("MIDIBufferTXDriver"));
  ASSERT_NE(nullptr, poRx);
  ASSERT_NE(nullptr, poTx);
  // 0xFA sits in the middle of the other bytes. It is taken out of the stream, so Read yields the
  // remaining four in order and GetSync yields 0xFA with time 40.
  const BYTE abyIn[5] = {0x90, 0x3C, 0xFA, 0x64, 0x7F};
  roPort.PutMidiInBytes(abyIn, 5);
  BYTE aby[8] = {};
  ASSERT_EQ(4, poRx->Read(aby, 8));
  EXPECT_EQ(0x90, aby[0]);
  EXPECT_EQ(0x7F, aby[3]);
  BYTE bySync = 0;
  DWORD dwTime = 0;
  ASSERT_TRUE(poRx->GetSync(bySync, dwTime));
  EXPECT_EQ(0xFA, bySync);
  EXPECT_EQ(40u, dwTime);
  const BYTE abyOut[4] = {0xFF, 0x90, 0x40, 0x00};
  poTx->Write(abyOut, 4);
  // A block smaller than the content takes only its own size: one byte now, then the other three
  // although eight are asked for.
  EXPECT_EQ(1, roPort.GetMidiOutBytes(aby, 1));
  EXPECT_EQ(0xFF, aby[0]);
  EXPECT_EQ(3, roPort.GetMidiOutBytes(aby, 8));
  EXPECT_EQ(0x90, aby[0]);
  EXPECT_EQ(0x00, aby[2]);
  EXPECT_EQ(0, roPort.GetMidiOutCount());
  // On an empty output the block call returns 0, where GetMidiOutByte would assert.
  EXPECT_EQ(0, roPort.GetMidiOutBytes(aby, 8));
  roPort.Stop();
}
