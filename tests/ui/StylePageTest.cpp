#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramSeams.h"
#include "app/EnginePump.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/state/AppState.h"
#include "app/style/StyleCalls.h"
#include "app/style/StyleSelection.h"
#include "presetfix/DemoPresets.h"
#include "presetfix/PresetFiles.h"
#include "services/DeviceTestKit.h"
#include "ui/core/LcdModel.h"
#include "ui/FunctionEffectPage.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/MusicStylePage.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "support/app/LoggingPage.h"
#include "ui/PartHelpers.h"
#include "ui/QuickPopups.h"
#include "ui/StylePage.h"
#include "ui/StyleTransport.h"
#include "ui/SwitchState.h"
#include "ui/UiTestKit.h"
#include "FrontRecorder.h"
#include "support/app/SeamStandIns.h"
#include "support/app/FrontStandIns.h"
#include "app/FrontTables.h"

namespace {
using hostboard::PanelModel;
namespace ui = m52600::ui;

std::string g_arranger;
void arrangerByte(unsigned char byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  g_arranger += (g_arranger.empty() ? "" : " ") + std::string(text);
}
std::string takeArranger() {
  std::string s;
  s.swap(g_arranger);
  return s;
}

// What the style page needs before the UI root builds it: the fixture styles (three) and
// keyboard sets (two), the page factory and functions, the arranger's bytes recorded and the
// song recorder quiet.
struct Installs {
  Installs() {
    resetAppState();
    api::midi::init();
    ui::resetPartHelpers();
    ui::resetQuickPopups();
    ui::resetStylePages();
    test::installStylePageEntries();
    test::useStylePages();
    quietRecorder();
    test::installArrangerByteRecorder(&arrangerByte);
    presets::clearPresetTables();
    load(&api::style::appendStylePerformanceData, presetfix::MakeStylePerformanceFile(3, 2).Encode());
    load(&appendKeyboardSetData, presetfix::MakeKeyboardSetFile(2).Encode());
    load(&appendMusicStyleData, presetfix::MakeMusicStyleFile(4, 2).Encode());
  }
  static void quietRecorder() {
    ui::resetStyleTransport();
    ui::StyleTransportPeers quiet = app::programFrontCalls().styleTransport;
    quiet.isUserSongMax = [] { return false; };
    quiet.flushMidiBuffer = [] {};
    quiet.clearSong = [] {};
    quiet.recAll = [] {};
    quiet.recstopAll = [] {};
    test::editFrontCalls([&](auto& c) {
      c.styleTransport = quiet;
      c.songs.goToTop = [] {};
      c.beatClock.restart = [] {};
    });
  }
  ~Installs() {
    test::installPageFactory(&m52600::ui::buildLoggingPage);
    test::installArrangerByteRecorder(nullptr);
    test::installStyleStandIns();
    ui::resetStyleTransport();
    test::editFrontCalls([&](auto& c) {
      const ui::FrontCalls program = app::programFrontCalls();
      c.styleTransport = program.styleTransport;
      c.songs.goToTop = program.songs.goToTop;
      c.beatClock.restart = program.beatClock.restart;
    });
    presets::clearPresetTables();
  }
  void load(int (*append)(const char*), const std::vector<uint8_t>& bytes) {
    const std::string file = "/tmp/m52600-stylepage-" + std::to_string(getpid()) + "-" + std::to_string(++m_files);
    ASSERT_TRUE(presetfix::WriteBytes(file, bytes));
    testing::internal::CaptureStdout();
    append(file.c_str());
    testing::internal::GetCapturedStdout();
    std::remove(file.c_str());
  }
  int m_files = 0;
};

// The style page built by the UI root on the test's thread, which drains the queue after
// each message.
class Bench {
 public:
  Bench() : m_kit(0) {
    m_kit.take();
    takeArranger();
  }
  void page(int id) { post(ui_core::Message_PageChange, id, 0); }
  // Another page, every state back to its start, and a new style page.
  void fresh() {
    page(ui::PageId_Setting);
    resetAppState();
    Installs::quietRecorder();
    ui::clearSwitchStates();
    ui::resetPartHelpers();
    ui::resetQuickPopups();
    page(ui::PageId_Style);
    takeArranger();
  }
  void post(uint32_t kind, intptr_t param, intptr_t value) {
    m_kit.post(kind, param, value);
    m_kit.take();
  }
  // What other threads posted, handled as the UI thread handles it.
  void drain() { m_kit.take(); }
  PanelModel panel() {
    api::lcd::updateLcd();
    m_rig.frames();
    return m_rig.panel().model();
  }

