/*
 * Tests the panel link from single bytes up to a running link. Parser cases feed panelParseInput
 * directly, while the link cases start the link against a simulator on a made board, wait for
 * isPanelReady and compare the frames that the simulator logged. Boot mode, panel version, last
 * volume and send counts are held by the process, so tests reset what they depend on. The last
 * tests check the send buffer, which takes or drops a call as a whole.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DeviceTestKit.h"
#include "hostboard/PanelSimulator.h"
#include "services/PanelCommands.h"
#include "services/PanelLink.h"
#include "services/ShellCommand.h"
#include "support/AllocCounter.h"

namespace {
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using hostboard::PanelModel;
using hostboard::PanelSimulator;

// Joystick and slider readings as the panel sends them: d1 = g / 128, d2 = g % 128.
Bytes Analog(uint8_t byStatus, int g) { return {byStatus, uint8_t(g >> 7), uint8_t(g & 0x7F)}; }
// Puts several messages into one read.
Bytes Join(std::initializer_list<Bytes> l) {
  Bytes v;
  for (const Bytes& b : l) v.insert(v.end(), b.begin(), b.end());
  return v;
}

struct SParserCase {
  const char* m_pszName;
  std::vector<Bytes> m_vReads;  // one element per read
  Lines m_vUi;
  Lines m_vSeams;
  // The boot mode afterwards. 127 is the value after a reset, so it means that no mode was taken.
  int m_nBootMode;
};

// Searches the whole log, because other frames may stand before or after the one wanted.
bool HasFrame(const PanelModel& m, const Bytes& rk) {
  for (const Bytes& f : m.frames)
    if (f == rk) return true;
  return false;
}
}  // namespace

// Volume is the reading / 64, so 0x3FFF and 0x3FC0 are both 255 and the second is not reported.
// The UI gets the raw X reading, but the hub gets a bend just when it moves far enough: 8200 adds
// none to 8192, while 8224 gives 20 40, or 64 * 128 + 32. Y / 64 is measured from 128: 200 gives
// controller 1 the value 72, and 100 gives controller 2 the value 28 after controller 1 went to 0.
// A Y of 0 counts as 1, hence 127.
TEST(PanelLinkTest, ParserCases) {
  const SParserCase kaCases[] = {
      {"switch press and release", {{0x80, 5, 0x7F, 0x80, 5, 0}}, {"onSwitch(5,1)", "onSwitch(5,0)"}, {}, 127},
      {"any switch status, the last id", {{0x8F, 48, 1}}, {"onSwitch(48,1)"}, {}, 127},
      {"switch ids above 49 are dropped", {{0x80, 50, 1, 0x80, 127, 1, 0x80, 49, 1}}, {"onSwitch(49,1)"}, {}, 127},
      {"dial as received", {{0x90, 0, 0x7F, 0x92, 1, 3}}, {"onDial(0,127)", "onDial(1,3)"}, {}, 127},
      {"split across reads", {{0x80}, {7, 1, 0x90, 0, 1}}, {"onSwitch(7,1)", "onDial(0,1)"}, {}, 127},
      {"a lost byte costs one message", {{0x80, 7, 0x80, 8, 1, 0x90, 0, 2}}, {"onSwitch(8,1)", "onDial(0,2)"}, {}, 127},
      {"data where a status is due", {{0x05, 0x7F, 0x80, 3, 1, 0x22}}, {"onSwitch(3,1)"}, {}, 127},
      {"a status mid-message restarts", {{0x80, 0x90, 2, 1}}, {"onDial(2,1)"}, {}, 127},
      {"same volume twice", {Join({Analog(0xA0, 0x3FFF), Analog(0xA0, 0x3FC0)})}, {"onAnalog(0,255)"}, {"volume 1.0000"}, 127},
      {"volume 0", {Analog(0xA0, 0x3F)}, {"onAnalog(0,0)"}, {"volume 0.0000"}, 127},
      {"joystick X: same band, no new bend",
       {Join({Analog(0xA1, 8192), Analog(0xA1, 8200), Analog(0xA1, 8224)})},
       {"onAnalog(1,8192)", "onAnalog(1,8200)", "onAnalog(1,8224)"},
       {"hub E0 00 40", "hub E0 20 40"},
       127},
      {"joystick X extreme", {Analog(0xA1, 0x3FFF)}, {"onAnalog(1,16383)"}, {"hub E0 7F 7F"}, 127},
      {"joystick Y 200 then 100", {Join({Analog(0xA2, 200 * 64), Analog(0xA2, 100 * 64)})},
       {"onAnalog(2,12800)", "onAnalog(2,6400)"}, {"hub B0 02 00", "hub B0 01 48", "hub B0 01 00", "hub B0 02 1C"}, 127},
      {"joystick Y 50 then centre", {Join({Analog(0xA2, 50 * 64), Analog(0xA2, 128 * 64)})},
       {"onAnalog(2,3200)", "onAnalog(2,8192)"}, {"hub B0 02 4E", "hub B0 02 00"}, 127},
      {"joystick Y 0 counts as 1", {Join({Analog(0xA2, 0), Analog(0xA2, 64)})}, {"onAnalog(2,0)", "onAnalog(2,64)"},
       {"hub B0 02 7F"}, 127},
      {"status replies", {{0xE0, 0x01, 9, 0xE0, 0x10, 1, 0xE0, 0x20, 5, 0xE0, 0x30, 3}}, {}, {}, 9},
      {"boot mode 14 is ignored", {{0xE0, 0x01, 14}}, {}, {}, 127},
      {"other statuses are consumed", {{0xA3, 1, 2, 0xB0, 1, 2, 0xF0, 1, 2, 0x80, 1, 1}}, {"onSwitch(1,1)"}, {}, 127},
  };
  for (const SParserCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    test::RecordingSeams oSeams;
    test::UiMessages oUi;
    // Also forgets the last volume and joystick values. Otherwise a case that starts with the
    // value of an earlier one would report nothing.
    resetPanelParser();
    resetBootMode();
    for (const Bytes& rkRead : rk.m_vReads) panelParseInput(rkRead.data(), rkRead.size());
    EXPECT_EQ(rk.m_vUi, oUi.take());
    EXPECT_EQ(rk.m_vSeams, oSeams.take());
    EXPECT_EQ(rk.m_nBootMode, getBootMode());
  }
}

TEST(PanelLinkTest, VersionRepliesAboveOneHundredTwentySevenAreNotStored) {
  resetPanelVersion();
  const Bytes k = {0xE0, 0x10, 1, 0xE0, 0x20, 5};
  panelParseInput(k.data(), k.size());
  EXPECT_EQ(1, getPanelVersionMajor());
  EXPECT_EQ(5, getPanelVersionMinor());
  // A refused value leaves the stored one as it was.
  setPanelVersionMajor(128);
  EXPECT_EQ(1, getPanelVersionMajor());
}

TEST(PanelLinkTest, RepostOfTheMasterVolumeOnlyOnceAValueCame) {
  test::RecordingSeams oSeams;
  test::UiMessages oUi;
  resetPanelParser();
  // No volume has come since the reset, so there is nothing to repost.
  panelRepostMasterVolume();
  EXPECT_TRUE(oUi.take().empty());
  // 0x2000 is 8192, and 8192 / 64 = 128. The repost gives the UI the same message again.
  const Bytes k = Analog(0xA0, 0x2000);
  panelParseInput(k.data(), k.size());
  panelRepostMasterVolume();
  EXPECT_EQ((Lines{"onAnalog(0,128)", "onAnalog(0,128)"}), oUi.take());
}

// The panel answers with mode 0 and version 1.05, the same as the board's image, so nothing is
// flashed. The start-up frame, the status request and a closing analog command are then all that
// is sent.
LINK_TEST(PanelLinkTest, StartUpAgainstTheSimulatorAsksModeAndVersionAndEndsReady) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;
  PanelSimulator::Options tOptions;
  tOptions.bootMode = 0;
  PanelSimulator oPanel(oBoard.root(), tOptions);
  ASSERT_TRUE(oPanel.ok()) << oPanel.error();
  testing::internal::CaptureStdout();
  startPanelLink();
  for (int i = 0; i < 3000 && !isPanelReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string sOut = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(isPanelReady());
  EXPECT_EQ(0, getBootMode());
  EXPECT_NE(std::string::npos, sOut.find("Boot Mode : ")) << sOut;
  EXPECT_NE(std::string::npos, sOut.find("Panel Version: 01.05\n")) << sOut;
  EXPECT_EQ(std::string::npos, sOut.find("update panel")) << sOut;
  // The link can be ready before the simulator has read the last frame, so the frames are waited
  // for on their own.
  ASSERT_TRUE(oPanel.waitFor([](const PanelModel& m) { return m.frames.size() >= 3; }, 2000));
  const std::vector<Bytes> kvStartup = {{0xF0, 1, 0x7F, 1, 1}, {0xF0, 1, 0x7F, 0, 1}, {0xF0, 1, 0x0F, 0, 0}};
  EXPECT_EQ(kvStartup, oPanel.model().frames);
  EXPECT_TRUE(oBoard.calls("/home/root/tmp/write-panel-flash.log").empty());

  // The link carries both ways: frames out, switches in.
  test::UiMessages oUi;
  panelSendLedCommand(1, 13, 127);
  EXPECT_TRUE(oPanel.waitFor([](const PanelModel& m) { return m.ledLevel[13] == 127; }, 2000));
  oPanel.pressSwitch(8, true);
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Lines v = oUi.take();
    if (!v.empty()) {
      EXPECT_EQ(Lines{"onSwitch(8,1)"}, v);
      break;
    }
  }

  // No child the runner starts holds the line or the link's other descriptors.
  const std::string sFile = oBoard.path("/fds");
  // The shell lists its own open descriptors into a file on the board. The simulated line is a
  // pseudo-terminal, so a line descriptor that the child inherited would show as /dev/pts/. The
  // runner returns 1 for success here.
  ASSERT_EQ(1, runShellCommand(("exec > " + shellQuote(sFile) + "; for f in /proc/$$/fd/*; do readlink $f; done; true").c_str()));
  const std::string sFds = oBoard.read("/fds");
  EXPECT_EQ(std::string::npos, sFds.find("/dev/pts/")) << sFds;
  EXPECT_EQ(std::string::npos, sFds.find("eventpoll")) << sFds;
}

// Without an answer the version stays -1.-1, which differs from the image's 1.05, so the flash
// tool is run. The line is reopened after that, and the test then checks both directions on it.
LINK_TEST(PanelLinkTest, SilentPanelIsFlashedWithTheImageAndTheReopenedLineWorks) {
  resetBootMode();  // a silent panel leaves what the process held before
  resetPanelVersion();
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;
  PanelSimulator::Options tOptions;
  tOptions.silent = true;
  PanelSimulator oPanel(oBoard.root(), tOptions);
  ASSERT_TRUE(oPanel.ok()) << oPanel.error();
  testing::internal::CaptureStdout();
  startPanelLink();
  // Allows more time than the other start-ups, as the link waits for answers that do not come and
  // then flashes.
  for (int i = 0; i < 5000 && !isPanelReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string sOut = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(isPanelReady());
  EXPECT_EQ(127, getBootMode());
  EXPECT_EQ(-1, getPanelVersionMajor());
  // The made board's image (1.05), read whole with its magic: no image, no flashing.
  EXPECT_NE(std::string::npos,
            sOut.find("Boot Mode : 127\nPanel Version: -1.-1\ncorrect panel version: 1.05\nupdate panel\n"))
      << sOut;
  // The log holds one line per run of the flash tool, so this also proves that it ran once.
  EXPECT_EQ(Lines{oBoard.path("/home/root/tmp/m52600_Panel.bin")}, oBoard.calls("/home/root/tmp/write-panel-flash.log"));
  // After the reopen: the closing frame arrives and the panel's answer is heard.
  EXPECT_TRUE(oPanel.waitFor([](const PanelModel& m) { return HasFrame(m, {0xF0, 1, 0x0F, 0, 0}); }, 2000));
  const Bytes kStatus = {0xE0, 0x01, 3};
  oPanel.sendRaw(kStatus);
  // Polls for up to about two seconds. The mode was 127 before, so 3 can come just from the bytes
  // sent above.
  for (int i = 0; i < 400 && getBootMode() != 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(3, getBootMode());
}

// The panel reports mode 11. The version frame has to stand between the status request and the
// closing command, and its data are pairs of a character and a dot flag, which makes six bytes for
// 2.13.
LINK_TEST(PanelLinkTest, BootModesOneElevenThirteenShowTheSystemVersionInTheTempoField) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;  // main system version 2.13
  PanelSimulator::Options tOptions;
  tOptions.bootMode = 11;
  PanelSimulator oPanel(oBoard.root(), tOptions);
  ASSERT_TRUE(oPanel.ok());
  testing::internal::CaptureStdout();
  startPanelLink();
  for (int i = 0; i < 3000 && !isPanelReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(oPanel.waitFor([](const PanelModel& m) { return m.frames.size() >= 4; }, 2000));
  const std::vector<Bytes> kv = {{0xF0, 1, 0x7F, 1, 1},
                                 {0xF0, 1, 0x7F, 0, 1},
                                 {0xF0, 6, 0x0C, 6, '2', 1, '1', 0, '3', 0},  // "213", the dot after the 2
                                 {0xF0, 1, 0x0F, 0, 0}};
  EXPECT_EQ(kv, oPanel.model().frames);
}

LINK_TEST(PanelLinkTest, TransmitKeepsEveryByteInOrderThroughAFullLineAndDropsWholeSendsPastTheCap) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;
  PanelSimulator oPanel(oBoard.root(), {});
  ASSERT_TRUE(oPanel.ok());
  testing::internal::CaptureStdout();
  startPanelLink();
  for (int i = 0; i < 3000 && !isPanelReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  testing::internal::GetCapturedStdout();
  // Waits for the three start-up frames first, since the comparison at the end skips exactly that
  // many.
  ASSERT_TRUE(oPanel.waitFor([](const PanelModel& m) { return m.frames.size() >= 3; }, 2000));

  // The panel stops reading: the line fills, writes come back short or EAGAIN.
  oPanel.pauseReading(true);
  std::vector<Bytes> vSent;
  uint32_t uDroppedBefore = panelDroppedSendCount();
  size_t uAccepted = 0;
  // The data start one higher in each frame and the command alternates between 21 and 20, so a
  // lost, swapped or damaged frame would not match its neighbour's place.
  for (int n = 0; n < 600; ++n) {
    Bytes vData(65);
    for (int i = 0; i < 65; ++i) vData[size_t(i)] = uint8_t((n + i) & 0x7F);
    const uint32_t uBefore = panelDroppedSendCount();
    panelSendFrame(0x0C, n % 2 ? 20 : 21, vData.data(), vData.size());
    // An unchanged drop count means that the frame was accepted. Those frames alone are kept as
    // the expected ones, because how many fit depends on how much the line itself takes.
    if (panelDroppedSendCount() == uBefore) {
      Bytes vFrame = {0xF0, 65, 0x0C, uint8_t(n % 2 ? 20 : 21)};
      vFrame.insert(vFrame.end(), vData.begin(), vData.end());
      vSent.push_back(vFrame);
      ++uAccepted;
    }
  }
  EXPECT_GT(panelDroppedSendCount(), uDroppedBefore);  // 600 frames of 69 bytes pass the cap
  // The cap holds for what waits in the buffer, not for bytes already handed to the line.
  EXPECT_LE(panelPendingBytes(), kPanelPendingCap);
  oPanel.pauseReading(false);
  ASSERT_TRUE(oPanel.waitFor([&](const PanelModel& m) { return m.frames.size() >= 3 + uAccepted; }, 10000));
  const PanelModel tModel = oPanel.model();
  // A send cut in the middle would leave bytes that belong to no frame.
  EXPECT_EQ(0u, tModel.strayBytes);
  // Has to stop the test on a mismatch, because the comparison below reads as many frames as were
  // accepted.
  ASSERT_EQ(3 + uAccepted, tModel.frames.size());
  EXPECT_TRUE(std::equal(vSent.begin(), vSent.end(), tModel.frames.begin() + 3));
}

// No link is started here, so nothing empties the buffer and the pending bytes just add up. The
// exact counts need a process in which nothing was queued or dropped before.
TEST(PanelLinkTest, SendAllocatesNothingOnceTheBufferHasItsRoomAndDropsWholeCallsPastTheCap) {
  const uint8_t abyFrame[6] = {0xF0, 0x02, 0x0E, 0x01, 0x0D, 0x7F};
  // The first call may allocate the buffer, so it is made before the allocations are counted. It
  // is also the reason why the loop below starts at 1.
  panelSend(abyFrame, sizeof abyFrame);
  const size_t uBefore = test::HeapAllocations();
  // The division rounds down, so this many calls fit and fewer than six bytes remain. One more
  // frame therefore cannot fit.
  const size_t uCalls = kPanelPendingCap / sizeof abyFrame;
  for (size_t i = 1; i < uCalls; ++i) panelSend(abyFrame, sizeof abyFrame);
  EXPECT_EQ(uBefore, test::HeapAllocations());
  EXPECT_EQ(0u, panelDroppedSendCount());
  EXPECT_EQ(uCalls * sizeof abyFrame, panelPendingBytes());
  panelSend(abyFrame, sizeof abyFrame);  // would pass the cap: dropped whole
  EXPECT_EQ(1u, panelDroppedSendCount());
  // The pending count is unchanged, so no part of the dropped frame was queued.
  EXPECT_EQ(uCalls * sizeof abyFrame, panelPendingBytes());
}
