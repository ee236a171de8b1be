/*
 * Runs the whole start-up against recording fakes and compares the order of the logged steps, and
 * in some tests the printed lines, with what is expected. Each test creates the fakes, changes
 * their settings where its case needs it, and only then calls StartUp, because the fakes are what
 * start-up finds as its services. Expected sequences are joined from a few fixed lists, so a case
 * spells out only the part in which it differs. Steps logged by the two threads that start-up does
 * not wait for are taken out before comparing.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/BoardRoot.h"
#include "app/Startup.h"
#include "app/kit/RecordingServices.h"

namespace {

// These come first whatever the boot mode, even in the modes that load no presets.
const std::vector<std::string> kDeviceSteps = {"loadDigitalAmpEqNames", "exportGpios", "enumerateMidiDevices",
                                               "startPanelLink"};
// Each initialize step precedes the appends to the same data. The paths carry no board root: the
// flashing test sets one and still expects this list unchanged.
const std::vector<std::string> kPresetSteps = {
    "initializePedal(1)",
    "initJoystickCalibration",
    "initializeChordVariation",
    "appendChordVariationResource(/home/root/tmp/TM-62_defaultCV.bin)",
    "appendChordVariationResource(/home/root/tmp/TM-62_extraCV.bin)",
    "initializeStyles",
    "appendStylePerformanceData(/home/root/tmp/TM-62_StylePerformanceAll.bin)",
    "appendStylePerformanceData(/home/root/tmp/TM-62_extraStyles.bin)",
    "initializeKeyboardSetData",
    "appendKeyboardSetData(/home/root/tmp/TM-62_KeyboardSetAll.bin)",
    "initializeMusicStyleData",
    "appendMusicStyleData(/home/root/tmp/TM-62_MusicStyle.bin)",
    "initSetList",
    "resetAppState"};
// Also used where the scanner fails its test: the log holds the question, not the answer, so these
// four entries are the same either way.
const std::vector<std::string> kKeyScannerUpToDate = {"audioThreadMain", "keyScannerThread", "runInternalTest(5)",
                                                      "internalTestResult(5)"};
// The pump is last because the fake pump is what ends the script, and with it the run.
const std::vector<std::string> kToTheEnd = {"readVersionFiles", "uiThreadMain", "luaThreadMain", "showFullVersionName",
                                            "runEnginePump"};

// Takes braced lists as well as the named ones, so a case can put a single step between two
// blocks.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> il) {
  std::vector<std::string> v;
  for (const auto& rkv : il) v.insert(v.end(), rkv.begin(), rkv.end());
  return v;
}

// The main-thread steps in order: the two threads that are not waited for log at their own
// time, so they are checked apart.
std::vector<std::string> MainSteps(const test::RecordingServices& rkoFakes) {
  // Log returns a copy, so the fakes keep the full record and Logged still finds the removed
  // entries.
  std::vector<std::string> v = rkoFakes.Log();
  v.erase(std::remove_if(v.begin(), v.end(),
                         [](const std::string& s) { return s == "phonesMonitorThread" || s == "midiInputThread"; }),
          v.end());
  return v;
}

// The final newline adds no empty entry: "a\nb\n" gives two lines, and no output gives none.
std::vector<std::string> Lines(const std::string& rks) {
  std::vector<std::string> v;
  std::istringstream oIn(rks);
  for (std::string s; std::getline(oIn, s);) v.push_back(s);
  return v;
}

struct StartupRun {
  std::vector<std::string> m_vSteps;
  std::vector<std::string> m_vOut;
};

// The default pump ends the script at once; a test passes another to study the run loop itself.
StartupRun StartUp(test::RecordingServices& roFakes, void (*pfnPump)() = &test::RecordingServices::RunPump) {
  // Start-up runs many times in this one process, so flags set by an earlier run are cleared
  // first.
  app::resetStartupFlags();
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, app::startUp(pfnPump));
  StartupRun tRun{{}, Lines(testing::internal::GetCapturedStdout())};
  // The threads that are not waited for have been started and run.
  for (int i = 0; i < 2000 && !(roFakes.Logged("phonesMonitorThread") && roFakes.Logged("midiInputThread")); ++i)
    usleep(1000);
  // The wait gives up after 2000 polls of 1 ms, so these two checks tell a thread that never ran
  // from one that was merely late.
  EXPECT_TRUE(roFakes.Logged("phonesMonitorThread"));
  EXPECT_TRUE(roFakes.Logged("midiInputThread"));
  tRun.m_vSteps = MainSteps(roFakes);
  return tRun;
}

TEST(StartupTest, NormalBootRunsTheStepsInOrderAndPrintsTheVersionBlock) {
  test::RecordingServices oFakes;
  const StartupRun tRun = StartUp(oFakes);
  EXPECT_EQ(Join({kDeviceSteps, kPresetSteps, kKeyScannerUpToDate, kToTheEnd}), tRun.m_vSteps);
  // The first line is printed by the fake showFullVersionName, the others carry the strings the
  // fake returns for types 1 to 5.
  const std::vector<std::string> vBlock = {"Banner main",  "Preset: preset",         "Rootfs: rootfs",
                                           "Panel: panel", "Keyscanner: keyscanner", "Kernel: kernel"};
  EXPECT_EQ(vBlock, tRun.m_vOut);
}

TEST(StartupTest, BootModesChangeOnlyTheLoadingAndTheModeSevenFlag) {
  struct SCase {
    int m_nBootMode;
    std::vector<std::string> m_vLoading;
  };
  // Modes 9, 1 and 13 replace all fourteen preset steps by a single one; 7 and 127 keep them.
  const SCase kaCases[] = {
      {9, {"resetOutputGain"}},  // special: no preset file opened, no default state
      {1, {"resetOutputGain"}},
      {13, {"resetOutputGain"}},
      {7, Join({kPresetSteps, {"setBootMode7StartFlag"}})},  // the flag before the UI starts
      {127, kPresetSteps},                                   // the panel never answered
  };
  for (const SCase& rkCase : kaCases) {
    SCOPED_TRACE(rkCase.m_nBootMode);
    test::RecordingServices oFakes;
    // Set after construction and before StartUp, on new fakes for each case, so no log or ready
    // flag carries over.
    oFakes.m_nBootMode = rkCase.m_nBootMode;
    const StartupRun tRun = StartUp(oFakes);
    EXPECT_EQ(Join({kDeviceSteps, rkCase.m_vLoading, kKeyScannerUpToDate, kToTheEnd}), tRun.m_vSteps);
  }
}

TEST(StartupTest, KeyScannerThatNeverAnswersIsStoppedFlashedWithTheBoardPathsAndRestarted) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char szRoot[] = "/tmp/m52600-startupXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(szRoot));
  ASSERT_TRUE(app::setBoardRoot(szRoot));
  test::RecordingServices oFakes;
  oFakes.m_nKeyScannerTestResult = 0;
  const StartupRun tRun = StartUp(oFakes);
  const std::string sRoot = szRoot;
  // The image is read before the thread is stopped, so a scanner is not halted for an image that
  // cannot be used. Both paths get the board root in front and are quoted separately for the
  // shell; the last entry is the restart.
  const std::vector<std::string> vFlash = {"readKeyScannerFirmwareImage", "stopKeyScannerThread",
                                           "runShellCommand('" + sRoot + "/home/root/tmp/write-keyscanner-flash' '" +
                                               sRoot + "/home/root/tmp/m52600_KeyScannerSystem.bin')",
                                           "keyScannerThread"};
  EXPECT_EQ(Join({kDeviceSteps, kPresetSteps, kKeyScannerUpToDate, vFlash, kToTheEnd}), tRun.m_vSteps);
  rmdir(szRoot);
}

TEST(StartupTest, KeyScannerThatNeverAnswersIsNotFlashedWithoutAValidImageAndStartUpGoesOn) {
  test::RecordingServices oFakes;
  oFakes.m_nKeyScannerTestResult = 0;
  oFakes.m_bKeyScannerImage = false;
  const StartupRun tRun = StartUp(oFakes);
  // After the failed read there is no stop, no shell command and no second keyScannerThread.
  EXPECT_EQ(Join({kDeviceSteps, kPresetSteps, kKeyScannerUpToDate, {"readKeyScannerFirmwareImage"}, kToTheEnd}),
            tRun.m_vSteps);
  bool bSaid = false;
  // Only the start of the line is compared, as the rest depends on the directory.
  for (const std::string& s : tRun.m_vOut) bSaid |= s.find("[Main] no key-scanner firmware image in ") == 0;
  EXPECT_TRUE(bSaid);
}

TEST(StartupTest, RunLoopCallsThePumpOnceAndWaitsForTheScriptToEnd) {
  test::RecordingServices oFakes;
  // This pump returns while the script still runs and lets it end 30 ms later, so start-up has to
  // outlast the pump without calling it again.
  const StartupRun tRun = StartUp(oFakes, &test::RecordingServices::RunPumpReturningEarly);
  EXPECT_EQ(1, std::count(tRun.m_vSteps.begin(), tRun.m_vSteps.end(), "runEnginePump"));
  EXPECT_FALSE(oFakes.isScriptRunning());
}

TEST(StartupTest, StepHeldBackReportsWhichStepWaitsEveryFiveSeconds) {
  test::RecordingServices oFakes;
  // With 11 s on the fake clock the reports at 5 s and 10 s are due, but not one at 15 s.
  oFakes.m_nPanelReadyAfterMs = 11000;
  // Sleeps only yield until the panel is ready, so the 11 s pass almost at once.
  oFakes.m_bFastTime = true;
  const StartupRun tRun = StartUp(oFakes);
  ASSERT_GE(tRun.m_vOut.size(), 2u);
  EXPECT_EQ("[Main] still waiting for the panel link (5 s)", tRun.m_vOut[0]);
  EXPECT_EQ("[Main] still waiting for the panel link (10 s)", tRun.m_vOut[1]);
  EXPECT_EQ("Banner main", tRun.m_vOut[2]);
  EXPECT_EQ(Join({kDeviceSteps, kPresetSteps, kKeyScannerUpToDate, kToTheEnd}), tRun.m_vSteps);
}

}  // namespace
