/*
 * Posts messages to the front controller and checks, as one ordered log of text lines, what it
 * does itself and what it passes on to the current page. A UiRootKit carries the messages in and
 * its take() hands over the lines gathered so far, while FrontRecorder holds the answers the
 * controller gets from the services around it. Tests that look at lamps, icons, battery bars or
 * key marks add a PanelRig and read its simulated panel after running its frames. The last test
 * replaces the kit with running key-scanner and UI threads, whose pages write to a log under a
 * lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "support/app/LoggingPage.h"
#include "app/hub/MidiApi.h"
#include "app/synth/Scales.h"
#include "app/BoardRoot.h"
#include "hostboard/KeyScannerSimulator.h"
#include "services/DeviceTestKit.h"
#include "services/KeyScannerLink.h"
#include "ui/FrontController.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/PageManager.h"
#include "ui/core/PostMessage.h"
#include "ui/SwitchState.h"
#include "ui/UiTestKit.h"
#include "FrontRecorder.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "support/app/FrontStandIns.h"

namespace {
using Lines = std::vector<std::string>;
using hostboard::PanelModel;
namespace ui = m52600::ui;

// The calls logged since the last take, without the pages' ticks.
Lines withoutTicks(const Lines& calls) {
  Lines kept;
  for (const std::string& call : calls)
    if (call.find("onTimer") == std::string::npos) kept.push_back(call);
  return kept;
}

void postSwitch(test::UiRootKit& kit, int id, int state) { kit.post(ui_core::Message_Switch, id, state); }
// Time in these tests is counted in posted ticks, so holds and repeats are exact and need no
// waiting.
void postTick(test::UiRootKit& kit) { kit.post(ui_core::Message_Tick, 0, 0); }

// A switch turns to state 2 on its 10th tick and to state 3 on each 5th tick after that: held for
// 24 ticks it reports at 10, 15 and 20, and the release comes before the repeat due at 25.
TEST(FrontControllerTest, SwitchHoldAndRepeatAreCountedInTicks) {
  struct Case {
    const char* name;
    int ticksDown;          // ticks between press and release
    Lines expected;         // "tick: call" for each message the page saw
  };
  const Case cases[] = {
      {"released within 9 ticks", 9, {"0: page 0: onSwitch(7,1)", "9: page 0: onSwitch(7,0)"}},
      {"held on the 10th tick", 10, {"0: page 0: onSwitch(7,1)", "10: page 0: onSwitch(7,2)", "10: page 0: onSwitch(7,0)"}},
      {"held 24 ticks",
       24,
       {"0: page 0: onSwitch(7,1)", "10: page 0: onSwitch(7,2)", "15: page 0: onSwitch(7,3)", "20: page 0: onSwitch(7,3)",
        "24: page 0: onSwitch(7,0)"}},
  };
  test::FrontRecorder recorder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::UiRootKit kit(0);
    kit.take();
    Lines seen;
    // Empties the log after each message, so that a line is stamped with the tick that caused it.
    auto note = [&](int tick) {
      for (const std::string& call : kit.take())
        if (call.find("onSwitch") != std::string::npos) seen.push_back(std::to_string(tick) + ": " + call);
    };
    postSwitch(kit, 7, 1);
    note(0);
    for (int tick = 1; tick <= c.ticksDown; ++tick) {
      postTick(kit);
      note(tick);
      // The release is noted under the same number as the last tick but after it, which is why the
      // 10-tick case shows state 2 and then state 0, both at 10.
      if (tick == c.ticksDown) postSwitch(kit, 7, 0), note(tick);
    }
    EXPECT_EQ(c.expected, seen);
    EXPECT_EQ(0, ui::switchTicks(7));
  }
}

// The two presses together last 17 ticks, yet the second is still merely pressed after its own 9.
// Had the first 8 ticks been kept, it would have turned to held on its second tick.
TEST(FrontControllerTest, AReleaseClearsTheCountSoANewPressStartsFromZero) {
  test::FrontRecorder recorder;
  test::UiRootKit kit(0);
  postSwitch(kit, 3, 1);
  for (int tick = 0; tick < 8; ++tick) postTick(kit), kit.take();
  postSwitch(kit, 3, 0);
  postSwitch(kit, 3, 1);
  kit.take();
  for (int tick = 1; tick <= 9; ++tick) postTick(kit), kit.take();
  EXPECT_EQ(ui::Switch_Pressed, ui::switchState(3));
  postTick(kit);
  kit.take();
  EXPECT_EQ(ui::Switch_Held, ui::switchState(3));
}

// Ids run from 0 to 49 and states from 0 to 3. A refused id reads back as state 0, and so does
// switch 5 after a refused state, because the table was cleared just before.
TEST(FrontControllerTest, SwitchTableRefusesIdsAndStatesOutsideItsRange) {
  struct Case {
    int id, state;
    bool stored;
  };
  const Case cases[] = {{0, 1, true}, {49, 3, true}, {50, 1, false}, {-1, 1, false}, {255, 1, false}, {5, 4, false}, {5, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "," + std::to_string(c.state));
    ui::clearSwitchStates();
    EXPECT_EQ(c.stored, ui::setSwitchState(c.id, c.state));
    EXPECT_EQ(c.stored ? c.state : 0, ui::switchState(c.id));
    // A refused or accepted write must leave the id stored in each entry as it was; a write that
    // missed its entry could show up here.
    for (int id = 0; id < ui::kSwitchCount; ++id) EXPECT_EQ(id, ui::switchEntryId(id));
  }
  // The table is shared beyond this test, so the last stored state must not stay behind.
  ui::clearSwitchStates();
}

// The version-page flag changes the first page and nothing else; the page comes before the
// services in both runs.
TEST(FrontControllerTest, StartUpBuildsTheFirstPageThenStartsTheServicesInOrder) {
  test::FrontRecorder recorder;
  for (bool versionPage : {false, true}) {
    test::UiRootKit kit(0, versionPage);
    const Lines expected = {versionPage ? "page 33: built" : "page 0: built", "metronome init", "songs folder",
                            "songs list",  "demo songs",   "battery buffer", "ask dc jack", "ask battery"};
    EXPECT_EQ(expected, kit.take());
  }
}

// Stands in as a page factory that yields no page, so the controller has nothing to forward to.
ui::ProductController* noPage(int) { return nullptr; }

// Packs a note-on into one value: status 0x90 in the low byte, the note above it, velocity 100
// above that. Note 60 gives 0x643C90, which a page sees as onKeyboardNote(60,1,100).
int keyNote(int note) { return 0x90 | note << 8 | 100 << 16; }

// One row: what the answers are, the messages posted, the calls logged (pages' ticks left out)
// and what the panel shows after the next tick.
struct Operation {
  const char* name;
  // Null leaves the default answers in place.
  std::function<void(test::FrontAnswers&)> set;
  std::function<void(test::UiRootKit&)> post;
  Lines calls;
  // Null when the row has nothing to see on the panel. Lamp flashes are running totals, so a check
  // compares the model before with the one after.
  std::function<void(const hostboard::PanelModel& before, const hostboard::PanelModel& after)> check;
};
}  // namespace

LINK_TEST(FrontControllerTest, EachOperationDoesItsOwnWorkThenForwards) {
  test::RecordingSeams seams;
  test::PanelRig rig;
  ASSERT_TRUE(rig.ready());
  test::FrontRecorder recorder;
  using K = test::UiRootKit;
  const Operation operations[] = {
      {"a switch: table, set-list key, power-off reset, page", nullptr, [](K& k) { postSwitch(k, 5, 1); },
       {"set list 5,1", "power reset", "page 0: onSwitch(5,1)"}, nullptr},
      {"refused ids and states reach nobody", nullptr,
       [](K& k) {
         // Two ids and two states just outside the table. Not even the power-off count is reset,
         // so the refusal comes before the other work.
         postSwitch(k, 50, 1);
         postSwitch(k, -1, 1);
         postSwitch(k, 5, 4);
         postSwitch(k, 5, -1);
       },
       {}, nullptr},
      {"SHIFT + SONG opens the demo-song page; SONG's release goes there",
       nullptr,
       [](K& k) {
         // With 46 down, the press of 1 is used up by the page change: neither page 0 nor page 3
         // sees it. The release follows the change and so reaches page 3.
         postSwitch(k, 46, 1);
         postSwitch(k, 1, 1);
         postSwitch(k, 1, 0);
       },
       {"set list 46,1", "power reset", "page 0: onSwitch(46,1)", "set list 1,1", "power reset", "page 0: destroyed",
        "page 3: built", "set list 1,0", "power reset", "page 3: onSwitch(1,0)"},
       nullptr},
      {"SONG alone goes to the page", nullptr, [](K& k) { postSwitch(k, 1, 1); },
       {"set list 1,1", "power reset", "page 0: onSwitch(1,1)"}, nullptr},
      {"analog, dial and keys reset the power-off count", nullptr,
       [](K& k) {
         // Each of the three inputs resets the count before the page hears of it.
         k.post(ui_core::Message_Analog, 2, 300);
         k.post(ui_core::Message_Dial, 0, 3);
         k.post(ui_core::Message_KeyboardNote, 0, keyNote(60));
       },
       {"power reset", "page 0: onAnalog(2,300)", "power reset", "page 0: onDial(0,3)", "power reset",
        "page 0: onKeyboardNote(60,1,100)"},
       nullptr},
      {"the tick: power work, then the page", nullptr, [](K& k) { postTick(k); }, {"power tick", "battery tick"}, nullptr},
      {"beat clock, metronome off: nothing", nullptr,
       [](K& k) {
         // The first parameter tells the source of a bar or beat: 0 the style, 1 the song player,
         // 2 the beat clock.
         k.post(ui_core::Message_BarHead, 2, 1);
         k.post(ui_core::Message_Beat, 2, 2);
       },
       {}, nullptr},
      {"beat clock, click index 1: bars high, beats low", [](test::FrontAnswers& a) { a.metronomeOn = true; },
       [](K& k) {
         // Beat-clock bars and beats drive the click and are not forwarded, so no page line is
         // expected.
         k.post(ui_core::Message_BarHead, 2, 1);
         k.post(ui_core::Message_Beat, 2, 2);
       },
       {"metronome high", "metronome low"}, nullptr},
      {"beat clock, click HI: bars high, beats silent",
       [](test::FrontAnswers& a) { a.metronomeOn = a.clickHi = true; },
       [](K& k) {
         k.post(ui_core::Message_BarHead, 2, 1);
         k.post(ui_core::Message_Beat, 2, 2);
       },
       {"metronome high"}, nullptr},
      {"beat clock, click LOW: bars and beats low",
       [](test::FrontAnswers& a) { a.metronomeOn = a.clickLow = true; },
       [](K& k) {
         k.post(ui_core::Message_BarHead, 2, 1);
         k.post(ui_core::Message_Beat, 2, 2);
       },
       {"metronome low", "metronome low"}, nullptr},
      {"style playing: only the style's bars and beats pass", [](test::FrontAnswers& a) { a.transport = 1; },
       [](K& k) {
         // The song player's two messages vanish while the style plays. The two that pass flash
         // lamp 35 once each, hence a difference of 2.
         k.post(ui_core::Message_BarHead, 0, 1);
         k.post(ui_core::Message_BarHead, 1, 1);
         k.post(ui_core::Message_Beat, 0, 2);
         k.post(ui_core::Message_Beat, 1, 2);
       },
       {"page 0: onBarHead(0,1)", "page 0: onBeat(0,2)"},
       [](const hostboard::PanelModel& b, const hostboard::PanelModel& m) { EXPECT_EQ(2, m.ledFlashes[35] - b.ledFlashes[35]); }},
      {"recording: the same", [](test::FrontAnswers& a) { a.transport = 3; },
       [](K& k) { k.post(ui_core::Message_Beat, 1, 2); }, {}, nullptr},
      {"style stopped: the song player's pass and set the beat clock", [](test::FrontAnswers& a) { a.transport = 2; },
       [](K& k) {
         // With the style stopped the roles turn round: source 0 is dropped and source 1 passes. A
         // bar head snaps the beat clock and a beat syncs it, in both cases before the page is
         // told.
         k.post(ui_core::Message_BarHead, 0, 1);
         k.post(ui_core::Message_BarHead, 1, 1);
         k.post(ui_core::Message_Beat, 1, 2);
       },
       {"beat clock snap", "page 0: onBarHead(1,1)", "beat clock sync", "page 0: onBeat(1,2)"},
       [](const hostboard::PanelModel& b, const hostboard::PanelModel& m) { EXPECT_EQ(2, m.ledFlashes[35] - b.ledFlashes[35]); }},
      {"song loop on: a bar head restarts the beat clock", [](test::FrontAnswers& a) { a.loopOn = true; },
       [](K& k) { k.post(ui_core::Message_BarHead, 1, 1); }, {"beat clock restart", "page 0: onBarHead(1,1)"}, nullptr},
      {"synchronised style change: the last zone code waits for the style", [](test::FrontAnswers& a) { a.synchro = 4; },
       [](K& k) {
         // While the change is pending a newer code replaces the kept one, so 0 overwrites 1.
         // Activation tells the page first and then delivers the 0; the 2 arrives after the change
         // and passes straight through.
         markStyleChanging();
         k.post(ui_core::Message_ZoneActivity, 1, 0);
         k.post(ui_core::Message_ZoneActivity, 0, 0);
         k.post(ui_core::Message_StyleActivated, 0, 0);
         k.post(ui_core::Message_ZoneActivity, 2, 0);
       },
       {"page 0: onStyleActivated", "page 0: onZoneActivity(0)", "page 0: onZoneActivity(2)"}, nullptr},
      {"other style change: zone codes are dropped", nullptr,
       [](K& k) {
         markStyleChanging();
         k.post(ui_core::Message_ZoneActivity, 1, 0);
         k.post(ui_core::Message_ZoneActivity, 0, 0);
         k.post(ui_core::Message_StyleActivated, 0, 0);
       },
       {"page 0: onStyleActivated"}, nullptr},
      {"USB busy: icon lit and blinking", [](test::FrontAnswers& a) { a.usbChanged = true, a.usbState = 1; },
       [](K& k) { postTick(k); }, {"power tick", "battery tick"},
       [](const hostboard::PanelModel&, const hostboard::PanelModel& m) { EXPECT_EQ(1, m.usb); EXPECT_EQ(1, m.usbBlink); }},
      {"USB ready: icon steady", [](test::FrontAnswers& a) { a.usbChanged = true, a.usbState = 2; },
       [](K& k) { postTick(k); }, {"power tick", "battery tick"},
       [](const hostboard::PanelModel&, const hostboard::PanelModel& m) { EXPECT_EQ(1, m.usb); EXPECT_EQ(0, m.usbBlink); }},
      {"USB unmounted: icon off", [](test::FrontAnswers& a) { a.usbChanged = true, a.usbState = 3; },
       [](K& k) { postTick(k); }, {"power tick", "battery tick"},
       [](const hostboard::PanelModel&, const hostboard::PanelModel& m) { EXPECT_EQ(0, m.usb); EXPECT_EQ(0, m.usbBlink); }},
      {"USB media change with the song on the stick: the song is let go",
       [](test::FrontAnswers& a) { a.songOnUsb = true; }, [](K& k) { k.post(ui_core::Message_UsbMedia, 4, 0); },
       {"song stop", "song forget", "song refresh", "page 0: onUsbMediaState(4)"}, nullptr},
      {"a chord reaches the page", nullptr, [](K& k) { k.post(ui_core::Message_Chord, 0, 0); }, {}, nullptr},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    // The style-change mark outlives a kit, so a row that sets it could otherwise hold back zone
    // codes in the next.
    ui::clearStyleChanging();
    test::UiRootKit kit(0);
    kit.take();
    // The answers return to their defaults before the row applies its own, so a row names just
    // what differs.
    recorder.answers() = test::FrontAnswers();
    if (op.set) op.set(recorder.answers());
    // Run before the snapshot, so that panel output still due from earlier work is not counted as
    // this row's.
    rig.frames();
    const hostboard::PanelModel before = rig.panel().model();
    op.post(kit);
    EXPECT_EQ(op.calls, withoutTicks(kit.take()));
    if (op.check) {
      rig.frames();
      op.check(before, rig.panel().model());
    }
  }
}

// The picture comes from the power service's state, not from the message: the first and third
// cases both post 12 and expect 7 bars and 1 bar. An unknown level such as 9 shows no bars, and a
// plugged adapter hides bars and alert whatever the level.
LINK_TEST(FrontControllerTest, BatteryIndicatorFollowsThePowerServiceOnEitherMessage) {
  test::RecordingSeams seams;
  test::PanelRig rig;
  ASSERT_TRUE(rig.ready());
  test::FrontRecorder recorder;
  struct Case {
    bool dcJack;
    int level;
    int bars, alert;
  };
  const Case cases[] = {{false, ui::BatteryIndication_High, 7, 0}, {false, ui::BatteryIndication_Low, 3, 0},
                        {false, ui::BatteryIndication_EmptyAlert, 1, 1}, {false, ui::BatteryIndication_None, 0, 0},
                        {false, 9, 0, 0}, {true, ui::BatteryIndication_High, 0, 0}, {true, ui::BatteryIndication_EmptyAlert, 0, 0}};
  test::UiRootKit kit(0);
  int message = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dcJack) + " level " + std::to_string(c.level));
    // The adapter picture has no bars and no alert, so 7, 3 or 1 bars seen later must come from
    // this case's own message.
    test::setPowerStandInState(true, ui::BatteryIndication_High);  // a different picture first
    kit.post(ui_core::Message_DcJack, 1, 0);
    postTick(kit);
    kit.take();
    test::setPowerStandInState(c.dcJack, c.level);
    // Odd cases use the battery message and even ones the DC-jack message, so both are shown to
    // refresh the indicator.
    if (++message % 2) kit.post(ui_core::Message_Battery, 12, 0);
    else kit.post(ui_core::Message_DcJack, 0, 0);
    const Lines calls = withoutTicks(kit.take());
    ASSERT_EQ(1u, calls.size());
    postTick(kit);
    kit.take();
    rig.frames();
    const hostboard::PanelModel model = rig.panel().model();
    EXPECT_EQ(c.bars, model.batteryBars);
    EXPECT_EQ(c.alert, model.batteryAlert);
  }
}

// With the pedal down a key toggles its pitch class between 0 and -50 cents. Notes 64 and 76 are
// both class 4, so the second undoes the first and clears the mark on key 52, although it was
// played an octave higher.
LINK_TEST(FrontControllerTest, QuarterTonePedalTogglesThePitchClassAndItsKeyMark) {
  test::RecordingSeams seams;
  test::PanelRig rig;
  ASSERT_TRUE(rig.ready());
  test::FrontRecorder recorder;
  tgkit::Generator generator;  // the quarter-tone scale lives in the tone generator
  test::UiRootKit kit(0);
  api::midi::setQuarterTonePedalState(1);
  struct Case {
    int note, key;
    int cents;
    bool mark;
  };
  // E is a white key: marked while lowered; C# a black one: marked while back at 0.
  const Case cases[] = {{64, 52, -50, true}, {76, 52, 0, false}, {61, 49, -50, false}, {61, 49, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    kit.post(ui_core::Message_KeyboardNote, 0, keyNote(c.note));
    kit.take();
    rig.frames();
    EXPECT_EQ(c.cents, getQuarterToneScaleValue(c.note % 12));
    EXPECT_EQ(c.mark, rig.panel().model().keyMark[c.key]);
    EXPECT_EQ(0, api::quarterTone::getResetFlag());
  }
  // With the pedal up the same key plays without toggling, so class 4 stays at 0 instead of
  // dropping to -50.
  api::midi::setQuarterTonePedalState(0);
  kit.post(ui_core::Message_KeyboardNote, 0, keyNote(64));
  kit.take();
  EXPECT_EQ(0, getQuarterToneScaleValue(4));
  // The scale is not part of the kit, so it is put back for whatever runs next.
  api::quarterTone::resetScale();
}

// The switch still enters the table and resets the power-off count, and the tick still does its
// power work. Analog, dial and key messages leave no line at all here, not even the reset they
// cause when a page is open.
TEST(FrontControllerTest, WithoutAPageOnlyTheControllersOwnWorkHappens) {
  test::FrontRecorder recorder;
  // Installed before the kit is built, because building it already asks the factory for the first
  // page.
  test::installPageFactory(&noPage);
  test::UiRootKit kit(0);
  kit.take();
  recorder.answers().synchro = 4;
  markStyleChanging();
  // Kept back by the pending style change, as synchro 4 defers zone codes; the checks below make
  // sure it does not survive the activation.
  kit.post(ui_core::Message_ZoneActivity, 1, 0);
  postSwitch(kit, 5, 1);
  kit.post(ui_core::Message_Analog, 2, 300);
  kit.post(ui_core::Message_Dial, 0, 3);
  kit.post(ui_core::Message_KeyboardNote, 0, keyNote(60));
  kit.post(ui_core::Message_StyleActivated, 0, 0);
  postTick(kit);
  EXPECT_EQ((Lines{"set list 5,1", "power reset", "power tick", "battery tick"}), kit.take());
  EXPECT_EQ(ui::Switch_Pressed, ui::switchState(5));
  // The style change is over even with no page to tell, and the kept code is gone.
  EXPECT_FALSE(ui::isStyleChanging());
  EXPECT_EQ(0, ui::deferredZoneActivity().flag.load());
  // The logging factory returns for the last check and for later tests. Page 1 then receives code
  // 3 alone, which shows that the kept code 1 was not delivered late.
  test::installPageFactory(&m52600::ui::buildLoggingPage);
  kit.post(ui_core::Message_PageChange, 1, 0);
  kit.post(ui_core::Message_ZoneActivity, 3, 0);
  EXPECT_EQ((Lines{"page 1: built", "page 1: onZoneActivity(3)"}), kit.take());
}

namespace {
// A page of the threaded test: notes what reaches it, under a lock (the UI thread writes,
// the test's thread reads).
class ThreadedLog {
 public:
  void add(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
  }
  // Matches whole lines over everything logged so far. The log is not emptied, so each awaited
  // line has to be one that no earlier step could have written.
  bool has(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
  }

 private:
  std::mutex m_mutex;
  Lines m_lines;
};
// Global, because the UI thread is detached and the page factory is a lambda without captures.
ThreadedLog g_threaded;

// The id in front of each line tells which page received a message, which is how the test sees
// that a release moved from page 0 to page 3.
class ThreadedPage : public ui::ProductController {
 public:
  explicit ThreadedPage(int id) : m_id(id) { g_threaded.add(std::to_string(id) + ": built"); }
  void onSwitch(int id, int state) override {
    g_threaded.add(std::to_string(m_id) + ": switch " + std::to_string(id) + "," + std::to_string(state));
  }
  void onKeyboardNote(int note, bool on, int) override {
    g_threaded.add(std::to_string(m_id) + ": note " + std::to_string(note) + (on ? " on" : " off"));
  }

 private:
  int m_id;
};

// Checks every 5 ms, at most 600 times by default, and once more at the end, so a condition that
// comes true during the last sleep still counts.
bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
  for (int i = 0; i < ms / 5 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

// Whether the frame arrived after the first `from` frames.
bool hasFrame(const PanelModel& m, const std::vector<uint8_t>& frame, size_t from) {
  // The size check keeps the start iterator within the list; when nothing has arrived since, the
  // range is empty and the answer is false.
  return from <= m.frames.size() && std::find(m.frames.begin() + std::ptrdiff_t(from), m.frames.end(), frame) != m.frames.end();
}
}  // namespace

LINK_TEST(FrontControllerTest, RealThreadsCarryPanelKeysAndPowerToThePage) {
  // Called before any thread below is started, because a new thread inherits the signal mask of
  // the thread that creates it.
  ui::blockTickSignal();  // only the tick thread takes the timer's signal
  test::RecordingSeams seams;
  test::installSettablePower();
  test::PanelRig rig;
  ASSERT_TRUE(rig.ready());
  // The simulated scanner has to exist before the key-scanner thread starts, since that thread
  // becomes ready by talking to it.
  hostboard::KeyScannerSimulator scanner(app::boardRoot(), {});
  ASSERT_TRUE(scanner.ok()) << scanner.error();
  std::thread(&keyScannerThread).detach();
  ASSERT_TRUE(waitFor(&isKeyScannerReady));
  // Set before the UI thread starts, as that thread builds page 0 through it.
  test::installPageFactory([](int id) -> ui::ProductController* { return new ThreadedPage(id); });
  std::thread([] { ui::uiThreadMain(false, false); }).detach();
  ASSERT_TRUE(waitFor(&ui::isUiReady));
  // Both the ready flag and the first page are awaited, so the presses below have a page to land
  // on.
  ASSERT_TRUE(waitFor([] { return g_threaded.has("0: built"); }));

  rig.panel().pressSwitch(5, true);
  rig.panel().pressSwitch(5, false);
  EXPECT_TRUE(waitFor([] { return g_threaded.has("0: switch 5,1") && g_threaded.has("0: switch 5,0"); }));

  scanner.keyOn(60, 90);
  EXPECT_TRUE(waitFor([] { return g_threaded.has("0: note 60 on"); }));

  rig.panel().pressSwitch(46, true);
  rig.panel().pressSwitch(1, true);
  EXPECT_TRUE(waitFor([] { return g_threaded.has("3: built"); }));
  // Checked once page 3 is built, when the press of 1 has already been handled, so its absence
  // from page 0 is not a matter of timing.
  EXPECT_FALSE(g_threaded.has("0: switch 1,1"));
  rig.panel().pressSwitch(1, false);
  EXPECT_TRUE(waitFor([] { return g_threaded.has("3: switch 1,0"); }));

  // The power service's state reaches the battery field on a battery or DC-jack message.
  struct Case {
    bool dcJack;
    int level;
    std::vector<uint8_t> frame;  // F0 02 0C 03 bars alert
  };
  const Case cases[] = {{false, ui::BatteryIndication_Low, {0xF0, 0x02, 0x0C, 0x03, 0x03, 0x00}},
                        {false, ui::BatteryIndication_EmptyAlert, {0xF0, 0x02, 0x0C, 0x03, 0x01, 0x01}},
                        {true, ui::BatteryIndication_EmptyAlert, {0xF0, 0x02, 0x0C, 0x03, 0x00, 0x00}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Counts the frames already received, so that an equal frame from an earlier step cannot
    // satisfy the wait.
    const size_t from = rig.panel().model().frames.size();
    // The state must be in place before the scanner speaks, since the arriving message makes the
    // controller read it. The 3000 sent for a battery case does not choose the bars: the same
    // reading gives 3 bars in one case and 1 in the next.
    test::setPowerStandInState(c.dcJack, c.level);
    if (c.dcJack) scanner.dcJack(1);
    else scanner.battery(3000);
    EXPECT_TRUE(rig.panel().waitFor([&](const PanelModel& m) { return hasFrame(m, c.frame, from); }, 3000));
  }
  test::setPowerStandInState(false, ui::BatteryIndication_None);
  // The key-scanner thread ends before the recording seams it calls go.
  stopKeyScannerThread();
  // A detached thread cannot be joined, so its ready flag is watched until it drops, before the
  // locals of this test are destroyed.
  EXPECT_TRUE(waitFor([] { return !isKeyScannerReady(); }));
}