 private:
  test::RecordingSeams m_seams;
  test::PanelRig m_rig;
  test::FrontRecorder m_recorder;
  Installs m_installs;
  test::UiRootKit m_kit;
};

std::vector<uint8_t> upperLine(const PanelModel& m) { return {m.upperLine, m.upperLine + kLcdLineColumns}; }
std::vector<uint8_t> rendered(const char* text, int align) {
  std::vector<uint8_t> line(kLcdLineColumns, 0);
  api::lcd::renderText(text, line.data(), kLcdLineColumns, 1, align);
  return line;
}

// One panel input: a switch (id, state), a dial turn (id -1, raw delta), a tick (id -2), the
// arranger's style-activated message (id -3) or its element status (id -4, element << 8 | state).
struct Input {
  int id, value;
};
constexpr int kDial = -1, kTick = -2, kActivated = -3, kStatus = -4;

void send(Bench& bench, const Input& in) {
  if (in.id == kDial) bench.post(ui_core::Message_Dial, 0, in.value);
  else if (in.id == kTick) bench.post(ui_core::Message_Tick, 0, 0);
  else if (in.id == kActivated) bench.post(ui_core::Message_StyleActivated, 0, 0);
  else if (in.id == kStatus) bench.post(ui_core::Message_ArrangerStatus, in.value >> 8, in.value & 0xFF);
  else bench.post(ui_core::Message_Switch, in.id, in.value);
}

}  // namespace

LINK_TEST(StylePageTest, PressesAndDialTurnsGiveTheirActions) {
  struct Case {
    const char* name;
    ui::PanelMode mode;  // set before the inputs
    std::vector<Input> inputs;
    const char* arranger;  // the command bytes on the engine's MIDI input
    int page, transport, style, panelMode, selectedPart;
  };
  // Then the music-style page: chord detection reset and memory on by the style page's part,
  // the music style's tempo (90), and once more by its own.
  // To the song page and back: chord detection reset by the song page's construction, its
  // destruction and the style page's, then chord memory on.
  const char* kSongAndBack = "B5 52 3E B0 7B 00 B0 7B 00 B0 7B 00 B0 7B 00 B5 52 7E";
  const char* kToMusicStyle = "B5 52 3E B0 7B 00 B0 7B 00 B5 52 7E B5 53 5A B5 52 10 B0 7B 00 B5 52 7E";
  const Case cases[] = {
      {"START/STOP starts the style", ui::PanelMode_Style, {{8, 1}, {8, 0}}, "B5 52 7F", 0, 1, 0, 0, -1},
      {"START/STOP twice stops it", ui::PanelMode_Style, {{8, 1}, {8, 0}, {8, 1}}, "B5 52 7F B5 52 3F", 0, 0, 0, 0, -1},
      {"VARI 3/4 asks for variation 3", ui::PanelMode_Style, {{4, 1}}, "B5 52 42 B5 52 02", 0, 0, 0, 0, -1},
      {"COUNT IN while stopped", ui::PanelMode_Style, {{6, 1}}, "B5 52 4B B5 52 0B", 0, 0, 0, 0, -1},
      {"COUNT IN while running asks for a break", ui::PanelMode_Style, {{8, 1}, {6, 1}},
       "B5 52 7F B5 52 4A B5 52 0A", 0, 1, 0, 0, -1},
      {"COUNT IN while the break waits asks for nothing", ui::PanelMode_Style, {{8, 1}, {kStatus, 10 << 8 | 1}, {6, 1}},
       "B5 52 7F", 0, 1, 0, 0, -1},
      {"dial -1 wraps to the last style", ui::PanelMode_Style, {{kDial, 127}}, "", 0, 0, 2, 0, -1},
      {"dial -64 wraps modulo the count", ui::PanelMode_Style, {{kDial, 0x40}}, "", 0, 0, 2, 0, -1},
      {"dial delta from its low 7 bits", ui::PanelMode_Style, {{kDial, 0x181}}, "", 0, 0, 1, 0, -1},
      {"a dialled style blocks REC until activated", ui::PanelMode_Style, {{kDial, 1}, {kTick, 0}, {10, 1}}, "", 0, 0,
       1, 0, -1},
      {"REC works after the activation", ui::PanelMode_Style, {{kDial, 1}, {kTick, 0}, {kActivated, 0}, {10, 1}}, "",
       0, 2, 1, 0, -1},
      {"SYNCHRO ignored in record standby", ui::PanelMode_Style, {{10, 1}, {9, 1}}, "", 0, 2, 0, 0, -1},
      {"keyboard-set dial wraps over the sets and the style's own", ui::PanelMode_Pxs, {{kDial, 127}}, "", 0, 0, 0, 3,
       -1},
      {"SHIFT + UPPER 2 selects Upper2", ui::PanelMode_Style, {{46, 1}, {12, 1}, {12, 0}, {46, 0}}, "", 0, 0, 0, 4, 1},
      {"a later SHIFT tap returns to keyboard-set mode", ui::PanelMode_Style,
       {{46, 1}, {12, 1}, {12, 0}, {46, 0}, {46, 1}, {46, 0}}, "", 0, 0, 0, 3, -1},
      {"SHIFT + STYLE opens the music-style page", ui::PanelMode_Style, {{46, 1}, {0, 1}}, kToMusicStyle, 2, 0, 0, -2, -1},
      // The fixture has no songs: the song page sends the player back (its own test has songs).
      {"SONG opens the song page, which has no songs", ui::PanelMode_Style, {{1, 1}}, kSongAndBack, 0, 0, 0, 0, -1},
      {"SONG ignored while recording", ui::PanelMode_Style, {{8, 1}, {10, 1}, {1, 1}}, "B5 52 7F", 0, 3, 0, 0, -1},
  };
  Bench bench;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.fresh();
    ui::setPanelMode(c.mode);
    for (const Input& in : c.inputs) send(bench, in);
    EXPECT_EQ(takeArranger(), c.arranger);
    EXPECT_EQ(ui::currentPage(), c.page);
    EXPECT_EQ(ui::songTransportState(), c.transport);
    EXPECT_EQ(getStyleNumber(), c.style);
    if (c.panelMode != -2) {
      EXPECT_EQ(int(ui::panelMode()), c.panelMode);
    }
    EXPECT_EQ(ui::selectedPart(), c.selectedPart);
  }
}

