/*
 * Tests the key scanner link at two levels. The parser cases feed bytes straight into
 * keyScannerParseInput and compare what reaches the seams, the UI and the panel. The link cases
 * run keyScannerThread on a thread of the test against a simulator on a temporary board, wait
 * until the link is ready, and later stop and join it. Parser state and drop counts belong to the
 * process, so tests reset the parser or compare counts before and after.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DeviceTestKit.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiApi.h"
#include "hostboard/KeyScannerSimulator.h"
#include "services/KeyScannerLink.h"
#include "services/SettingsStore.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace {
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// One parser case: the bytes of each read, then what the seams, the UI and the panel must have
// received, in order.
struct SCase {
  const char* m_pszName;
  std::vector<Bytes> m_vReads;
  Lines m_vSeams;
  Lines m_vUi;
  Lines m_vFrames;
};

// Polls about once a millisecond and tries a last time at the end. A sleep may last longer than
// asked, so nMs is a lower bound on the time allowed. The condition can run many times, so one
// that drains a recorder has to collect what it takes.
bool WaitUntil(const std::function<bool()>& fn, int nMs) {
  for (int i = 0; i < nMs; ++i) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fn();
}

void RunCases(test::RecordingSeams& roSeams, test::PanelRig& roRig, const SCase* pk, size_t uCount) {
  test::UiMessages oUi;
  for (size_t i = 0; i < uCount; ++i) {
    SCOPED_TRACE(pk[i].m_pszName);
    // Forgets a half message or a pending skip, so that a case cannot change the next one. Reads
    // within a case do share the state.
    resetKeyScannerParser();
    for (const Bytes& rkRead : pk[i].m_vReads) keyScannerParseInput(rkRead.data(), rkRead.size());
    EXPECT_EQ(pk[i].m_vSeams, roSeams.take());
    EXPECT_EQ(pk[i].m_vUi, oUi.take());
    EXPECT_EQ(pk[i].m_vFrames, roRig.hexFrames());
  }
}
}  // namespace

// A key mark is the note minus 36: note 60 gives 24, sent as 18, with command 12 for on and 11 for
// off. Notes 35 and 97 still reach the hub and the UI, but draw nothing. The battery value has its
// low seven bits first: 10 20 is 32 * 128 + 16 = 4112. The version has its minor part first, so 05
// 01 reads 1.5. C0 takes one data byte, whereas C1 takes two and is passed on as C0.
TEST(KeyScannerLinkTest, ParserCases) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  const SCase kaCases[] = {
      {"note on", {{0x90, 0x3C, 0x64}}, {"hub 90 3C 64"}, {"onKeyboardNote(60,1,100)"}, {"F0 01 0C 12 18"}},
      {"velocity 0 still draws the mark", {{0x90, 0x3C, 0x00}}, {"hub 90 3C 00"}, {"onKeyboardNote(60,1,0)"}, {"F0 01 0C 12 18"}},
      {"note off", {{0x80, 0x3C, 0x40}}, {"hub 80 3C 40"}, {"onKeyboardNote(60,0,64)"}, {"F0 01 0C 11 18"}},
      {"channel cleared", {{0x93, 0x3C, 0x64}}, {"hub 90 3C 64"}, {"onKeyboardNote(60,1,100)"}, {"F0 01 0C 12 18"}},
      {"C0 and its byte skipped", {{0xC0, 0x06, 0x90, 0x3C, 0x64}}, {"hub 90 3C 64"}, {"onKeyboardNote(60,1,100)"}, {"F0 01 0C 12 18"}},
      {"C0 at the end of a read skips the next read's first byte", {{0x90, 0x3C, 0x64, 0xC0}, {0x06, 0x80, 0x3C, 0x40}},
       {"hub 90 3C 64", "hub 80 3C 40"}, {"onKeyboardNote(60,1,100)", "onKeyboardNote(60,0,64)"}, {"F0 01 0C 12 18", "F0 01 0C 11 18"}},
      {"FE inside a message", {{0x90, 0xFE, 0x3C, 0xFE, 0x64}}, {"hub 90 3C 64"}, {"onKeyboardNote(60,1,100)"}, {"F0 01 0C 12 18"}},
      {"split across reads", {{0x90}, {0x3C}, {0x64}}, {"hub 90 3C 64"}, {"onKeyboardNote(60,1,100)"}, {"F0 01 0C 12 18"}},
      {"a lost byte costs one message", {{0x90, 0x3C, 0x80, 0x3C, 0x40}}, {"hub 80 3C 40"}, {"onKeyboardNote(60,0,64)"}, {"F0 01 0C 11 18"}},
      {"data where a status is due", {{0x3C, 0x64, 0x90, 0x3C, 0x64, 0x01}}, {"hub 90 3C 64"}, {"onKeyboardNote(60,1,100)"}, {"F0 01 0C 12 18"}},
      {"DC jack", {{0xB0, 0x00, 0x01}}, {"dc jack 1"}, {"onDcJack(1)"}, {}},
      {"POWER", {{0xB0, 0x05, 0x01, 0xB0, 0x05, 0x00}}, {}, {"onSwitch(49,1)", "onSwitch(49,0)"}, {}},
      {"version", {{0xA0, 0x05, 0x01}}, {"key scanner version 1.5"}, {}, {}},
      {"pedal", {{0xE0, 0x7F, 0x7F}}, {"pedal 255"}, {}, {}},
      {"battery", {{0xE1, 0x10, 0x20}}, {"battery 4112"}, {"onBattery(4112)"}, {}},
      {"misframed bytes are no battery reading", {{0xE1, 0x10, 0x90, 0x30, 0x40}}, {"hub 90 30 40"}, {"onKeyboardNote(48,1,64)"}, {"F0 01 0C 12 0C"}},
      {"other statuses reach the hub, channel cleared",
       {{0xB1, 0x07, 0x64, 0xA3, 1, 2, 0xD5, 0x10, 0x20, 0xC1, 5, 6}},
       {"hub B0 07 64", "hub A0 01 02", "hub D0 10 20", "hub C0 05 06"}, {}, {}},
      {"system statuses are not passed on", {{0xF1, 0x01, 0x02, 0xF8, 0xFA, 0xF0, 0x01, 0xF7, 0xFF, 0x90, 0x3C, 0x64}},
       {"hub 90 3C 64"}, {"onKeyboardNote(60,1,100)"}, {"F0 01 0C 12 18"}},
      {"key marks only for 36..96", {{0x90, 35, 1, 0x90, 36, 1, 0x90, 96, 1, 0x90, 97, 1}},
       {"hub 90 23 01", "hub 90 24 01", "hub 90 60 01", "hub 90 61 01"},
       {"onKeyboardNote(35,1,1)", "onKeyboardNote(36,1,1)", "onKeyboardNote(96,1,1)", "onKeyboardNote(97,1,1)"},
       {"F0 01 0C 12 00", "F0 01 0C 12 3C"}},
  };
  RunCases(oSeams, oRig, kaCases, sizeof kaCases / sizeof kaCases[0]);
}

// Demo mode drops the note-on mark but keeps the note-off mark. With quarter tones on, note 84
// draws nothing in either direction while 83 still draws 83 - 36 = 47, sent as 2F. Boot modes 9,
// 10 and 12 draw nothing, and 11 between them draws as usual.
TEST(KeyScannerLinkTest, KeyMarksGiveWayToDemoModeQuarterTonesAndTheKeyTestModes) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  test::UiMessages oUi;
  struct SCase {
    bool m_bDemo, m_bQuarterTone;
    int m_nBootMode;
    Bytes m_vBytes;
    Lines m_vFrames;
  };
  const SCase kaCases[] = {
      {true, false, 0, {0x90, 60, 1, 0x80, 60, 0}, {"F0 01 0C 11 18"}},  // demo: no note-on marks
      {false, true, 0, {0x90, 84, 1, 0x90, 83, 1, 0x80, 84, 0}, {"F0 01 0C 12 2F"}},
      {false, false, 9, {0x90, 60, 1, 0x80, 60, 0}, {}},
      {false, false, 10, {0x90, 60, 1}, {}},
      {false, false, 12, {0x90, 60, 1}, {}},
      {false, false, 11, {0x90, 60, 1}, {"F0 01 0C 12 18"}},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_nBootMode);
    oSeams.m_bDemo = rk.m_bDemo;
    oSeams.m_bQuarterTone = rk.m_bQuarterTone;
    setBootMode(rk.m_nBootMode);
    // The parser is not reset between these cases. Their bytes are whole messages, so nothing
    // carries over.
    keyScannerParseInput(rk.m_vBytes.data(), rk.m_vBytes.size());
    EXPECT_EQ(rk.m_vFrames, oRig.hexFrames());
  }
}

TEST(KeyScannerLinkTest, LinkAgainstTheSimulatorAnswersKeepsHalfMessagesAndStops) {
  test::TempBoard oBoard;
  test::RecordingSeams oSeams;
  hostboard::KeyScannerSimulator oScanner(oBoard.root(), {});
  ASSERT_TRUE(oScanner.ok()) << oScanner.error();
  std::thread oThread(&keyScannerThread);
  ASSERT_TRUE(WaitUntil(&isKeyScannerReady, 2000));
  // Five two-byte requests. The last one selects velocity curve 4, which the simulator logs
  // separately.
  const Bytes kaRequests[] = {{0xD2, 0x00}, {0xD1, 0x00}, {0xD0, 0x01}, {0xD0, 0x00}, {0xC0, 0x04}};
  for (const Bytes& rk : kaRequests) keyScannerSend(rk.data(), rk.size());
  keyScannerSendStart();
  // The start byte FA is sent last, so once it is counted the requests before it have arrived too.
  ASSERT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.starts == 1; }, 2000));
  Lines vSeams;
  // The replies may come in over several polls and take() empties the recorder, so they are
  // gathered in vSeams.
  WaitUntil([&] {
    for (const std::string& s : oSeams.take()) vSeams.push_back(s);
    return vSeams.size() >= 4;
  }, 2000);
  EXPECT_EQ((Lines{"key scanner version 1.5", "dc jack 1", "battery 4112", "pedal 0"}), vSeams);
  const hostboard::KeyScannerLog tLog = oScanner.log();
  EXPECT_EQ((Bytes{0xD2, 0, 0xD1, 0, 0xD0, 1, 0xD0, 0, 0xC0, 4, 0xFA}), tLog.received);
  EXPECT_EQ(std::vector<int>{4}, tLog.velocityCurves);

  // Half a note, a command leaving meanwhile, then the rest: the note is whole.
  oScanner.sendRaw({0x90, 0x3C});
  // Gives the link thread time to read the two bytes before the command goes out, so that the note
  // really is half parsed at that moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The simulator counts this pair as one power-off.
  const Bytes kPowerOff = {0xFC, 0xFC};
  keyScannerSend(kPowerOff.data(), kPowerOff.size());
  ASSERT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.powerOffs == 1; }, 2000));
  oScanner.sendRaw({0x64});
  EXPECT_TRUE(WaitUntil([&] {
    for (const std::string& s : oSeams.take()) vSeams.push_back(s);
    return vSeams.back() == "hub 90 3C 64";
  }, 2000));

  // The thread has to be told to stop before the join, or the join would wait for a loop that is
  // still running.
  stopKeyScannerThread();
  oThread.join();
  EXPECT_FALSE(isKeyScannerReady());
  const uint32_t uDropped = keyScannerDroppedSendCount();
  // A send while the link is down is counted as dropped and not kept for later.
  keyScannerSendStart();  // dropped while down
  EXPECT_EQ(uDropped + 1, keyScannerDroppedSendCount());
}

// A power-off sequence that takes its time, as the real one does (it syncs, unmounts and
// waits 2 s): how many started, how many ended.
struct SSlowPowerOff {
  // Static because the power-off lambda captures nothing. Atomic because the sequence runs on
  // another thread than the checks.
  static inline std::atomic<int> s_nStarted{0}, s_nEnded{0};
  explicit SSlowPowerOff(int nMs) {
    s_nStarted = 0, s_nEnded = 0, s_nMs = nMs;
    // Starts from the peers installed at this moment and swaps powerOff alone. The tests build
    // their RecordingSeams first, so the other links go on being recorded.
    services::ServicePeers tPeers = services::servicePeers();
    services::LinkPeers& t = tPeers.links;
    t.powerOff = [] {
      ++s_nStarted;
      std::this_thread::sleep_for(std::chrono::milliseconds(s_nMs));
      ++s_nEnded;
    };
    services::installServicePeers(tPeers);
  }
  static inline int s_nMs = 0;
};

TEST(KeyScannerLinkTest, PowerFrameEndsAHalfMessageAndPowersOffOnce) {
  test::RecordingSeams oSeams;
  SSlowPowerOff oPower(50);
  resetKeyScannerParser();
  // The first FC discards 90 3C, which leaves 64 as data without a status, so it is dropped. The
  // second FC comes while the 50 ms sequence is due or running and starts no other.
  const Bytes k = {0x90, 0x3C, 0xFC, 0x64, 0xFC};
  keyScannerParseInput(k.data(), k.size());
  EXPECT_TRUE(WaitUntil([] { return SSlowPowerOff::s_nEnded == 1; }, 2000));
  // The end is counted inside the sequence, before the running mark is cleared. Without this
  // second wait the test could end with the mark still set.
  EXPECT_TRUE(WaitUntil([] { return !isKeyScannerPowerOffRunning(); }, 2000));
  EXPECT_EQ(1, SSlowPowerOff::s_nStarted);
  EXPECT_EQ(Lines{}, oSeams.take());  // the half note is gone
}

// A stream of power frames: one sequence runs, and the keys played meanwhile still arrive.
TEST(KeyScannerLinkTest, BurstOfPowerFramesRunsOneSequenceWhileReadingGoesOn) {
  test::TempBoard oBoard;
  test::RecordingSeams oSeams;
  // Longer than the 1000 ms allowed for the two notes below. A reader that waited for the sequence
  // would deliver them too late.
  SSlowPowerOff oPower(1500);
  hostboard::KeyScannerSimulator oScanner(oBoard.root(), {});
  ASSERT_TRUE(oScanner.ok()) << oScanner.error();
  std::thread oThread(&keyScannerThread);
  ASSERT_TRUE(WaitUntil(&isKeyScannerReady, 2000));
  // Power frames stand before each of the two key messages, so reading has to get past a burst
  // twice.
  oScanner.sendRaw(Bytes(16, 0xFC));
  oScanner.keyOn(60, 100);
  oScanner.sendRaw(Bytes(16, 0xFC));
  oScanner.keyOff(60);
  Lines vSeams;
  const auto fnTwoNotes = [&] {
    for (const std::string& s : oSeams.take()) vSeams.push_back(s);
    return vSeams.size() >= 2;
  };
  EXPECT_TRUE(WaitUntil(fnTwoNotes, 1000));
  EXPECT_EQ((Lines{"hub 90 3C 64", "hub 80 3C 40"}), vSeams);
  EXPECT_EQ(0, SSlowPowerOff::s_nEnded.load()) << "the keys waited for the power-off sequence";
  // The sequence starts on a thread of its own, which may not have run yet.
  EXPECT_TRUE(WaitUntil([] { return SSlowPowerOff::s_nStarted == 1; }, 1000));
  EXPECT_TRUE(WaitUntil([] { return SSlowPowerOff::s_nEnded == 1; }, 5000));
  // Leaves time for a second sequence, queued by mistake, to start and be counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1, SSlowPowerOff::s_nStarted.load());
  stopKeyScannerThread();
  oThread.join();
}

// The touch setting through api::midi::setVelocityCurve and the MIDI hub's own peers: curves
// 0 to 2 reach the key scanner as C0 06, C0 04 and C0 03; 3 and above fix the velocity and
// send nothing.
TEST(KeyScannerLinkTest, TouchCurvesReachTheLineThroughTheHubsPeers) {
  test::TempBoard oBoard;
  test::RecordingSeams oSeams;
  hostboard::KeyScannerSimulator oScanner(oBoard.root(), {});
  ASSERT_TRUE(oScanner.ok()) << oScanner.error();
  // Puts the program's own hub peers in place, so that the curve call goes through to the key
  // scanner link and out on the line.
  test::replaceCorePeers(&app::CorePeers::hub, &app::programHubPeers());
  std::thread oThread(&keyScannerThread);
  ASSERT_TRUE(WaitUntil(&isKeyScannerReady, 2000));
  // Touch 3 and 4 come last, so a byte sent for them would show as an extra entry after 6, 4, 3.
  for (int nTouch : {0, 1, 2, 3, 4}) {
    settingDataValues.set(SettingByte_TouchResponse, nTouch);
    api::midi::setVelocityCurve();
  }
  EXPECT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.velocityCurves.size() >= 3; }, 2000));
  // Waiting for three curves cannot reveal a fourth, hence the short pause before the exact
  // comparison.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ((std::vector<int>{6, 4, 3}), oScanner.log().velocityCurves);
  stopKeyScannerThread();
  oThread.join();
}

// The temporary board has no such device, so the thread function can run on the test's own thread
// without blocking. The link then counts as ended but not ready, and a send is dropped. Stopping
// clears the ended mark even though no thread is running.
TEST(KeyScannerLinkTest, MissingLineIsReportedAndTheLinkEnds) {
  test::TempBoard oBoard;
  testing::internal::CaptureStdout();
  keyScannerThread();  // returns at once
  const std::string sOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ("cannot open " + oBoard.path("/dev/ttymxc1") + "\n", sOut);
  EXPECT_TRUE(isKeyScannerEnded());
  EXPECT_FALSE(isKeyScannerReady());
  const uint32_t uDropped = keyScannerDroppedSendCount();
  keyScannerSendStart();
  EXPECT_EQ(uDropped + 1, keyScannerDroppedSendCount());
  stopKeyScannerThread();
  EXPECT_FALSE(isKeyScannerEnded());
}
