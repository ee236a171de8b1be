// The factory jig end to end on a made board: requests written into the USB MIDI gadget's
// FIFO reach the diagnosis through the MIDI input thread and the hub, and the replies come
// back on the gadget's output, byte by byte; the amplifier request runs the board's i2cset
// stand-in; requests from the jig meet operator presses on the UI.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/app/LoggingPage.h"
#include "app/BoardRoot.h"
#include "app/midi/RawMidi.h"
#include "app/midi/SysExRouter.h"
#include "services/DeviceTestKit.h"
#include "services/PanelLink.h"
#include "support/JigKit.h"
#include "ui/FrontController.h"
#include "ui/PageManager.h"
#include "ui/UiTestKit.h"
#include "ui/diag/DiagPages.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/JigSysEx.h"
#include "support/app/FrontStandIns.h"

namespace {

namespace diag = m52600::ui::diag;
using jigkit::Message;
constexpr uint8_t kId = 0x41;

void WriteFile(const std::string& path, const char* text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fputs(text, f);
  std::fclose(f);
}

// A made board (the gadget "f_midi" and a second device, the board's tools first on PATH) with
// fuse words of the test's own, the diagnosis root in boot mode 11 and the program's MIDI
// devices with their input thread.
class JigBench {
 public:
  JigBench() : m_board(Board()) {
    app::setBoardRoot(m_board.root().c_str());
    WriteFile(m_board.path("/sys/fsl_otp/HW_OCOTP_CFG1"), "0xa5123456\n");
    WriteFile(m_board.path("/sys/fsl_otp/HW_OCOTP_CFG0"), "0x89abcdef\n");
    setBootMode(11);
    m52600::ui::setDiagnosisStartDelayMs(0);
    m52600::ui::resetPageManager();
    test::installPageFactory(&m52600::ui::buildDiagnosisPage);
    diag::resetDiagSequence();
    diag::resetJigState();
    app::midi::setJigManufacturerId(kId);
    m_jig.reset(new jigkit::CJig(m_board.path("/dev/snd/hostmidi/0-0")));
    m_input = std::thread([this] { app::midi::rawMidi().runInputLoop(app::midi::hubInputSink(), &m_stop); });
    m_kit.reset(new test::UiRootKit(1));
    m_kit->take();
  }
  ~JigBench() {
    m_stop = true;
    m_input.join();
    m_kit.reset();
    test::installPageFactory(&m52600::ui::buildLoggingPage);
  }
  bool ready() const { return s_made && s_outputOpened && m_jig->listening(); }
  jigkit::CJig& jig() { return *m_jig; }
  const test::MadeBoard& board() const { return m_board; }
  // Lets the UI thread's part (the test's thread) handle what the requests posted.
  void runUi(int ms = 50) {
    for (int i = 0; i < ms; ++i) {
      m_kit->take();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void press(int id) {
    m_kit->post(ui_core::Message_Switch, id, 1);
    m_kit->post(ui_core::Message_Switch, id, 0);
    m_kit->take();
  }

 private:
  // One board and the process's MIDI devices open once, as in the program: the first bench
  // makes the board, lists its devices and opens their inputs and output, and the later ones
  // sweep the same ports.
  static test::MadeBoard& Board() {
    static test::MadeBoard s_board;
    static const bool s_opened = [] {
      s_made = s_board.made();
      app::setBoardRoot(s_board.root().c_str());
      app::midi::RawMidi& midi = app::midi::rawMidi();
      midi.setListingStream(nullptr);
      midi.enumerateMidiDevices();
      s_outputOpened = midi.openOutput(0) == 0;
      midi.openMidiInputs();
      return true;
    }();
    (void)s_opened;
    return s_board;
  }
  static inline bool s_made = false;
  static inline bool s_outputOpened = false;

  test::MadeBoard& m_board;
  std::unique_ptr<jigkit::CJig> m_jig;
  std::unique_ptr<test::UiRootKit> m_kit;
  std::atomic<bool> m_stop{false};
  std::thread m_input;
};

Message Request(std::initializer_list<uint8_t> body) {
  Message m = {0xF0, kId, 0x22, 0x22};
  for (uint8_t b : body) m.push_back(b);
  m.push_back(0xF7);
  return m;
}
Message Reply(std::initializer_list<uint8_t> body) {
  Message m = {0xF0, kId, 0x22, 0x00, 0x01, 0x4C};
  for (uint8_t b : body) m.push_back(b);
  m.push_back(0xF7);
  return m;
}

TEST(JigEndToEnd, RequestsThroughTheGadgetAreAnsweredOnIt) {
  JigBench bench;
  ASSERT_TRUE(bench.ready());
  struct Case {
    const char* what;
    Message request;
    std::vector<Message> replies;
    const char* mute = nullptr;  // the value the request writes to the amplifier's mute register
  } const cases[] = {
      {"unique id byte 0", Request({0x07, 0x01, 0x00, 0x00, 0x01}), {Reply({0x07, 0x01, 0x00, 0x01, 0x25})}},
      {"unique id byte 4", Request({0x07, 0x01, 0x04, 0x00, 0x01}), {Reply({0x07, 0x01, 0x04, 0x01, 0x09})}},
      {"unique id with value 2", Request({0x07, 0x01, 0x00, 0x00, 0x02}), {}},
      {"amplifier off", Request({0x07, 0x00, 0x01, 0x00, 0x00}), {Reply({0x07, 0x00, 0x01, 0x00, 0x00})}, "0x03"},
      {"amplifier on", Request({0x07, 0x00, 0x01, 0x00, 0x01}), {Reply({0x07, 0x00, 0x01, 0x00, 0x7F})}, "0x00"},
      {"too short", Request({0x07, 0x01, 0x00}), {}},
      {"another maker", {0xF0, kId + 1, 0x22, 0x22, 0x07, 0x01, 0x00, 0x00, 0x01, 0xF7}, {}},
      {"not SysEx of the jig", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {}},
      // Test 7 of the default sequence is the pause page: it reports at entry and again on
      // the jig's step 1.
      {"select the pause test", Request({0x03, 0x11, 0x07, 0x01}),
       {Reply({0x6F, 0x07}), Reply({0x6D, 0x01}), Reply({0x6F, 0x07}), Reply({0x6D, 0x01})}},
      {"start the internal test", Request({0x07, 0x00, 0x00, 0x00, 0x00}), {Reply({0x07, 0x00, 0x00, 0x00, 0x7F})}},
  };
  const char* const kI2csetLog = "/host/bin/i2cset.log";
  for (const Case& c : cases) {
    const size_t writes = bench.board().calls(kI2csetLog).size();
    ASSERT_TRUE(bench.jig().send(c.request)) << c.what;
    bench.runUi();
    if (c.replies.empty())
      EXPECT_EQ(std::vector<Message>{}, bench.jig().quietFor(100)) << c.what;
    else
      EXPECT_EQ(c.replies, bench.jig().replies(c.replies.size())) << c.what;
    // The reply follows the write, so the i2cset stand-in has logged it by now.
    const std::vector<std::string> logged = bench.board().calls(kI2csetLog);
    const std::vector<std::string> made(logged.begin() + std::ptrdiff_t(std::min(writes, logged.size())), logged.end());
    if (c.mute) {
      EXPECT_EQ(std::vector<std::string>{std::string("-f -y 1 0x2a 0x06 ") + c.mute}, made) << c.what;
      EXPECT_EQ(std::string(c.mute) + "\n", bench.board().read("/var/i2c/1/0x2a/0x06")) << c.what;
    } else {
      EXPECT_EQ(std::vector<std::string>{}, made) << c.what;
    }
  }
  EXPECT_EQ(m52600::ui::PageId_DiagInternalTest, m52600::ui::currentPage());
  ASSERT_TRUE(bench.jig().send(Request({0x70, 0x01, 0x30, 0x60})));
  bench.runUi();
  EXPECT_EQ(48, diag::keyTestVelocityMin());
  EXPECT_EQ(96, diag::keyTestVelocityMax());
  EXPECT_TRUE(diag::isJigReplyReceived());
}

TEST(JigEndToEnd, JigRequestsAndOperatorPressesMoveOneSequence) {
  JigBench bench;
  ASSERT_TRUE(bench.ready());
  std::atomic<bool> done{false};
  std::thread jig([&] {
    for (int i = 0; i < 300; ++i) {
      const uint8_t sub = uint8_t(i % 4);  // next step, previous step, next test, previous test
      bench.jig().send(Request({0x03, sub}));
      if (i % 10 == 0) bench.jig().send(Request({0x03, 0x11, uint8_t(1 + i % 9), 0x02}));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
  });
  while (!done) {
    bench.press(43);
    bench.press(42);
  }
  jig.join();
  bench.runUi();
  EXPECT_GE(diag::currentTest(), 0);
  EXPECT_LT(diag::currentTest(), 11);
  EXPECT_GE(diag::currentStep(), 0);
}

}  // namespace