LINK_TEST(StylePageTest, KeyboardSetDialAndPartMutes) {
  Bench bench;
  ui::setPanelMode(ui::PanelMode_Pxs);
  // Three choices (the style's own set-up and two sets): +4 lands on set 1.
  send(bench, {kDial, 4});
  EXPECT_EQ(getKeyboardSetNumber(), 1);
  send(bench, {kDial, 0x7E});  // -2
  EXPECT_EQ(getKeyboardSetNumber(), 2);
  // A part switch alone toggles its mute on release; with SHIFT it does not.
  send(bench, {13, 1});
  send(bench, {13, 0});
  EXPECT_EQ(getPartMuteSetting(2), 1);
  send(bench, {46, 1});
  send(bench, {13, 1});
  send(bench, {13, 0});
  send(bench, {46, 0});
  EXPECT_EQ(getPartMuteSetting(2), 1);
}

LINK_TEST(StylePageTest, EmptyListsLeaveTheNumbersAlone) {
  Bench bench;
  presets::clearPresetTables();
  ui::setPanelMode(ui::PanelMode_Style);
  setStyleNumber(1);
  send(bench, {kDial, 5});
  send(bench, {kTick, 0});
  EXPECT_EQ(getStyleNumber(), 1);
  ui::setPanelMode(ui::PanelMode_Pxs);
  send(bench, {kDial, 1});
  EXPECT_EQ(getKeyboardSetNumber(), 0);  // only the style's own set-up remains
}

LINK_TEST(StylePageTest, StyleHeldWithTheDialShowsTheStyleLevel) {
  Bench bench;
  const int before = getStyleVolume();
  send(bench, {0, 1});
  send(bench, {kDial, 0x7D});  // -3
  EXPECT_EQ(getStyleVolume(), std::max(0, before - 3));
  EXPECT_EQ(upperLine(bench.panel()), rendered("  Style Level", 0));
  send(bench, {0, 0});
  EXPECT_FALSE(ui::isQuickPopupOpen());
  EXPECT_EQ(upperLine(bench.panel()), rendered(api::style::getPxsName(getStyleNumber()).c_str(), 1));
}

