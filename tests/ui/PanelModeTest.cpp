/*
 * Exercises the shell's panel modes against a simulated front panel: the lamps and menu marks a
 * mode lights, and what the digit keys, enter, + and - do under it. Most tests build a Bench, set
 * the page, part, mode and the recorder's answers, send keys, then compare the panel picture,
 * AppState and the recorded calls. Digits gather until the current list's size says the entry is
 * full, and are then applied. The last two tests need no Bench: one checks the master tune table,
 * the other has two threads share the entry.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "presetfix/DemoPresets.h"
#include "presetfix/PresetFiles.h"
#include "services/DeviceTestKit.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/QuickPopups.h"
#include "ui/SwitchState.h"
#include "ui/UiTestKit.h"
#include "FrontRecorder.h"

namespace {
using Lines = std::vector<std::string>;
using hostboard::PanelModel;
namespace ui = m52600::ui;
namespace digits = api::digitKeyControl;

// Masks bit 7 and above off the three cells of a number field, leaving the bare characters. An
// open place reads as an underscore, so "12_" still awaits a digit.
std::string field(const uint16_t (&codes)[3]) {
  std::string text;
  for (uint16_t code : codes) text += char(code & 0x7F);
  return text;
}

// The seams, rig and recorder are declared ahead of the kit, so they are constructed before it and
// destroyed after it. The constructor body then resets the state the test binary shares and drops
// whatever that recorded, so a test starts with an empty call list.
class Bench {
 public:
  Bench() : m_kit(0) {
    resetAppState();
    api::midi::init();
    ui::resetPartHelpers();
    m_kit.take();
  }
  // The display update has to run before the model is read, otherwise a change made just before
  // would be missing from the picture. The model is returned as a copy, so it stays as it was
  // while the test goes on.
  PanelModel panel() {
    api::lcd::updateLcd();
    m_rig.frames();
    return m_rig.panel().model();
  }
  std::vector<std::vector<uint8_t>> frames() { return m_rig.frames(); }
  // Taking empties the list, so a comparison covers what was recorded since the previous take.
  // That is why tests call this once, ignoring the result, right after their setup.
  Lines calls() { return m_kit.take(); }
  test::FrontAnswers& answers() { return m_recorder.answers(); }
  void page(int id) {
    m_kit.post(ui_core::Message_PageChange, id, 0);
    m_kit.take();
  }
  // A preset file of the board's formats, loaded into its table.
  void load(int (*append)(const char*), const std::vector<uint8_t>& bytes) {
    // The process id and a running number keep file names apart between parallel runs and between
    // loads of one bench.
    const std::string file = "/tmp/m52600-panelmode-" + std::to_string(getpid()) + "-" + std::to_string(++m_files);
    // A failure here leaves load() alone, not the calling test, so callers must check the table
    // sizes themselves afterwards.
    ASSERT_TRUE(presetfix::WriteBytes(file, bytes));
    testing::internal::CaptureStdout();
    append(file.c_str());
    testing::internal::GetCapturedStdout();
    std::remove(file.c_str());
  }

 private:
  test::RecordingSeams m_seams;
  test::PanelRig m_rig;
  test::FrontRecorder m_recorder;
  test::UiRootKit m_kit;
  int m_files = 0;
};

// Level is compared exactly, blink merely as zero or not. {19, 0, 127} thus means a dark LED 19
// with some blink set.
struct Led {
  int index, level, blink;
};
}  // namespace

LINK_TEST(PanelModeTest, MarksAndLedsByPageModeAndPart) {
  Bench bench;
  struct Case {
    const char* name;
    int page;
    ui::PanelMode mode;
    int part;
    bool muted, userSong;
    std::array<int, 6> menu;
    std::vector<Led> leds;
  };
  const Case cases[] = {
      {"style page, style mode", 0, ui::PanelMode_Style, -1, false, false, {2, 0, 0, 1, 0, 0},
       {{0, 80, 127}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {25, 0, 0}, {17, 127, 0}, {24, 127, 0}}},
      {"style page, sound of Upper3", 0, ui::PanelMode_Sound, 2, false, false, {1, 0, 0, 0, 2, 0},
       {{0, 127, 0}, {19, 80, 127}, {17, 127, 0}}},
      {"a muted part blinks without lighting", 0, ui::PanelMode_Sound, 2, true, false, {1, 0, 0, 0, 2, 0},
       {{0, 127, 0}, {19, 0, 127}}},
      {"sound mode with no part: no mode LED", 0, ui::PanelMode_Sound, -1, false, false, {1, 0, 0, 1, 2, 0},
       {{0, 127, 0}, {16, 0, 0}, {17, 127, 0}}},
      {"song page, user song", 1, ui::PanelMode_Song, -1, false, true, {0, 2, 0, 1, 0, 0},
       {{1, 80, 127}, {2, 0, 0}, {0, 0, 0}, {21, 0, 0}}},
      {"song page, preset song", 1, ui::PanelMode_Song, -1, false, false, {0, 2, 0, 1, 0, 0}, {{1, 0, 0}, {2, 80, 127}}},
      {"demo-song page", 3, ui::PanelMode_Song, -1, false, false, {0, 2, 0, 0, 0, 0}, {{2, 80, 127}, {17, 0, 0}}},
      {"setting page, page value", 4, ui::PanelMode_PageValue, -1, false, false, {0, 0, 0, 0, 0, 2}, {{3, 80, 127}}},
      {"media page, keyboard set", 5, ui::PanelMode_Pxs, -1, false, false, {0, 0, 0, 2, 0, 0},
       {{4, 0, 127}, {25, 80, 127}, {3, 0, 0}}},
      {"effect page, effect variation", 11, ui::PanelMode_EffectVariation, -1, false, false, {0, 0, 0, 0, 0, 0},
       {{3, 0, 127}, {17, 127, 0}, {21, 0, 0}}},
      {"no mode", 0, ui::PanelMode_None, -1, false, false, {0, 0, 0, 0, 0, 0}, {{0, 127, 0}, {25, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.page(c.page);
    ui::setSelectedPart(c.part);
    setPartMuteSetting(2, c.muted);
    bench.answers().userSong = c.userSong;
    bench.answers().songReady = false;
    // A different picture first, so every mark and LED of the case is written by it.
    for (int mark = 0; mark < 6; ++mark) api::lcd::menuDisp(mark, 3);
    bench.panel();
    bench.frames();
    ui::setPanelMode(c.mode);
    const PanelModel m = bench.panel();
    EXPECT_EQ(c.mode, ui::panelMode());
    for (int mark = 0; mark < 6; ++mark) EXPECT_EQ(c.menu[size_t(mark)], m.menu[mark]) << "mark " << mark;
    for (const Led& led : c.leds) {
      EXPECT_EQ(led.level, m.ledLevel[led.index]) << "LED " << led.index;
      EXPECT_EQ(led.blink != 0, m.ledBlink[led.index] != 0) << "LED " << led.index;
    }
    // In a six-byte frame with 0x0E at index 2, index 4 is the LED number.
    for (const auto& frame : m.frames)
      if (frame.size() == 6 && frame[2] == 0x0E) {
        EXPECT_NE(16, frame[4]) << "nothing addresses the REC LED";
      }
  }
  setPartMuteSetting(2, 0);
  // The last row left PanelMode_None set, so that is what must still be read after the refusal.
  ui::setPanelMode(ui::PanelMode(9));  // refused
  EXPECT_EQ(ui::PanelMode_None, ui::panelMode());
}

LINK_TEST(PanelModeTest, DigitEntryByMode) {
  Bench bench;
  // Emptied first so the counts are exactly those of the files loaded next. They decide how many
  // digits an entry takes: three for 120 styles, two for 12 music styles, one for 3 keyboard sets.
  presets::clearPresetTables();
  bench.load(&api::style::appendStylePerformanceData, presetfix::MakeStylePerformanceFile(120, 2).Encode());
  bench.load(&appendMusicStyleData, presetfix::MakeMusicStyleFile(12, 2).Encode());
  bench.load(&appendKeyboardSetData, presetfix::MakeKeyboardSetFile(3).Encode());
  ASSERT_EQ(120, api::style::size());
  ASSERT_EQ(12, getMusicStyleCount());
  ASSERT_EQ(3, getKeyboardSetCount());

  struct Case {
    const char* name;
    ui::PanelMode mode;
    const char* keys;  // digits, e enter, + and -, r reset
    Lines calls;
    int style;           // the style number afterwards (-1: not checked)
    // A null field text means the row does not compare that field.
    const char* upperField;
    const char* lowerField;
  };
  // Typed numbers count from one and the stored style from zero, so "042" gives 41. In "0075" the
  // first three digits choose style 7, stored as 6, and the 5 opens a new entry. "42e++-" goes 41,
  // 42, 43, 42.
  const Case cases[] = {
      {"one digit of three", ui::PanelMode_Style, "1", {}, 0, "1__", nullptr},
      {"two of three", ui::PanelMode_Style, "12", {}, 0, "12_", nullptr},
      {"three: style 42", ui::PanelMode_Style, "042", {}, 41, "042", nullptr},
      {"the fourth digit starts anew", ui::PanelMode_Style, "0075", {}, 6, "5__", nullptr},
      {"enter after 4 and 2", ui::PanelMode_Style, "42e", {}, 41, "42_", nullptr},
      {"+ and - from the current style", ui::PanelMode_Style, "42e++-", {}, 42, nullptr, nullptr},
      {"reset forgets the digits", ui::PanelMode_Style, "12re", {}, 0, nullptr, nullptr},
      {"12 music styles: two digits", ui::PanelMode_MusicStyle, "1", {}, -1, " 1_", nullptr},
      {"... the twelfth", ui::PanelMode_MusicStyle, "12", {"music style 11"}, -1, " 12", nullptr},
      {"3 keyboard sets: one digit at once", ui::PanelMode_Pxs, "2", {}, -1, nullptr, "  2"},
      {"page values: nothing from the shell's entry", ui::PanelMode_PageValue, "123+-e", {}, -1, nullptr, nullptr},
      {"effect variations: none without an effects processor", ui::PanelMode_EffectVariation, "1+e", {}, -1, nullptr,
       nullptr},
      {"no mode", ui::PanelMode_None, "1+e", {}, -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setStyleNumber(0);
    // The row before may have left digits pending. They must be gone before the keys are typed,
    // even when the mode is the same: "12" after the row "1" has to show "12_", not a full entry.
    ui::setPanelMode(c.mode);
    bench.panel();
    bench.calls();
    for (const char* key = c.keys; *key; ++key) {
      if (*key == 'e') digits::enter();
      else if (*key == '+') digits::increment();
      else if (*key == '-') digits::decrement();
      else if (*key == 'r') digits::reset();
      else digits::push(*key - '0');
    }
    const PanelModel m = bench.panel();
    Lines calls;
    // Timer calls are recorded too and depend on no key, so they are left out of the comparison.
    for (const std::string& call : bench.calls())
      if (call.find("onTimer") == std::string::npos) calls.push_back(call);
    EXPECT_EQ(c.calls, calls);
    if (c.style >= 0) {
      EXPECT_EQ(c.style, getStyleNumber());
    }
    if (c.upperField) {
      EXPECT_EQ(c.upperField, field(m.upper));
    }
    if (c.lowerField) {
      EXPECT_EQ(c.lowerField, field(m.lower));
    }
  }
  ui::setPanelMode(ui::PanelMode_Pxs);
  // With three sets a single digit completes the entry, so no enter is needed. The number reads
  // back as typed, without the step down by one that styles have.
  digits::push(2);
  EXPECT_EQ(2, getKeyboardSetNumber());

  // Songs and the song loop.
  bench.answers().songMax = 40;
  ui::setPanelMode(ui::PanelMode_Song);
  bench.calls();
  digits::push(0);
  digits::push(7);
  digits::increment();
  bench.answers().loopOn = true;
  bench.answers().loopMax = 8;
  digits::push(4);
  digits::decrement();
  // Up to 40 songs take two digits, so 0 and 7 choose the seventh, index 6. With the loop on, the
  // same keys go to the loop length instead. Its maximum of 8 takes one digit, so 4 is shown and
  // applied at once.
  EXPECT_EQ((Lines{"song 6", "song 1", "loop length shows '  4'", "loop length 4", "loop length -1"}), bench.calls());

  // Empty lists: the digits, - and + choose nothing.
  presets::clearPresetTables();
  bench.answers() = test::FrontAnswers();
  for (ui::PanelMode mode : {ui::PanelMode_Style, ui::PanelMode_MusicStyle, ui::PanelMode_Sound, ui::PanelMode_Song}) {
    SCOPED_TRACE(mode);
    // Style 5, sound 3 and the text "abc" are markers put in place before the keys; any of them
    // changed afterwards means a key acted on an empty list.
    setStyleNumber(5);
    ui::setSelectedPart(0);
    storePartSoundSetting(0, 3);
    ui::setPanelMode(mode);
    api::lcd::styleNumberString("abc");
    api::lcd::soundNumberString("abc");
    bench.panel();
    bench.calls();
    for (int digit : {1, 2, 3}) digits::push(digit);
    digits::increment();
    digits::decrement();
    // A lone digit followed by enter tries the early finish as well, after the full three-digit
    // entry above.
    digits::push(4);
    digits::enter();
    const PanelModel m = bench.panel();
    EXPECT_EQ(Lines{}, bench.calls());
    EXPECT_EQ(5, getStyleNumber());
    EXPECT_EQ(3, getPartSoundSetting(0));
    EXPECT_EQ(0, getStyleSoundChange());
    EXPECT_EQ("abc", field(m.upper));
    EXPECT_EQ("abc", field(m.lower));
    EXPECT_EQ(0, ui::digitEntryCount());
  }
}

LINK_TEST(PanelModeTest, EntryOfTheSettingPages) {
  Bench bench;
  bench.page(4);
  ui::setPanelMode(ui::PanelMode_PageValue);
  bench.calls();
  // The master tune: whatever key comes first, it enters 4.
  ui::pushDigitWithRange(9, 452, 0, true, true, 4);
  // This entry is drawn across the whole lower line and not in the number field, so the expected
  // dots come from the same text renderer.
  std::vector<uint8_t> line(kLcdLineColumns, 0);
  api::lcd::renderText("4__", line.data(), kLcdLineColumns, 1, 1);
  const PanelModel m = bench.panel();
  EXPECT_EQ(line, std::vector<uint8_t>(m.lowerLine, m.lowerLine + kLcdLineColumns));
  ui::pushDigitWithRange(4, 452, 0, true, true, 4);
  ui::pushDigitWithRange(0, 452, 0, true, true, 4);
  // The 9 was entered as 4, so the keys make 4, 4, 0. Nothing is reported until the third digit,
  // since 452 has three places.
  EXPECT_EQ((Lines{"page 4: onDigitValue(440)"}), bench.calls());
  // Two places and a base, in the number field.
  ui::pushDigitWithRange(3, 99, 100, false, false, 0);
  EXPECT_EQ(" 3_", field(bench.panel().lower));
  ui::pushDigitWithRange(11, 99, 100, false, false, 0);  // not a digit
  ui::pushDigitWithRange(5, 99, 100, false, false, 0);
  // The 11 leaves the pending 3 alone, so the 5 completes 35, and the base of 100 makes it 135.
  EXPECT_EQ((Lines{"page 4: onDigitValue(135)"}), bench.calls());
}

TEST(PanelModeTest, MasterTuneTableAndTypedFrequencies) {
  struct Text {
    int step;
    const char* text;
  };
  for (const Text& c : {Text{0, "427.5"}, Text{50, "440.0"}, Text{100, "452.9"}}) EXPECT_STREQ(c.text, ui::masterTuneEntry(c.step).text);
  struct Hz {
    int hz, step;
  };
  // Step 50 is 440 Hz and a step is one cent. 441 Hz lies 3.9 cents above, rounded to 4, hence 54;
  // 452 Hz lies 46.6 above, hence 97. Values beyond the table, zero and negatives included, end at
  // step 0 or 100.
  const Hz cases[] = {{440, 50}, {427, 0}, {441, 54}, {452, 97}, {453, 100}, {0, 0}, {-5, 0}, {100000, 100}};
  for (const Hz& c : cases) EXPECT_EQ(c.step, ui::hzToCents(c.hz)) << c.hz << " Hz";
  // Neighbouring steps lie about a quarter of a hertz apart, so they stay distinct even when
  // rounded to tenths.
  for (int step = 1; step < ui::kMasterTuneEntries; ++step)
    EXPECT_GT(ui::masterTuneEntry(step).tenthsOfHz, ui::masterTuneEntry(step - 1).tenthsOfHz);
  // The table is made at compile time; every entry is the cent step of 440 Hz rounded.
  for (int step = 0; step < ui::kMasterTuneEntries; ++step)
    EXPECT_EQ(std::lround(4400.0 * std::pow(2.0, (step - 50) / 1200.0)), ui::masterTuneEntry(step).tenthsOfHz) << step;
}

// The UI thread and the script thread type, clear and read at once: the typed digits stay a
// whole entry of at most three, and the mode, the switch table, the selected part and the
// speaker flag read whole (ThreadSanitizer is the judge).
TEST(PanelModeTest, UiAndScriptThreadsShareTheEntryAndTheReadValues) {
  ui::setPanelMode(ui::PanelMode_PageValue);  // 999 at most: three digits, nothing applied
  std::atomic<bool> stop{false};
  // Counts any value read out of range, not just too many digits. The script thread only adds to
  // it, and the expectation is made after the join.
  std::atomic<int> overfull{0};
  std::thread script([&] {
    while (!stop.load()) {
      digits::push(7);
      if (ui::digitEntryCount() > 3) overfull.fetch_add(1);
      digits::reset();
      const int mode = ui::panelMode();
      if (mode < ui::PanelMode_None || mode > ui::PanelMode_EffectVariation) overfull.fetch_add(1);
      if (ui::switchState(9) > 3 || ui::selectedPart() > 7 || ui::isSpeakerOff()) overfull.fetch_add(1);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    digits::push(i % 10);
    ui::setSwitchState(i % ui::kSwitchCount, i % 4);
    // Runs through -1 to 7, from no part to the last one, which is why the reader accepts nothing
    // above 7. Switch states likewise stay within 0 to 3.
    ui::setSelectedPart(i % 9 - 1);
    if (i % 1000 == 0) ui::setPanelMode(i % 2000 ? ui::PanelMode_PageValue : ui::PanelMode_None);
  }
  // Without this the script thread would loop on and the join would never return.
  stop.store(true);
  script.join();
  EXPECT_EQ(0, overfull.load());
  EXPECT_LE(ui::digitEntryCount(), 3);
  // The table and the selection outlive the test, so they are cleared for the tests that follow.
  ui::clearSwitchStates();
  ui::clearSelectedPart();
}
