#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FrontRecorder.h"
#include "app/hub/ChordData.h"
#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "services/DeviceTestKit.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/PartHelpers.h"
#include "ui/QuickPopups.h"
#include "ui/SwitchState.h"
#include "ui/UiTestKit.h"

namespace {
using Lines = std::vector<std::string>;
using hostboard::PanelModel;
namespace ui = m52600::ui;

// A dot line as the display shows the text (font 1).
std::vector<uint8_t> rendered(const char* text, int align) {
  std::vector<uint8_t> line(kLcdLineColumns, 0);
  api::lcd::renderText(text, line.data(), kLcdLineColumns, 1, align);
  return line;
}
std::vector<uint8_t> upper(const PanelModel& m) { return {m.upperLine, m.upperLine + kLcdLineColumns}; }
std::vector<uint8_t> lower(const PanelModel& m) { return {m.lowerLine, m.lowerLine + kLcdLineColumns}; }

// The helpers run on the test's thread as on the UI thread: a root with the style page, the
// recording services, AppState at its start; the panel model after the display's next update.
class Bench {
 public:
  Bench() : m_kit(0) {
    resetAppState();
    api::midi::init();
    ui::resetPartHelpers();
    ui::resetQuickPopups();
    ui::clearSwitchStates();
    m_kit.take();
  }
  PanelModel panel() {
    api::lcd::updateLcd();
    m_rig.frames();
    return m_rig.panel().model();
  }
  Lines calls() { return m_kit.take(); }
  test::FrontAnswers& answers() { return m_recorder.answers(); }
  void page(int id) {
    m_kit.post(ui_core::Message_PageChange, id, 0);
    m_kit.take();
  }
  test::PanelRig& rig() { return m_rig; }

 private:
  test::RecordingSeams m_seams;
  test::PanelRig m_rig;
  test::FrontRecorder m_recorder;
  test::UiRootKit m_kit;
};
}  // namespace