LINK_TEST(StylePageTest, ADialledStyleBlinksAtOnceAndIsRequestedOnTheTick) {
  Bench bench;
  ui::setPanelMode(ui::PanelMode_Style);
  bench.panel();
  const int before = getPendingStyleRequest();
  send(bench, {kDial, 1});
  EXPECT_EQ(getStyleNumber(), 1);
  EXPECT_EQ(bench.panel().nameBlink, 1);
  EXPECT_EQ(upperLine(bench.panel()), rendered(api::style::getPxsName(1).c_str(), 1));
  EXPECT_EQ(getPendingStyleRequest(), before);  // not before the tick
  send(bench, {kTick, 0});
  EXPECT_EQ(getPendingStyleRequest(), 1);
  EXPECT_EQ(bench.panel().nameBlink, 1);
  // The engine takes the request and activates the style on the pump's thread: the style page
  // shows it, steady, and forgets a pending element once the UI thread has the message.
  ui::setPendingStyleElement(3);
  std::thread([] {
    setCurrentStyleRequest(1);
    api::style::updateStyleData();
  }).join();
  EXPECT_EQ(bench.panel().nameBlink, 1);
  EXPECT_EQ(ui::pendingStyleElement(), 3);
  bench.drain();
  PanelModel m = bench.panel();
  EXPECT_EQ(m.nameBlink, 0);
  EXPECT_EQ(upperLine(m), rendered(api::style::getPxsName(1).c_str(), 1));
  EXPECT_EQ(ui::pendingStyleElement(), -1);
  // A style chosen by MIDI in, on the hub's thread: shown blinking from the UI thread.
  std::thread([] { api::style::changeStyleFromMidi(2); }).join();
  EXPECT_EQ(upperLine(bench.panel()), rendered(api::style::getPxsName(1).c_str(), 1));
  bench.drain();
  m = bench.panel();
  EXPECT_EQ(m.nameBlink, 1);
  EXPECT_EQ(upperLine(m), rendered(api::style::getPxsName(2).c_str(), 1));
}

LINK_TEST(StylePageTest, TransportLedsOnThePanel) {
  Bench bench;
  struct Step {
    Input input;
    int startStop, rec, synchroRed, synchroGreen;
  } steps[] = {
      {{9, 1}, 0, 0, 0, 0},     // SYNCHRO armed: both LEDs dark until the style runs
      {{9, 1}, 0, 0, 127, 0},   // start and stop armed: red
      {{8, 1}, 127, 0, 0, 127}, // started: stop armed, green
      {{10, 1}, 127, 127, 0, 127},  // REC while running records
      {{8, 1}, 0, 0, 127, 0},   // the recording ends, the style stops, SYNCHRO re-arms
  };
  for (const Step& step : steps) {
    send(bench, step.input);
    const PanelModel m = bench.panel();
    SCOPED_TRACE(step.input.id);
    EXPECT_EQ(m.ledLevel[13], step.startStop);
    EXPECT_EQ(m.ledLevel[16], step.rec);
    EXPECT_EQ(m.ledLevel[14], step.synchroRed);
    EXPECT_EQ(m.ledLevel[15], step.synchroGreen);
  }
}

LINK_TEST(StylePageTest, LeavingThePageStopsTheStyle) {
  Bench bench;
  send(bench, {8, 1});
  ASSERT_EQ(ui::songTransportState(), 1);
  takeArranger();
  bench.page(ui::PageId_Setting);
  EXPECT_EQ(ui::songTransportState(), 0);
  EXPECT_NE(takeArranger().find("B5 52 3F"), std::string::npos);
}

LINK_TEST(StylePageTest, MusicStylePageComesAndGoesWithStyle) {
  Bench bench;
  ASSERT_EQ(getMusicStyleCount(), 4);
  struct Step {
    Input input;
    int page;
  };
  const Step steps[] = {
      {{46, 1}, 0}, {{0, 1}, 2},  // SHIFT + STYLE opens the page
      {{0, 0}, 2},                // the release that opened it stays on it
      {{46, 0}, 2}, {{0, 1}, 2},  {{0, 0}, 0},  // the next STYLE tap returns
  };
  for (const Step& step : steps) {
    send(bench, step.input);
    EXPECT_EQ(ui::currentPage(), step.page) << step.input.id << "," << step.input.value;
  }
}

