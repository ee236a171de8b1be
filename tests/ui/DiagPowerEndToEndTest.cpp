// The built instrument in its diagnosis boot modes on the host board, with both simulators: the
// key scanner's DC-jack and battery frames take the DC-jack page on to the audio page, and the
// auto power-off page, opened by the jig, waits for the adapter to be pulled, then powers the
// board off through both controllers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/midi/SysExRouter.h"
#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "support/JigKit.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"

namespace {

using hostboard::PanelModel;

constexpr int kOctaveUp = 24;

std::vector<uint8_t> Rendered(const std::string& text, int font) {
  std::vector<uint8_t> v(kLcdLineColumns, 0);
  api::lcd::renderText(text.c_str(), v.data(), kLcdLineColumns, font, 1);
  return v;
}

// A line showing the text, in either font.
bool Shows(const uint8_t* line, const std::string& text) {
  const std::vector<uint8_t> shown(line, line + kLcdLineColumns);
  return shown == Rendered(text, 0) || shown == Rendered(text, 1);
}

class DiagnosisBoard {
 public:
  DiagnosisBoard(int bootMode, int dcJack) {
    char folder[] = "/tmp/m52600-diagXXXXXX";
    if (!mkdtemp(folder)) return;
    m_board = folder;
    if (!hostboard::makeBoard(m_board, M52600_SOURCE_DIR, M52600_BUILD_DIR, M52600_EMULATOR)) return;
    hostboard::PanelSimulator::Options panel;
    panel.bootMode = bootMode;
    m_panel.reset(new hostboard::PanelSimulator(m_board, panel));
    hostboard::KeyScannerSimulator::Options scanner;
    scanner.dcJack = dcJack;
    m_keys.reset(new hostboard::KeyScannerSimulator(m_board, scanner));
    if (!m_panel->ok() || !m_keys->ok()) return;
    m_run.reset(new hostboard::InstrumentRun(m_board, M52600_BUILD_DIR, M52600_EMULATOR));
    m_started = m_run->start();
  }
  ~DiagnosisBoard() {
    const bool failed = testing::Test::HasFailure();
    if (failed && m_run) std::printf("%s\nboard folder kept: %s\n", m_run->output().c_str(), m_board.c_str());
    m_run.reset();
    m_keys.reset();
    m_panel.reset();
    if (!m_board.empty() && !failed) std::system(("rm -rf " + m_board + " " + m_board + ".make-board.log").c_str());
  }
  bool started() const { return m_started; }
  const std::string& folder() const { return m_board; }
  hostboard::PanelSimulator& panel() { return *m_panel; }
  hostboard::KeyScannerSimulator& keys() { return *m_keys; }
  void tap(int id) {
    m_panel->pressSwitch(id, true);
    m_panel->pressSwitch(id, false);
  }
  bool upper(const std::string& text, int timeoutMs = 20000) {
    return m_panel->waitFor([&](const PanelModel& m) { return Shows(m.upperLine, text); }, timeoutMs);
  }
  bool lower(const std::string& text, int timeoutMs = 10000) {
    return m_panel->waitFor([&](const PanelModel& m) { return Shows(m.lowerLine, text); }, timeoutMs);
  }

 private:
  std::string m_board;
  std::unique_ptr<hostboard::PanelSimulator> m_panel;
  std::unique_ptr<hostboard::KeyScannerSimulator> m_keys;
  std::unique_ptr<hostboard::InstrumentRun> m_run;
  bool m_started = false;
};

// Boot mode 6 starts on the main-board page; OCTAVE + opens the DC-jack page, which asks the
// scanner for the jack and, once it is pulled and plugged again, for battery readings.
TEST(DiagPowerEndToEnd, TheScannersJackAndBatteryFramesTakeTheDcJackPageToTheAudioPage) {
  DiagnosisBoard board(6, 1);
  ASSERT_TRUE(board.started());
  ASSERT_TRUE(board.upper("Internal", 90000)) << "the main-board page";
  board.tap(kOctaveUp);
  ASSERT_TRUE(board.upper("DC Jack"));
  ASSERT_TRUE(board.lower("unplug"));
  board.keys().battery(3300);  // what the scanner answers from now on
  board.keys().dcJack(0);
  ASSERT_TRUE(board.lower("battery ad test"));
  EXPECT_TRUE(board.lower("plug again")) << "four readings at 3300";
  board.keys().battery(8192);
  board.keys().dcJack(1);
  EXPECT_TRUE(board.upper("Audio")) << "four readings at 8192";
}

// Boot mode 13: the jig opens the last test, auto power-off, through the USB MIDI gadget.
TEST(DiagPowerEndToEnd, AutoPowerOffWaitsForTheUnpluggedAdapterAndPowersBothControllersOff) {
  DiagnosisBoard board(13, 1);
  ASSERT_TRUE(board.started());
  ASSERT_TRUE(board.upper("Check", 90000)) << "the internal-test page";
  jigkit::CJig jig(board.folder() + "/dev/snd/hostmidi/0-0");
  ASSERT_TRUE(jig.listening());
  const uint8_t id = app::midi::kDefaultJigManufacturerId;
  ASSERT_TRUE(jig.send({0xF0, id, 0x22, 0x22, 0x03, 0x11, 11, 1, 0xF7}));  // selectTest(11, 1)
  ASSERT_TRUE(board.upper("Power Off"));
  EXPECT_TRUE(board.lower("Unplug Adptr"));
  const jigkit::Message test = {0xF0, id, 0x22, 0x00, 0x01, 0x4C, 0x6F, 11, 0xF7};
  const jigkit::Message step1 = {0xF0, id, 0x22, 0x00, 0x01, 0x4C, 0x6D, 1, 0xF7};
  const std::vector<jigkit::Message> replies = jig.quietFor(500);  // the internal test's item frame first
  EXPECT_NE(replies.end(), std::search(replies.begin(), replies.end(), &test, &test + 1))
      << "the page reports its test";
  EXPECT_EQ(step1, replies.back()) << "and then its first step";
  board.keys().dcJack(0);
  ASSERT_TRUE(board.lower("Push [#]"));
  EXPECT_EQ(0, board.keys().log().powerOffs);
  board.tap(kOctaveUp);
  ASSERT_TRUE(board.lower("OFF!!"));
  EXPECT_TRUE(board.keys().waitFor([](const hostboard::KeyScannerLog& t) { return t.powerOffs == 1; }, 20000))
      << "3.5 s after OFF!!";
  EXPECT_TRUE(board.panel().waitFor([](const PanelModel& m) { return m.powerOffs == 1; }, 5000));
}

}  // namespace