LINK_TEST(PartHelpersTest, OctaveAndTransposeSwitches) {
  Bench bench;
  struct Case {
    const char* name;
    std::function<void()> act;
    int transpose, upper2Octave;
    int flashUp, flashDown;  // LED flashes seen
    Lines calls;
    const char* lowerText;  // the popup's value line, when one shows
  };
  const Case cases[] = {
      {"OCTAVE + steps the transpose up", [] { ui::octaveSwitchPressed(1, true); }, 1, 0, 1, 0, {"style marks", "style marks"}, nullptr},
      {"OCTAVE - steps it down", [] { ui::octaveSwitchPressed(-1, true); }, 0, 0, 0, 1, {"style marks", "style marks"}, nullptr},
      {"OCTAVE + with OCTAVE - held resets without a flash",
       [] {
         setTransposeSetting(5);
         ui::setSwitchState(23, 1);
         ui::octaveSwitchPressed(1, true);
         ui::setSwitchState(23, 0);
       },
       0, 0, 0, 0, {"style marks", "style marks"}, nullptr},
      {"at +12 the transpose stays and nothing is redrawn",
       [] {
         setTransposeSetting(12);
         ui::octaveSwitchPressed(1, true);
       },
       12, 0, 0, 0, {}, nullptr},
      {"UPPER 2 held: its octave, shown in the popup",
       [] {
         setTransposeSetting(0);
         ui::setSwitchState(12, 1);
         ui::octaveSwitchPressed(1, true);
       },
       0, 1, 1, 0, {}, "+ 1"},
      {"... to +2", [] { ui::octaveSwitchPressed(1, true); }, 0, 2, 1, 0, {}, "+ 2"},
      {"... and no further", [] { ui::octaveSwitchPressed(1, true); }, 0, 2, 0, 0, {}, "+ 2"},
      {"DRUM held: nothing",
       [] {
         ui::setSwitchState(12, 0);
         ui::setSwitchState(15, 1);
         ui::octaveSwitchPressed(1, true);
         ui::setSwitchState(15, 0);
       },
       0, 2, 0, 0, {}, nullptr},
      {"the setting pages ignore the part switches",
       [] {
         ui::setSwitchState(12, 1);
         ui::octaveSwitchPressed(-1, false);
         ui::setSwitchState(12, 0);
       },
       -1, 2, 0, 1, {"style marks", "style marks"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PanelModel before = bench.panel();
    c.act();
    const PanelModel after = bench.panel();
    EXPECT_EQ(c.transpose, getTransposeSetting());
    EXPECT_EQ(c.upper2Octave, getPartOctaveSetting(ui::PanelPart_Upper2));
    EXPECT_EQ(c.flashUp, after.ledFlashes[29] - before.ledFlashes[29]);
    EXPECT_EQ(c.flashDown, after.ledFlashes[28] - before.ledFlashes[28]);
    EXPECT_EQ(c.calls, bench.calls());
    if (c.lowerText) {
      EXPECT_EQ(ui::QuickPopup_PartOctave, ui::quickPopupKind());
      EXPECT_EQ(rendered("  Upper2 Octave", 0), upper(after));
      EXPECT_EQ(rendered(c.lowerText, 1), lower(after));
    }
  }
}

// After a transpose step the chord names follow its direction: sharps up, flats down.
LINK_TEST(PartHelpersTest, TransposeStepsChooseTheNoteNames) {
  Bench bench;
  application::chord::ChordData chord;
  chord.root = 1;  // C sharp or D flat
  chord.bass = 0xFF;
  chord.type = 0;
  api::lcd::chord(chord);
  struct Case {
    int delta;
    char letter;
  };
  for (const Case& c : {Case{1, 'C'}, Case{-1, 'D'}, Case{1, 'C'}}) {
    SCOPED_TRACE(c.delta);
    ui::octaveSwitchPressed(c.delta, true);
    api::lcd::chord(chord);  // the same root again: the names of the last step
    EXPECT_EQ(c.letter, char(bench.panel().chordRoot & 0x7F));
  }
}

LINK_TEST(PartHelpersTest, SelectedPartMutesAndPartLeds) {
  Bench bench;
  api::midi::setTrackMute(api::midi::Bass, 1);
  ui::loadAllPartMutes();
  ui::setSelectedPart(ui::PanelPart_Upper2);
  ui::showPartLeds();
  PanelModel m = bench.panel();
  EXPECT_EQ(127, m.ledLevel[17]);
  EXPECT_EQ(80, m.ledLevel[18]);  // the selected part dimmed
  EXPECT_EQ(0, m.ledLevel[23]);   // BASS muted
  EXPECT_EQ(127, m.ledLevel[24]);

  // The other parts read as muted only when all five accompaniment tracks are.
  for (int track = api::midi::Acc1; track < api::midi::Acc5; ++track) api::midi::setTrackMute(track, 1);
  ui::loadAllPartMutes();
  EXPECT_EQ(0, getPartMuteSetting(ui::PanelPart_OtherParts));
  api::midi::setTrackMute(api::midi::Acc5, 1);
  ui::loadAllPartMutes();
  EXPECT_EQ(1, getPartMuteSetting(ui::PanelPart_OtherParts));

  ui::togglePartMute(ui::PanelPart_Upper2);
  EXPECT_EQ(0, bench.panel().ledLevel[18]);
  ui::togglePartMute(ui::PanelPart_Upper2);
  EXPECT_EQ(80, bench.panel().ledLevel[18]);  // relit, still dimmed

  // Parts outside 0..7 address no LED and change no mute.
  const size_t framesBefore = bench.rig().panel().model().frames.size();
  const int muteByte = appState.partMuteBits;
  ui::togglePartMute(-1);
  ui::togglePartMute(8);
  EXPECT_EQ(ui::partForSwitch(10), -1);
  ui::togglePartMute(ui::partForSwitch(10));
  EXPECT_EQ(framesBefore, bench.panel().frames.size());
  EXPECT_EQ(muteByte, int(appState.partMuteBits));
  EXPECT_EQ(0, bench.panel().ledLevel[16]);

  // The switch map: 11..18 to the parts, every other id to none.
  for (int id = 0; id < ui::kSwitchCount; ++id) EXPECT_EQ(id >= 11 && id <= 18 ? id - 11 : -1, ui::partForSwitch(id));
  ui::setSelectedPart(9);
  EXPECT_EQ(ui::PanelPart_Upper2, ui::selectedPart());
}

LINK_TEST(PartHelpersTest, SoundsOfTheSelectedPart) {
  Bench bench;
  // No tone generator: no sounds, so nothing is chosen or shown.
  ui::setSelectedPart(0);
  storePartSoundSetting(0, 3);
  ui::setSelectedPartSound(5);
  EXPECT_EQ(3, getPartSoundSetting(0));
  EXPECT_EQ(0, getStyleSoundChange());
  {
    tgkit::Generator generator;
    const int maxSound = api::synth::getSoundMaxNum();
    ASSERT_GT(maxSound, 0);
    struct Case {
      int asked, stored;
    };
    for (const Case& c : {Case{1, 1}, Case{-4, 0}, Case{maxSound + 10, maxSound}}) {
      SCOPED_TRACE(c.asked);
      ui::setSelectedPartSound(c.asked);
      EXPECT_EQ(c.stored, getPartSoundSetting(0));
      EXPECT_EQ(c.stored, ui::selectedPartSound());
      const PanelModel m = bench.panel();
      EXPECT_EQ(rendered(api::synth::getSoundName(c.stored).c_str(), 1), lower(m));
    }
    EXPECT_EQ(1, getStyleSoundChange());
    EXPECT_GT(soundNameBlinkDelay(), 0);
    // Not selected: nothing happens.
    ui::clearSelectedPart();
    ui::setSelectedPartSound(1);
    EXPECT_EQ(maxSound, getPartSoundSetting(0));
    EXPECT_EQ(0, ui::selectedPartSound());
  }
  // A sound without a name shows an empty lower line.
  ui::setSelectedPart(1);
  api::lcd::nameDisp("old", 1, 1, 1);
  ui::showPartSound(1);
  EXPECT_EQ(std::vector<uint8_t>(kLcdLineColumns, 0), lower(bench.panel()));
}

LINK_TEST(PartHelpersTest, LevelsSplitEnsembleAndMetronome) {
  Bench bench;
  struct Level {
    int part, start, delta, expected;
    const char* title;
  };
  const Level levels[] = {{0, 120, 20, 127, "  Upper1 Level"},   {5, 3, -10, 0, "Percussion Lvl"},
                          {6, 64, 1, 65, "  Bass Level"},       {7, 100, 50, 127, "OtherParts Lvl"}};
  for (const Level& c : levels) {
    SCOPED_TRACE(c.title);
    if (c.part == 7) setOtherPartsVolume(c.start);
    else setPartVolumeSetting(c.part, c.start);
    ui::adjustPartLevel(c.part, c.delta);
    EXPECT_EQ(c.expected, c.part == 7 ? getOtherPartsVolume() : getPartVolumeSetting(c.part));
    EXPECT_EQ(rendered(c.title, 0), upper(bench.panel()));
  }
  storeMetronomeLevelSetting(120);
  ui::adjustMetronomeLevel(30);
  ui::adjustMetronomeLevel(1);  // unchanged: not set again
  EXPECT_EQ(127, getMetronomeLevelSetting());
  EXPECT_EQ((Lines{"metronome level 127"}), bench.calls());
  EXPECT_EQ(rendered("Metronome Lvl", 0), upper(bench.panel()));

  ui::setSplitPointFromKey(60);
  EXPECT_EQ(60, getSplitPointSetting());
  EXPECT_EQ(60, api::midi::getSplitPoint());
  EXPECT_EQ(24, bench.panel().splitPoint);
  ui::setSplitPointFromKey(200);  // no such key
  EXPECT_EQ(60, getSplitPointSetting());

  for (int round = 0; round < 2; ++round) {
    const int split = getSplitSetting(), ensemble = getEnsembleSetting();
    ui::toggleSplit();
    ui::toggleEnsemble();
    const PanelModel m = bench.panel();
    EXPECT_EQ(!split, getSplitSetting());
    EXPECT_EQ(!ensemble, getEnsembleSetting());
    EXPECT_EQ(split ? 0 : 127, m.ledLevel[27]);
    EXPECT_EQ(ensemble ? 0 : 127, m.ledLevel[26]);
  }
  setEnsembleSetting(1);
  PanelModel m;

  // The metronome switch: on from the top of a measure while nothing plays.
  ui::toggleMetronome();
  EXPECT_EQ((Lines{"metronome on", "songs top", "metronome restart"}), bench.calls());
  EXPECT_EQ(127, bench.panel().ledLevel[34]);
  ui::toggleMetronome();
  bench.answers().transport = 1;
  ui::toggleMetronome();
  EXPECT_EQ((Lines{"metronome off", "metronome on"}), bench.calls());

  // GRAND PIANO, in its order.
  setTransposeSetting(4);
  ui::grandPianoReset();
  EXPECT_EQ((Lines{"style marks", "metronome off", "style marks"}), bench.calls());
  m = bench.panel();
  EXPECT_EQ(0, getTransposeSetting());
  EXPECT_EQ(0, getSplitSetting());
  EXPECT_EQ(0, getEnsembleSetting());
  EXPECT_EQ(0, m.ledLevel[34]);
  EXPECT_EQ(0, m.ledLevel[27]);
  EXPECT_EQ(0, m.ledLevel[26]);
  const std::vector<std::vector<uint8_t>>& frames = m.frames;
  // LED 26 shows the ensemble once more before it goes off.
  std::vector<std::string> ensemble;
  for (const auto& f : frames)
    if (f.size() == 6 && f[2] == 0x0E && f[4] == 26) ensemble.push_back(hostboard::PanelSimulator::hex(f));
  ASSERT_GE(ensemble.size(), 2u);
  EXPECT_EQ("F0 02 0E 01 1A 7F", ensemble[ensemble.size() - 2] + "");
}

LINK_TEST(PartHelpersTest, QuickPopupsOpenAndCloseByKind) {
  Bench bench;
  bench.answers().eqCount = 3;
  storeSpeakerEqSetting(7);  // out of range, as a set list may hold it
  // SPEAKER EQ three times: the preview starts in range and steps twice.
  ui::openQuickPopup(ui::QuickPopup_SpeakerEq, 1);
  EXPECT_EQ(1, ui::speakerEqPreview());
  PanelModel m = bench.panel();
  EXPECT_EQ(rendered("[ Speaker EQ ]", 1), upper(m));
  EXPECT_EQ(rendered("Bright", 1), lower(m));
  ui::openQuickPopup(ui::QuickPopup_SpeakerEq, 1);
  ui::openQuickPopup(ui::QuickPopup_SpeakerEq, 1);
  EXPECT_EQ(0, ui::speakerEqPreview());  // wrapped
  for (int tick = 1; tick < ui::kSpeakerEqCommitTicks; ++tick) ui::quickPopupTick();
  EXPECT_TRUE(ui::isQuickPopupOpen());
  ui::quickPopupTick();
  EXPECT_FALSE(ui::isQuickPopupOpen());
  EXPECT_EQ(0, getSpeakerEqSetting());
  Lines calls = bench.calls();
  // The preset committed reaches the amplifier; the main mode's display is back.
  EXPECT_EQ((Lines{"eq 0", "style fields"}), calls);

  // Another switch closes it without committing; a wrap of many steps stays in range.
  ui::openQuickPopup(ui::QuickPopup_SpeakerEq, 1);
  ui::openQuickPopup(ui::QuickPopup_SpeakerEq, -7);
  EXPECT_EQ(2, ui::speakerEqPreview());
  ui::closeQuickPopupOnPress(47);
  EXPECT_TRUE(ui::isQuickPopupOpen());
  ui::closeQuickPopupOnPress(5);
  EXPECT_FALSE(ui::isQuickPopupOpen());
  EXPECT_EQ(0, getSpeakerEqSetting());
  bench.calls();

  // With no curves there is no EQ popup.
  bench.answers().eqCount = 0;
  ui::openQuickPopup(ui::QuickPopup_SpeakerEq, 1);
  EXPECT_FALSE(ui::isQuickPopupOpen());

  // SHIFT + SPEAKER EQ toggles at every press; SHIFT's release closes.
  ui::openQuickPopup(ui::QuickPopup_Speaker, 0);
  EXPECT_TRUE(ui::isSpeakerOff());
  EXPECT_EQ(rendered("Off", 1), lower(bench.panel()));
  ui::openQuickPopup(ui::QuickPopup_Speaker, 0);
  EXPECT_FALSE(ui::isSpeakerOff());
  EXPECT_EQ(rendered("On", 1), lower(bench.panel()));
  EXPECT_FALSE(ui::closeQuickPopupOnRelease(47));
  EXPECT_TRUE(ui::closeQuickPopupOnRelease(46));
  EXPECT_FALSE(ui::isQuickPopupOpen());

  // SHIFT + METRONOME: the beat popup; METRONOME again steps; SHIFT's release closes.
  bench.calls();
  ui::openQuickPopup(ui::QuickPopup_MetronomeBeat, 0);
  EXPECT_EQ(rendered("3/4", 1), lower(bench.panel()));
  ui::closeQuickPopupOnPress(45);
  ui::openQuickPopup(ui::QuickPopup_MetronomeBeat, 0);
  EXPECT_EQ((Lines{"metronome meter +1"}), bench.calls());
  bench.answers().clickHi = true;
  ui::showMetronomeBeatPopup();
  EXPECT_EQ(rendered("\" Click HI \"", 1), lower(bench.panel()));
  EXPECT_TRUE(ui::closeQuickPopupOnRelease(46));

  // Level and octave popups stay on presses; a level popup closes on METRONOME's release.
  struct Close {
    int kind;
    int pressed, released;
    bool openAfterPress, closedByRelease;
  };
  const Close closes[] = {{ui::QuickPopup_Level, 5, 45, true, true},
                          {ui::QuickPopup_PartOctave, 5, 45, true, false},
                          {ui::QuickPopup_Level, 5, 46, true, false},
                          {ui::QuickPopup_MetronomeBeat, 47, 46, false, false}};
  for (const Close& c : closes) {
    SCOPED_TRACE(c.kind);
    ui::openQuickPopup(c.kind, 0);
    ui::closeQuickPopupOnPress(c.pressed);
    EXPECT_EQ(c.openAfterPress, ui::isQuickPopupOpen());
    if (c.openAfterPress) {
      EXPECT_EQ(c.closedByRelease, ui::closeQuickPopupOnRelease(c.released));
    }
    ui::closeQuickPopup();
  }
  // Any other kind closes.
  ui::openQuickPopup(ui::QuickPopup_Level, 0);
  ui::openQuickPopup(9, 0);
  EXPECT_FALSE(ui::isQuickPopupOpen());
}