LINK_TEST(StylePageTest, MusicStyleDialBlocksStartUntilActivated) {
  Bench bench;
  bench.page(ui::PageId_MusicStyle);
  ASSERT_EQ(ui::panelMode(), ui::PanelMode_MusicStyle);
  takeArranger();
  send(bench, {kDial, 127});  // -1 from music style 0
  EXPECT_EQ(ui::currentMusicStyleIndex(), 3);
  send(bench, {8, 1});
  EXPECT_EQ(ui::songTransportState(), 0);
  send(bench, {kActivated, 0});
  send(bench, {8, 1});
  EXPECT_EQ(ui::songTransportState(), 1);
  EXPECT_NE(takeArranger().find("B5 52 7F"), std::string::npos);
  // Turning the dial stops the style; -64 wraps modulo four.
  send(bench, {kDial, 0x40});
  EXPECT_EQ(ui::currentMusicStyleIndex(), 3);
  EXPECT_EQ(ui::songTransportState(), 0);
  // In record standby the dial does nothing.
  send(bench, {10, 1});
  ASSERT_EQ(ui::songTransportState(), 2);
  send(bench, {kDial, 1});
  EXPECT_EQ(ui::currentMusicStyleIndex(), 3);
}

LINK_TEST(StylePageTest, ASongRecordedOnTheMusicStylePageCarriesItsMusicStyle) {
  Bench bench;
  bench.page(ui::PageId_MusicStyle);
  send(bench, {kDial, 2});
  send(bench, {kTick, 0});
  ASSERT_EQ(ui::currentMusicStyleIndex(), 2);
  api::midi::BankProgramNumber expected{};
  api::midi::getMidiBankAndPcFromMusicStylePerfIndex(2, &expected);
  uint8_t written[3] = {};
  app::sequencer::sequencerPeers().currentStyleBankAndPc(written);
  EXPECT_EQ(written[0], expected.bankSelectMsb);
  EXPECT_EQ(written[1], expected.bankSelectLsb);
  EXPECT_EQ(written[2], expected.programChange);
}

LINK_TEST(StylePageTest, MusicStyleSelectionWithNoMusicStyles) {
  Bench bench;
  presets::clearPresetTables();
  ui::setMusicStyleIndex(2);
  ui::selectMusicStyleFromPanel(5);
  EXPECT_EQ(ui::currentMusicStyleIndex(), 2);
  EXPECT_FALSE(ui::selectMusicStyleFromMidi(1));
  bench.page(ui::PageId_MusicStyle);
  send(bench, {kDial, 1});
  EXPECT_EQ(ui::currentMusicStyleIndex(), 2);
}

LINK_TEST(StylePageTest, EffectPagesComeAndGo) {
  Bench bench;
  struct Step {
    Input input;
    int page;
  } steps[] = {
      {{46, 1}, 0}, {{2, 1}, 11},  // SHIFT + SETTING opens effect 1
      {{2, 0}, 11}, {{46, 0}, 11},   // releasing both stays
      {{43, 1}, 12}, {{43, 0}, 12},  // CATEGORY > to effect 2
      {{42, 1}, 11}, {{42, 0}, 11},  // CATEGORY < back; its release clears the mark
      {{46, 1}, 11}, {{46, 0}, 0},   // a SHIFT tap returns to the style page
  };
  for (const Step& step : steps) {
    send(bench, step.input);
    EXPECT_EQ(ui::currentPage(), step.page) << step.input.id << "," << step.input.value;
  }
}

