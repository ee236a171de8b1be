/*
 * Checks how choosing a style, keyboard set or music style turns into part settings, app state and
 * MIDI output. A test fills the preset tables, builds a rig over them, makes one call and then
 * reads the tone generator, the app state and the peers' log. The fixture settings carry programs
 * of their own, so the program found on Upper1 tells which setting was applied. Keyboard sets
 * count from 1, and 0 stands for the setting of the style or music style itself. Program and bend
 * changes wait in the tone generator's input ring, which has to run before they can be read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/EnginePump.h"
#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthApi.h"
#include "tests/app/style/StyleKit.h"

namespace {

using stylekit::keyboardSetProgram;
using stylekit::musicProgram;
using stylekit::styleProgram;
using synthkit::peers;

// One selection on a fresh rig: the table sizes, a state to start from, the call, and what must
// hold afterwards. A size of 0 leaves that table empty.
struct SSelectionCase {
  const char* what;
  int styles, keyboardSets, musicStyles;
  std::function<void()> setUp;
  // Where the call's own value doesn't matter, the lambda ends in ", 0" and the expected result is
  // 0.
  std::function<int()> act;  // its result
  int result;
  // A style is requested by its number, a music style by 1000 plus its number, so music style 2
  // leaves 1002.
  int request;      // the pump's pending request afterwards (-1 none)
  int styleNumber;  // AppState afterwards
  // Counted from 1: set 3 is entry 2 of the table, so Upper1 gets keyboardSetProgram(2), which is
  // 102. The ten styles of those cases use programs 1 to 40, so the two can't be confused.
  int keyboardSet;
  int upper1Program;  // the setting applied (0: none)
  std::string midiOut;
};

// The kit's programs start at 1, so a program of 0 on a part means that no setting reached it.
const int kNone = 0;
// A keyboard-set selection sends the keyboard parts' volumes as the keyboard-set volume scales
// them (the settings give Upper1 100, the other parts 80).
const std::string kVolumes = "B0 07 64 B1 07 50 B2 07 50 B3 07 50";

// A style goes out as bank MSB 20 hex, with number / 16 as bank LSB and number % 16 as program:
// style 309 gives LSB 13 hex and program 5. Keyboard sets use MSB 21 hex; set 0 has LSB 7F hex and
// program 0, set 3 has LSB 0 and program 2. setPxs takes 4 * style + setting in one number, so 40
// means style 10, which a table of ten styles doesn't hold.
TEST(StyleSelectionTest, SelectionsLimitTheirIndicesApplyTheirSettingAndTellMidiOut) {
  const SSelectionCase kaCases[] = {
      {"style -5 selects style 0", 310, 0, 0, [] {}, [] { return api::style::executeChangeStyleData(-5), 0; }, 0, 0,
       0, 0, kNone, "B0 00 20 B0 20 00 C0 00"},
      {"past the end selects the last", 310, 0, 0, [] {}, [] { return api::style::executeChangeStyleData(400), 0; },
       0, 309, 309, 0, kNone, "B0 00 20 B0 20 13 C0 05"},
      {"changeStyleData cancels a set-list recall", 310, 0, 0, [] {},
       [] { return api::style::changeStyleData(17), int(peers().take().size()); }, 2, 17, 17, 0, kNone,
       "B0 00 20 B0 20 01 C0 01"},
      {"setPxs(4 * 7 + 2) applies setting 2 of style 7", 310, 0, 0, [] {},
       [] { return int(api::style::setPxs(4 * 7 + 2)); }, 1, -1, 0, 0, styleProgram(7, 2), ""},
      {"setPxs of a style past the end is ignored", 10, 0, 0, [] {}, [] { return int(api::style::setPxs(40)); }, 0,
       -1, 0, 0, kNone, ""},
      {"keyboard set 0 in music-style mode", 10, 5, 4,
       [] {
         // In music-style mode keyboard set 0 takes setting 0 of the current music style, here
         // number 3, and not that of the style.
         setMusicStyleMode();
         peers().musicStyle = 3;
       },
       [] { return selectKeyboardSet(0), 0; }, 0, -1, 0, 0, musicProgram(3, 0), kVolumes + " B0 00 21 B0 20 7F C0 00"},
      {"keyboard set 0 applies the style's setting 0", 10, 5, 0, [] { setStyleNumber(4); },
       [] { return selectKeyboardSet(0), 0; }, 0, -1, 4, 0, styleProgram(4, 0),
       kVolumes + " B0 00 21 B0 20 7F C0 00"},
      {"keyboard set 3", 10, 5, 0, [] {}, [] { return selectKeyboardSet(3), 0; }, 0, -1, 0, 3, keyboardSetProgram(2),
       kVolumes + " B0 00 21 B0 20 00 C0 02"},
      {"keyboard set past the count takes the last", 10, 5, 0, [] {}, [] { return selectKeyboardSet(31), 0; }, 0, -1,
       0, 5, keyboardSetProgram(4), kVolumes + " B0 00 21 B0 20 00 C0 04"},
      {"selectNextKeyboardSet(-1) selects 0 without the selection message", 10, 5, 0, [] { setKeyboardSetNumber(2); },
       [] { return selectNextKeyboardSet(-1); }, 1, -1, 0, 0, styleProgram(0, 0), kVolumes},
      {"selectNextKeyboardSet(1) selects 2", 10, 5, 0, [] {}, [] { return selectNextKeyboardSet(1); }, 1, -1, 0, 2,
       keyboardSetProgram(1), kVolumes},
      {"selectNextKeyboardSet in main mode 2 is refused", 10, 5, 0,
       [] {
         // The refused step must leave set 2 selected, return 0 and send nothing.
         peers().mode = 2;
         setKeyboardSetNumber(2);
       },
       [] { return selectNextKeyboardSet(3); }, 0, -1, 0, 2, kNone, ""},
      {"category jump from 5 up", 310, 0, 0, [] {}, [] { return api::style::changeStyleCategoryJump(5, 1), 0; }, 0,
       16, 16, 0, kNone, "B0 00 20 B0 20 01 C0 00"},
      {"category jump from 16 down", 310, 0, 0, [] {}, [] { return api::style::changeStyleCategoryJump(16, -1), 0; },
       0, 0, 0, 0, kNone, "B0 00 20 B0 20 00 C0 00"},
      {"category jump from 300 up", 310, 0, 0, [] {}, [] { return api::style::changeStyleCategoryJump(300, 1), 0; },
       0, 0, 0, 0, kNone, "B0 00 20 B0 20 00 C0 00"},
      {"category jump down from 0 wraps to the last bank", 40, 0, 0, [] {},
       [] { return api::style::changeStyleCategoryJump(0, -1), 0; }, 0, 32, 32, 0, kNone, "B0 00 20 B0 20 02 C0 00"},
      {"category jump up past the end", 40, 0, 0, [] {}, [] { return api::style::changeStyleCategoryJump(33, 1), 0; },
       0, 8, 8, 0, kNone, "B0 00 20 B0 20 00 C0 08"},
      {"MIDI style change in style mode", 10, 0, 0, [] { setKeyboardSetNumber(3); },
       [] { return api::style::changeStyleFromMidi(12); }, 1, 9, 9, 0, kNone, ""},
      {"MIDI style change while recording", 10, 0, 0, [] { peers().recording = true; },
       [] { return api::style::changeStyleFromMidi(2); }, 0, -1, 0, 0, kNone, ""},
      {"MIDI style change in music-style mode", 10, 0, 0, [] { peers().mode = 2; },
       [] { return api::style::changeStyleFromMidi(2); }, 0, -1, 0, 0, kNone, ""},
      {"music style past the count", 10, 0, 4, [] {}, [] { return selectMusicStyle(4), 0; }, 0, -1, 0, 0, kNone, ""},
      {"music style 2", 10, 0, 4, [] {}, [] { return selectMusicStyle(2), 0; }, 0, 1002, 0, 0, musicProgram(2, 0),
       ""},
      // Empty tables: nothing is requested, sent or read.
      {"no styles: style change", 0, 0, 0, [] {}, [] { return api::style::changeStyleData(3), 0; }, 0, -1, 0, 0,
       kNone, ""},
      {"no styles: category jump", 0, 0, 0, [] {}, [] { return api::style::changeStyleCategoryJump(3, 1), 0; }, 0,
       -1, 0, 0, kNone, ""},
      {"no styles: MIDI style change", 0, 0, 0, [] {}, [] { return api::style::changeStyleFromMidi(0); }, 0, -1, 0,
       0, kNone, ""},
      {"no styles, no keyboard sets", 0, 0, 0, [] {}, [] { return selectKeyboardSet(5), 0; }, 0, -1, 0, 0, kNone,
       "B0 00 21 B0 20 7F C0 00"},
      {"no music styles", 0, 0, 0, [] {}, [] { return selectMusicStyle(0), 0; }, 0, -1, 0, 0, kNone, ""},
  };
  // The category jumps in the table work in banks of 16: from 5 up the next bank starts at 16, and
  // from 0 down the last bank start within 40 styles is 32. From 33 up, 48 lies past the 40 styles
  // and comes round to 48 - 40 = 8.
  for (const SSelectionCase& rk : kaCases) {
    SCOPED_TRACE(rk.what);
    // The sizes change from case to case, so the tables are filled anew before the rig goes up.
    stylekit::loadPresets(stylekit::styleFile(rk.styles), stylekit::keyboardSetFile(rk.keyboardSets),
                          stylekit::musicStyleFile(rk.musicStyles));
    stylekit::Rig oRig;
    // Clears the pending request, so that a value other than -1 later on can only come from the
    // case itself.
    requestStylePerformance(-1);
    rk.setUp();
    // Drops what was logged so far. The set-list case returns the number of log entries, 2, and
    // would count the earlier ones as well.
    peers().take();
    EXPECT_EQ(rk.result, rk.act());
    EXPECT_EQ(rk.request, getPendingStyleRequest());
    EXPECT_EQ(rk.styleNumber, getStyleNumber());
    EXPECT_EQ(rk.keyboardSet, getKeyboardSetNumber());
    // Reading through upper1Program() runs the ring first, so a program change the call has just
    // queued is included.
    EXPECT_EQ(rk.upper1Program, oRig.upper1Program());
    EXPECT_EQ(rk.midiOut, oRig.hub.midiOut());
    // The request and the music-style mode are held outside the rig, so they are put back by hand
    // before the next case.
    requestStylePerformance(-1);
    clearMusicStyleMode();
  }
}

// The banks start at sets 1, 11 and 21, and 0 is a stop of its own before them. So 10 still
// belongs to the first bank and steps up to 11, 1 steps down to 0, and 0 steps down to 21, the
// last bank start within 25 sets.
TEST(StyleSelectionTest, KeyboardSetBankButtonsStepToTheFirstSetOfABankOfTen) {
  stylekit::loadPresets(stylekit::styleFile(1), stylekit::keyboardSetFile(25), stylekit::musicStyleFile(0));
  struct {
    int from, direction, to;
  } const kaSteps[] = {{3, 1, 11}, {23, 1, 31}, {11, -1, 1}, {1, -1, 0}, {0, -1, 21}, {0, 1, 1}, {25, 1, 0},
                       {10, 1, 11}, {21, -1, 11}};
  for (const auto& rk : kaSteps) EXPECT_EQ(rk.to, stepKeyboardSetBank(rk.from, rk.direction)) << rk.from;
  // Without sets there is no bank to go to, and both directions stay at 0, where 25 sets gave 1
  // and 21.
  stylekit::loadPresets(stylekit::styleFile(1), stylekit::keyboardSetFile(0), stylekit::musicStyleFile(0));
  EXPECT_EQ(0, stepKeyboardSetBank(0, 1));
  EXPECT_EQ(0, stepKeyboardSetBank(0, -1));
}

// Settings numbered out of order, and numbers no setting carries.
TEST(StyleSelectionTest, SettingsAreFoundByTheirNumberAndMissingNumbersFallBackToTheirPosition) {
  presetfix::CStylePerformanceFile tFile = stylekit::styleFile(3);
  // Style 0 is in order, style 1 is reversed, and style 2 has none of the numbers 0 to 3. The
  // programs still follow the position, so number 0 of style 1 is found at position 3 and gives
  // styleProgram(1, 3), which is 8.
  const uint8_t kaNumbers[3][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {5, 6, 7, 8}};
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 4; ++i) tFile.performances[size_t(s)].pxs[size_t(i)].number = kaNumbers[s][i];
  // The tables are read from the encoded file, so the numbers have to be changed before this call.
  stylekit::loadPresets(tFile, stylekit::keyboardSetFile(0), stylekit::musicStyleFile(0));
  // Number 1 of style 2 isn't found, so position 1 is used and the miss is counted. Numbers 9 and
  // -1 fit no position either: nothing is applied, but the miss is counted too.
  struct {
    int style, number;
    int program;  // 0: nothing applied
    uint32_t missing;
  } const kaCases[] = {{0, 0, styleProgram(0, 0), 0}, {0, 3, styleProgram(0, 3), 0}, {1, 0, styleProgram(1, 3), 0},
                       {1, 2, styleProgram(1, 1), 0}, {2, 1, styleProgram(2, 1), 1}, {2, 9, 0, 1},
                       {2, -1, 0, 1}};
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(std::to_string(rk.style) + " " + std::to_string(rk.number));
    stylekit::Rig oRig;
    // The counter keeps running across cases, so only its growth is compared.
    const uint32_t uBefore = api::style::missingSettingCount();
    EXPECT_EQ(rk.program != 0, api::style::selectPxs(stylePerformanceAt(rk.style), rk.number));
    EXPECT_EQ(rk.program, oRig.upper1Program());
    EXPECT_EQ(rk.missing, api::style::missingSettingCount() - uBefore);
  }
  // A null performance is refused with false, even with no rig alive.
  EXPECT_FALSE(api::style::selectPxs(nullptr, 0));
}

// updateStyleData applies the requested style at once. The style parts always come from the style
// in style mode, while the keyboard parts take its setting 0 only when keyboard set 0 is selected.
TEST(StyleSelectionTest, UpdateStyleDataAppliesTheStylePartsItsSettingAndItsTempo) {
  stylekit::loadPresets(stylekit::styleFile(10), stylekit::keyboardSetFile(3), stylekit::musicStyleFile(0));
  // The log also fixes the order: Lower is the first track of a setting, so its channel 3 is
  // copied before channels 0 to 2 of Upper1-3. A waiting set-list recall is finished after the
  // setting and before the page state and tempo. Music-style mode and demo mode do nothing, which
  // leaves both programs at 0 and the log empty.
  struct {
    const char* what;
    int mode, keyboardSet;
    bool demo, setListPending;
    int acc1Program, upper1Program;
    std::vector<std::string> log;
  } const kaCases[] = {
      {"style's setting 0", 0, 0, false, false, stylekit::accProgram(6), styleProgram(6, 0),
       {"copyCCs 3", "copyCCs 0", "copyCCs 1", "copyCCs 2", "resetStylePageState", "applyStyleTempo 6"}},
      {"a keyboard set keeps the keyboard parts", 0, 2, false, false, stylekit::accProgram(6), 0,
       {"resetStylePageState", "applyStyleTempo 6"}},
      {"set-list recall waiting", 0, 0, false, true, stylekit::accProgram(6), styleProgram(6, 0),
       {"copyCCs 3", "copyCCs 0", "copyCCs 1", "copyCCs 2", "applySetListStage2", "resetStylePageState", "applyStyleTempo 6"}},
      {"music-style mode", 2, 0, false, false, 0, 0, {}},
      {"demo mode", 0, 0, true, false, 0, 0, {}},
  };
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(rk.what);
    stylekit::Rig oRig;
    peers().mode = rk.mode;
    peers().demo = rk.demo;
    peers().setListPending = rk.setListPending;
    setKeyboardSetNumber(rk.keyboardSet);
    // Applying a setting puts the octave back to 0, so a 2 that survives shows that the keyboard
    // parts were left alone.
    storeUpperPartsOctave(2);
    // The keyboard-set volume must come through unchanged in each case, unlike in the song-mode
    // test below, which ends at 127.
    storeKeyboardSetVolume(90);
    // The style comes from the current request and not from the style number, which isn't set
    // here.
    setCurrentStyleRequest(6);
    peers().take();
    api::style::updateStyleData();
    EXPECT_EQ(rk.log, peers().take());
    EXPECT_EQ(rk.upper1Program, oRig.upper1Program());
    EXPECT_EQ(rk.acc1Program, oRig.program(api::midi::Acc1));
    EXPECT_EQ(rk.upper1Program != 0 ? 0 : 2, getUpperPartsOctave());
    EXPECT_EQ(90, getKeyboardSetVolume());
  }
}

// In style mode a MIDI change only leaves a request pending. In song mode it also applies the
// style's parts, setting and tempo before it returns.
TEST(StyleSelectionTest, MidiStyleChangeInSongModeAppliesTheStyleAtOnce) {
  stylekit::loadPresets(stylekit::styleFile(10), stylekit::keyboardSetFile(0), stylekit::musicStyleFile(0));
  stylekit::Rig oRig;
  peers().mode = 1;
  // Switched on beforehand, so that the check below shows the style change ending this mode.
  setMusicStyleMode();
  EXPECT_EQ(1, api::style::changeStyleFromMidi(4));
  EXPECT_EQ(4, getStyleNumber());
  EXPECT_EQ(4, getCurrentStyleRequest());
  EXPECT_FALSE(isMusicStyleMode());
  EXPECT_EQ(127, getKeyboardSetVolume());
  EXPECT_EQ(styleProgram(4, 0), oRig.upper1Program());
  EXPECT_EQ(stylekit::accProgram(4), oRig.program(api::midi::Acc1));
  // The song's mixer and the display follow on the UI thread (a posted message).
  const std::vector<std::string> vLog = {"copyCCs 3", "copyCCs 0",           "copyCCs 1",
                                         "copyCCs 2", "resetStylePageState", "applyStyleTempo 4"};
  EXPECT_EQ(vLog, peers().take());
}

// Style 2 carries scale type 3 with key 5, and keyboard set 2, which is entry 1, carries type 6
// with key 1. Set 9 lies past the two sets and takes the last one. With no sets loaded, a selected
// set 3 falls back to the style's scale.
TEST(StyleSelectionTest, TheActiveSettingsScaleIsTheKeyboardSetsOrElseTheStyles) {
  presetfix::CStylePerformanceFile tStyles = stylekit::styleFile(4);
  tStyles.performances[2].pxs[0].scale = {{3, 5}};
  presetfix::CKeyboardSetFile tSets = stylekit::keyboardSetFile(2);
  tSets.sets[1].pxs.scale = {{6, 1}};
  struct {
    int keyboardSets, keyboardSet, type, key;
  } const kaCases[] = {{2, 0, 3, 5}, {2, 2, 6, 1}, {2, 9, 6, 1}, {0, 3, 3, 5}};
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(std::to_string(rk.keyboardSets) + " " + std::to_string(rk.keyboardSet));
    stylekit::loadPresets(tStyles, rk.keyboardSets ? tSets : stylekit::keyboardSetFile(0), stylekit::musicStyleFile(0));
    stylekit::Rig oRig;
    // 255 means that the user has chosen no scale type, so the scale of the active setting is
    // used.
    peers().settings[11] = 255;
    setStyleNumber(2);
    setKeyboardSetNumber(rk.keyboardSet);
    api::synth::setScaleInfoBySettingParameterChange();
    const tonegen::STgScale& rkScale = oRig.hub.tg.tg->partScale[api::midi::getTrackNumber(api::midi::Upper1)];
    EXPECT_EQ(rk.type, int(rkScale.type));
    EXPECT_EQ(rk.key, int(rkScale.key));
  }
}

TEST(StyleSelectionTest, UpperPartsBendRangeFollowsTheUserSettingOrTheActiveSetting) {
  presetfix::CStylePerformanceFile tStyles = stylekit::styleFile(2);
  presetfix::CKeyboardSetFile tSets = stylekit::keyboardSetFile(1);
  // Track 0 of a setting is Lower, so the loop starts at 1 to reach Upper1-3. The style gets
  // ranges 5, 6 and 7 and the set 9, 10 and 11, which tells both the source and the track apart.
  for (int i = 1; i < 4; ++i) {
    tStyles.performances[1].pxs[0].tracks[size_t(i)].bendRange = uint8_t(4 + i);
    tSets.sets[0].pxs.tracks[size_t(i)].bendRange = uint8_t(8 + i);
  }
  stylekit::loadPresets(tStyles, tSets, stylekit::musicStyleFile(0));
  struct {
    int user, keyboardSet;
    int bend[3];
  } const kaCases[] = {{-1, 0, {5, 6, 7}}, {-1, 1, {9, 10, 11}}, {12, 1, {12, 12, 12}}};
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(std::to_string(rk.user) + " " + std::to_string(rk.keyboardSet));
    stylekit::Rig oRig;
    // With -1 the ranges come from the active setting. Any of them is replaced by 12 when the user
    // setting is 12.
    peers().settings[5] = rk.user;
    setStyleNumber(1);
    setKeyboardSetNumber(rk.keyboardSet);
    api::synth::setRTPartPitchBendRange();
    // The bend ranges are queued for the tone generator and show up once the ring has run.
    oRig.hub.toneGenerator();
    for (int nPart = 0; nPart < 3; ++nPart)
      EXPECT_EQ(rk.bend[nPart], int(oRig.hub.tg.tg->bendRange[nPart])) << nPart;  // Upper1-3 play on channels 0-2
  }
}

}  // namespace