LINK_TEST(StylePageTest, EffectSendsWithAPartHeld) {
  Bench bench;
  bench.page(ui::PageId_FunctionEffect1);
  ASSERT_EQ(ui::panelMode(), ui::PanelMode_EffectVariation);
  const int before = getEffect1Send(1);
  send(bench, {12, 1});
  send(bench, {kDial, 5});
  EXPECT_EQ(getEffect1Send(1), std::min(127, before + 5));
  EXPECT_EQ(upperLine(bench.panel()), rendered("  Upper2 Send", 0));
  send(bench, {12, 0});  // restores the page and keeps Upper2 sounding
  EXPECT_EQ(getPartMuteSetting(1), 0);
  EXPECT_EQ(upperLine(bench.panel()), rendered("[ Effect 1 ]", 1));
  send(bench, {12, 1});
  send(bench, {12, 0});  // without a turn the release mutes
  EXPECT_EQ(getPartMuteSetting(1), 1);
  // Without variations only the default set-up (-1) remains.
  send(bench, {kDial, 1});
  EXPECT_EQ(getEffect1Variation(), -1);
  send(bench, {kDial, 0x7F});
  EXPECT_EQ(getEffect1Variation(), -1);
}

TEST(StylePageHelpers, EffectVariationWrapsOverTheDefaultAndTheList) {
  struct Case {
    int v, delta, max, result;
  } cases[] = {{0, -1, 4, -1}, {-1, -1, 4, 3}, {3, 1, 4, -1}, {0, -64, 4, 1}, {2, 63, 4, 0}, {5, 1, 0, -1}, {-1, 1, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ui::wrapEffectVariation(c.v, c.delta, c.max), c.result) << c.v << " " << c.delta;
}

TEST(StylePageHelpers, DialDeltaAndWrap) {
  struct Case {
    int raw, delta;
  } deltas[] = {{1, 1}, {0x3F, 63}, {0x40, -64}, {0x7F, -1}, {0x101, 1}, {0xFF, -1}, {0, 0}};
  for (const auto& c : deltas) EXPECT_EQ(ui::dialDelta(c.raw), c.delta) << c.raw;
  struct Wrap {
    int n, delta, count, result;
  } wraps[] = {{0, -1, 3, 2}, {2, 1, 3, 0}, {2, -64, 3, 1}, {1, 63, 3, 1}, {0, 5, 1, 0}, {4, 1, 0, -1}};
  for (const auto& c : wraps) EXPECT_EQ(ui::wrapIndex(c.n, c.delta, c.count), c.result) << c.n << " " << c.delta;
}

namespace {

// One log for the order of a page's construction and destruction: the arranger's commands
// ("arr B5 52 7E"), the transport's LEDs ("led 1,13"), the set-list indicators and the
// front controller's services, beside the logging pages' lines.
std::vector<unsigned char> g_command;
void loggedArrangerByte(unsigned char byte) {
  g_command.push_back(byte);
  if (g_command.size() < 3) return;
  ui::logUiCall("arr %02X %02X %02X", g_command[0], g_command[1], g_command[2]);
  g_command.clear();
}

struct OrderLog {
  OrderLog() {
    g_command.clear();
    test::installArrangerByteRecorder(&loggedArrangerByte);
    ui::StyleTransportPeers peers = app::programFrontCalls().styleTransport;
    peers.led = [](int command, int index) { ui::logUiCall("led %d,%d", command, index); };
    test::editFrontCalls([&](auto& c) { c.styleTransport = peers; });
    app::SetListStageCalls setList = app::setListStageCalls();
    setList.showSetListIndicators = [] { ui::logUiCall("set list shown"); };
    setList.clearSetListIndicators = [] { ui::logUiCall("set list cleared"); };
    test::replaceCorePeers(&app::CorePeers::setLists, setList);
  }
  ~OrderLog() {
    test::installArrangerByteRecorder(&arrangerByte);
    test::editFrontCalls([&](auto& c) { c.styleTransport = app::programFrontCalls().styleTransport; });
  }
};

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& line : lines) s += (s.empty() ? "" : ", ") + line;
  return s;
}

}  // namespace

LINK_TEST(StylePageTest, ConstructionAndDestructionInTheirOrder) {
  Bench bench;
  ui::resetStylePages();
  OrderLog order;
  std::vector<std::string> log;
  ui::setUiCallLog(&log);
  // Variation 3 plays and the style runs when the page goes.
  ui::styleTransportArrangerStatus(2, 2);
  send(bench, {8, 1});
  log.clear();
  bench.page(ui::PageId_Setting);
  const char* kDestruction =
      "arr B5 52 3F, led 0,13, led 0,14, led 0,15, metronome off, led 0,7, led 0,8, led 0,11, led 0,12, led 0,9, led 0,10, "
      "led 0,5, led 0,6, arr B5 52 3E, arr B0 7B 00, set list cleared";
  EXPECT_EQ(joined(log).substr(0, std::strlen(kDestruction)), kDestruction);
  EXPECT_EQ(ui::songTransportState(), 0);
  // The first construction after start-up stays in keyboard-set mode; the variation that
  // played is lit again.
  ui::setPanelMode(ui::PanelMode_Style);
  log.clear();
  bench.page(ui::PageId_Style);
  const std::string built = joined(log);
  const char* kConstruction =
      "set list shown, arr B0 7B 00, led 0,5, led 0,6, led 0,7, led 0,8, led 1,8, led 0,14, led 0,15, "
      "set list shown, arr B5 52 7E";
  EXPECT_NE(built.find(kConstruction), std::string::npos) << built;
  EXPECT_EQ(ui::panelMode(), ui::PanelMode_Pxs);
  EXPECT_EQ(ui::currentStyleElement(), 2);
  // Any later construction returns to style mode and shows the indicators once.
  bench.page(ui::PageId_Setting);
  log.clear();
  bench.page(ui::PageId_Style);
  const std::string again = joined(log);
  EXPECT_NE(again.find("arr B0 7B 00, led 0,5, led 0,6, led 0,7, led 0,8, led 1,8, led 0,14, led 0,15, "
                       "set list shown, arr B5 52 7E"),
            std::string::npos)
      << again;
  EXPECT_EQ(again.find("set list shown"), again.rfind("set list shown"));
  EXPECT_EQ(ui::panelMode(), ui::PanelMode_Style);
  ui::setUiCallLog(nullptr);
}

LINK_TEST(StylePageTest, TenKeysSplitAndHeldSwitches) {
  struct Step {
    Input input;
    int keyboardSet, split, splitPoint;  // -1: not checked
  };
  struct Case {
    const char* name;
    ui::PanelMode mode;
    std::vector<Step> steps;
  };
  const int kNote = ui_core::Message_KeyboardNote;
  auto key = [&](int note) { return Input{kNote, 0x90 | note << 8 | 100 << 16}; };
  const Case cases[] = {
      {"- and + together reset, the held one does not step until both are released",
       ui::PanelMode_Pxs,
       {{{41, 1}, 1, -1, -1},
        {{41, 0}, 1, -1, -1},
        {{40, 1}, 0, -1, -1},
        {{41, 1}, 0, -1, -1},   // both: the value is reset, no step
        {{41, 0}, 0, -1, -1},
        {{40, 3}, 0, -1, -1},   // - still held and repeating: no step
        {{41, 1}, 0, -1, -1},   // both again
        {{41, 0}, 0, -1, -1},
        {{40, 0}, 0, -1, -1},
        {{41, 1}, 1, -1, -1}}},  // released both: + steps again
      {"SPLIT held and a key moves the split point and keeps split",
       ui::PanelMode_Style,
       {{{22, 1}, -1, 0, -1}, {key(48), -1, 0, 48}, {{22, 0}, -1, 0, 48}}},
      {"SPLIT alone toggles split", ui::PanelMode_Style, {{{22, 1}, -1, 0, -1}, {{22, 0}, -1, 1, -1}}},
      {"a key without SPLIT leaves the split point", ui::PanelMode_Style, {{key(50), -1, 0, 54}}},
  };
  Bench bench;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.fresh();
    storeSplitSetting(0);
    storeSplitPointSetting(54);
    ui::setPanelMode(c.mode);
    int n = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(n++);
      if (step.input.id == kNote) bench.post(ui_core::Message_KeyboardNote, 0, step.input.value);
      else send(bench, step.input);
      if (step.keyboardSet >= 0) {
        EXPECT_EQ(getKeyboardSetNumber(), step.keyboardSet);
      }
      if (step.split >= 0) {
        EXPECT_EQ(getSplitSetting(), step.split);
      }
      if (step.splitPoint >= 0) {
        EXPECT_EQ(getSplitPointSetting(), step.splitPoint);
      }
    }
  }
}

LINK_TEST(StylePageTest, SplitReleaseWithSynchroStopArmedStopsTheStyleFirst) {
  Bench bench;
  storeSplitSetting(0);
  send(bench, {9, 1});
  send(bench, {9, 1});  // start and stop armed
  send(bench, {8, 1});  // started: stop armed
  ASSERT_EQ(ui::synchroState(), 4);
  takeArranger();
  send(bench, {22, 1});
  send(bench, {22, 0});
  EXPECT_EQ(ui::songTransportState(), 0);
  EXPECT_EQ(ui::synchroState(), 3);
  EXPECT_EQ(getSplitSetting(), 1);
  EXPECT_EQ(takeArranger().substr(0, 8), "B5 52 3F");  // the stop, then split's own commands
}

LINK_TEST(StylePageTest, MusicStyleDigitsAreIgnoredWhileStartStopIsHeld) {
  Bench bench;
  bench.page(ui::PageId_MusicStyle);
  ASSERT_EQ(ui::currentMusicStyleIndex(), 0);
  send(bench, {8, 1});
  ASSERT_EQ(ui::songTransportState(), 1);
  send(bench, {33, 1});  // digit 3 while START/STOP is held
  send(bench, {33, 0});
  EXPECT_EQ(ui::currentMusicStyleIndex(), 0);
  EXPECT_EQ(ui::songTransportState(), 1);
  send(bench, {41, 1});  // + as well
  send(bench, {41, 0});
  EXPECT_EQ(ui::currentMusicStyleIndex(), 0);
  send(bench, {8, 0});
  send(bench, {33, 1});  // one digit picks one of four music styles
  EXPECT_EQ(ui::currentMusicStyleIndex(), 2);
  EXPECT_EQ(ui::songTransportState(), 0);
}

LINK_TEST(StylePageTest, AMusicStyleFromMidiIsSelectedOnTheUiThread) {
  struct Case {
    const char* name;
    int page;
    bool recording, empty;
    int n;
    int answer, index;  // the hub's answer, the index once the UI thread has run
  };
  const Case cases[] = {
      {"music-style page", ui::PageId_MusicStyle, false, false, 2, 1, 2},
      {"clamped to the last", ui::PageId_MusicStyle, false, false, 40, 1, 3},
      {"song page", ui::PageId_Song, false, false, 1, 1, 1},
      {"style page refuses", ui::PageId_Style, false, false, 2, 0, 0},
      {"refused while recording", ui::PageId_MusicStyle, true, false, 2, 0, 0},
      {"no music styles (last: the tables stay empty)", ui::PageId_MusicStyle, false, true, 2, 0, 0},
  };
  Bench bench;
  // The song page is a logging page: only its main mode matters here, and the real
  // one leaves at once without songs.
  test::installPageFactory([](int id) -> ui::ProductController* {
    return id == ui::PageId_Song ? new ui::LoggingPage(id) : ui::buildPerformancePage(id);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.fresh();
    ui::resetMusicStyleSelection();
    bench.page(c.page);
    if (c.recording) {
      send(bench, {8, 1});
      send(bench, {10, 1});
      ASSERT_TRUE(ui::isSongRecording());
    }
    if (c.empty) presets::clearPresetTables();
    setKeyboardSetNumber(2);
    int answer = -1;
    std::thread hub([&] { answer = app::hub::hubPeers().selectMusicStyleFromMidi(c.n); });
    hub.join();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(ui::currentMusicStyleIndex(), 0);  // nothing until the UI thread handles its messages
    EXPECT_EQ(getKeyboardSetNumber(), 2);
    send(bench, {kTick, 0});
    EXPECT_EQ(ui::currentMusicStyleIndex(), c.index);
    // A kept selection resets the keyboard set, in every mode.
    EXPECT_EQ(getKeyboardSetNumber(), c.recording || c.empty ? 2 : 0);
  }
}

LINK_TEST(StylePageTest, ATapStartIsAppliedBeforeTheNextMessage) {
  Bench bench;
  std::thread tapper([] { ui::requestSongTransport(1); });
  tapper.join();
  EXPECT_EQ(ui::songTransportState(), 0);
  // The style starts first, so the playback end that follows stops it again.
  bench.post(ui_core::Message_PlaybackEnded, 0, 0);
  EXPECT_EQ(ui::songTransportState(), 0);
  EXPECT_EQ(takeArranger(), "B5 52 7F B5 52 3F");
}
