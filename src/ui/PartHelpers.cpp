/*
 * Turns panel actions on parts into changes of the application state and shows the outcome on the
 * LCD and the LEDs. The adjusting functions read a setting, clamp the new value, write it back and
 * then redraw from it. The selected part, kept in the UI state, links the functions: it decides
 * whose sound is on the display, which LED is dimmed and which octave a shift moves, with -1
 * meaning no single part. The load functions copy current sounds, mutes and octaves into the
 * settings, so they have to run before the show functions can reflect them.
 */
#include "ui/PartHelpers.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "app/CorePeers.h"
#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/SynthApi.h"
#include "services/PanelCommands.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/QuickPopups.h"
#include "ui/SwitchState.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kFirstPartSwitch = 11;
constexpr int kSwitchOctaveDown = 23;
constexpr int kSwitchOctaveUp = 24;
constexpr int kLedEnsemble = 26;
constexpr int kLedSplit = 27;
constexpr int kLedOctaveDown = 28;
constexpr int kLedOctaveUp = 29;
constexpr int kLedMetronome = 34;
constexpr int kSoundParts = 7;   // parts 0..6 carry a sound
constexpr int kOctaveParts = 4;  // parts 0..3 carry an octave
constexpr int kLevelSelected = 80;
constexpr int kLevelFull = 127;

const int kPartOfSwitch[PanelPart_Count] = {0, 1, 2, 3, 4, 5, 6, 7};
const char* const kLevelTitle[PanelPart_Count] = {"  Upper1 Level", "  Upper2 Level", "  Upper3 Level", "  Lower Level",
                                                  "  Drum Level",   "Percussion Lvl", "  Bass Level",   "OtherParts Lvl"};
const char* const kOctaveTitle[kOctaveParts] = {"  Upper1 Octave", "  Upper2 Octave", "  Upper3 Octave", "  Lower Octave"};
// Indexed by octave + 2: -2 picks the first entry, 0 the middle one, +2 the last. The octave must
// be clamped to -2..2 first.
const char* const kOctaveText[5] = {"- 2", "- 1", "\" Center \"", "+ 1", "+ 2"};
// The entries set are 1, 3, 6, 8 and 10, the black keys of an octave counted from C.
const bool kScaleKeyPicture[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};


void led(int command, int index, int level) { panelSendLedCommand(command, index, level); }
void ledOnOff(int index, bool on) { led(on ? PanelLed_Level : PanelLed_Off, index, kLevelFull); }
// A delta of 0 would flash the down LED, so callers flash only after a real step up or down.
void flashOctaveLed(int delta) { led(PanelLed_Flash, delta > 0 ? kLedOctaveUp : kLedOctaveDown, kLevelFull); }
int clampInt(int v, int low, int high) { return std::min(std::max(v, low), high); }

// A part LED from its mute: off when muted, else lit, dimmed for the selected part.
void showPartLed(int part) {
  led(getPartMuteSetting(part) ? PanelLed_Off : PanelLed_Level, kPartLedBase + part,
      part == selectedPart() ? kLevelSelected : kLevelFull);
}

void showSound(int sound) {
  // Sounds count from 0 in the code and from 1 on the display, so sound 0 reads 1.
  api::lcd::soundNumber(sound + 1);
  api::lcd::nameDisp(api::synth::getSoundName(sound).c_str(), 1, 1, 1);  // a nameless sound: an empty line
  startSoundNameBlinkDelay();
}

void showTitleAndLevel(const char* title, int level) {
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp(title, 1, 0, 0);
  api::lcd::volumeLevelDisp(level, 1);
}

bool isTransportRunning(int state) { return state == 1 || state == 3; }
}  // namespace

int partForSwitch(int switchId) {
  // Switch 14 gives index 3 and so part 3. Ids 10 and 19 give -1 and 8, which are refused before
  // the table is read.
  const int at = switchId - kFirstPartSwitch;
  return at >= 0 && at < PanelPart_Count ? kPartOfSwitch[at] : -1;
}

// Relaxed order keeps the number itself whole across threads but orders no other data around it,
// so a reader may rely on the part number alone.
int selectedPart() { return uiState().m_oPageMemory.m_nSelectedPart.load(std::memory_order_relaxed); }
void setSelectedPart(int part) {
  // A refused value leaves the earlier selection in place rather than clearing it.
  if (part == -1 || isPanelPart(part)) uiState().m_oPageMemory.m_nSelectedPart.store(part, std::memory_order_relaxed);
}
void clearSelectedPart() { uiState().m_oPageMemory.m_nSelectedPart.store(-1, std::memory_order_relaxed); }

int selectedPartSound() {
  const int part = selectedPart();
  // Part 7 carries no sound and gives 0 as well, so a result of 0 does not prove that sound 0 is
  // chosen.
  return part >= 0 && part < kSoundParts ? getPartSoundSetting(part) : 0;
}

void loadPartSounds() {
  for (int part = 0; part < kSoundParts; ++part) storePartSoundSetting(part, getPartSoundNumber(part));
}
void loadUpperPartSounds() {
  for (int part = 0; part < kOctaveParts; ++part) storePartSoundSetting(part, getPartSoundNumber(part));
}

// The sound is not clamped here, so the caller has to pass one from the list. The display is fed
// from the setting read back, not from the argument.
void setPartSound(int part, int sound) {
  if (part < 0 || part >= kSoundParts) return;
  setPartSoundSetting(part, sound);
  api::midi::sendSoundChangeToMidiOut(part, sound);
  if (part == selectedPart()) showSound(getPartSoundSetting(part));
}

void setSelectedPartSound(int n) {
  const int part = selectedPart();
  // This is the highest sound index, not a count, and it is negative when there are no sounds.
  // With 399, a request for 450 becomes 399 and -3 becomes 0.
  const int maxSound = api::synth::getSoundMaxNum();
  if (part < 0 || part >= kSoundParts || maxSound < 0) return;  // never clamp into an empty list
  const int sound = clampInt(n, 0, maxSound);
  setPartSoundSetting(part, sound);
  api::midi::sendSoundChangeToMidiOut(part, sound);
  // The selection is read again, so the sound is not shown if another part has been selected in
  // the meantime.
  if (part == selectedPart()) showSound(sound);
  setStyleSoundChange(1);
}

// The result tells only whether the mode let the sound through: a part outside 0..6 is still
// dropped by storePartSound and gives true.
bool setPartSoundUnlessMusicStyle(int part, int sound) {
  if (currentMode() == MainMode_MusicStyle) return false;
  storePartSound(part, sound);
  return true;
}

// Unlike setPartSound, this sends nothing to MIDI out itself, so storing a received sound does not
// echo it from here.
void storePartSound(int part, int sound) {
  if (part < 0 || part >= kSoundParts) return;
  storePartSoundSetting(part, sound);
  if (part == selectedPart()) showSound(sound);
}

void showPartSound(int part) {
  if (part < 0 || part >= kSoundParts) return;
  // A setting of -1 means that no sound has been stored yet. It is filled in before drawing, since
  // -1 would otherwise show as number 0.
  if (getPartSoundSetting(part) == -1) storePartSoundSetting(part, getPartSoundNumber(part));
  showSound(getPartSoundSetting(part));
}

void showSelectedPartSound() {
  const int page = currentPage();
  // The sound line is redrawn on these three pages only, so a call from any other page leaves its
  // display alone.
  if (page != PageId_Style && page != PageId_Song && page != PageId_MusicStyle) return;
  const int part = selectedPart();
  if (part < 0) showKeyboardSetName();
  else showPartSound(part);
}

void loadPartMutes() {
  for (int part = 0; part < kOctaveParts; ++part) storePartMuteSetting(part, api::midi::getTrackMute(part));
}

void loadAllPartMutes() {
  for (int part = 0; part < kSoundParts; ++part) storePartMuteSetting(part, api::midi::getTrackMute(part));
  // OtherParts stands for the tracks Acc1 to Acc5 together. It counts as muted only if all of them
  // are, so a single sounding track keeps it unmuted.
  bool allMuted = true;
  for (int track = api::midi::Acc1; track <= api::midi::Acc5; ++track) allMuted = allMuted && api::midi::getTrackMute(track);
  storePartMuteSetting(PanelPart_OtherParts, allMuted ? 1 : 0);
}

void togglePartMute(int part) {
  if (!isPanelPart(part)) return;
  setPartMuteSetting(part, getPartMuteSetting(part) ? 0 : 1);
  showPartLed(part);
}

void showUpperPartLeds() {
  for (int part = 0; part < kOctaveParts; ++part) showPartLed(part);
}

// The page decides where the mutes come from. On pages not named here the LEDs stay as they were.
void showPartLeds() {
  const int page = currentPage();
  if (page == PageId_Style || page == PageId_MusicStyle) {
    for (int part = 0; part < PanelPart_Count; ++part) showPartLed(part);
  } else if (page == PageId_Song) {
    showUpperPartLeds();
    const PageFunctions& song = pageFunctions();
    const bool ready = song.isCurrentSongReadyMidi();
    const bool userSong = ready && song.isUserSongSelected();
    for (int part = PanelPart_Drum; part < PanelPart_Count; ++part) {
      // With no song ready these LEDs are dark. A user song follows the part mutes; any other song
      // follows its own track mutes, counted from the drum part, so part 4 asks for track 0 and
      // part 7 for track 3.
      if (!ready) led(PanelLed_Off, kPartLedBase + part, kLevelFull);
      else if (userSong) showPartLed(part);
      else led(song.songTrackMute(part - PanelPart_Drum) ? PanelLed_Off : PanelLed_Level, kPartLedBase + part, kLevelFull);
    }
  } else if (page == PageId_FunctionEffect1 || page == PageId_FunctionEffect2) {
    // No LED is dimmed for the selected part here, which is why showPartLed is not used.
    for (int part = 0; part < kOctaveParts; ++part)
      led(getPartMuteSetting(part) ? PanelLed_Off : PanelLed_Level, kPartLedBase + part, kLevelFull);
    for (int part = PanelPart_Drum; part < PanelPart_Count; ++part) led(PanelLed_Off, kPartLedBase + part, kLevelFull);
  }
}

// The title and level are shown even when nothing changes, so a turn at the end of the range still
// gives an answer: 125 with a delta of 5 shows 127, and a further turn up writes nothing.
void adjustPartLevel(int part, int delta) {
  if (!isPanelPart(part)) return;
  int level;
  // The volume of OtherParts is kept apart from the per-part volumes.
  if (part == PanelPart_OtherParts) {
    level = clampInt(getOtherPartsVolume() + delta, 0, 127);
    if (level != getOtherPartsVolume()) setOtherPartsVolume(level);
  } else {
    level = clampInt(getPartVolumeSetting(part) + delta, 0, 127);
    if (level != getPartVolumeSetting(part)) setPartVolumeSetting(part, level);
  }
  showTitleAndLevel(kLevelTitle[part], level);
}

void adjustMetronomeLevel(int delta) {
  const int level = clampInt(getMetronomeLevelSetting() + delta, 0, 127);
  if (level != getMetronomeLevelSetting()) {
    storeMetronomeLevelSetting(level);
    // Storing the setting does not move the click's own level here, so both are updated together.
    metronome().setLevel(level);
  }
  showTitleAndLevel("Metronome Lvl", level);
}

void applyMetronomeLevelSetting() { metronome().setLevel(getMetronomeLevelSetting()); }

void toggleSplit() {
  setSplitSetting(getSplitSetting() ? 0 : 1);
  // The LED follows the setting as read back after the change, not the value that was asked for.
  ledOnOff(kLedSplit, getSplitSetting() != 0);
}
void toggleEnsemble() {
  setEnsembleSetting(getEnsembleSetting() ? 0 : 1);
  ledOnOff(kLedEnsemble, getEnsembleSetting() != 0);
}
void showSplitEnsembleLeds() {
  ledOnOff(kLedSplit, getSplitSetting() != 0);
  ledOnOff(kLedEnsemble, getEnsembleSetting() != 0);
}
void clearSplitEnsembleLeds() {
  ledOnOff(kLedSplit, false);
  ledOnOff(kLedEnsemble, false);
}
void setEnsembleLed(bool on) { ledOnOff(kLedEnsemble, on); }

void setSplitPointFromKey(int key) {
  // Keys outside the MIDI note range 0..127 are dropped before anything is stored or sent.
  if (key < 0 || key > 127) return;
  storeSplitPointSetting(key);
  api::midi::setSplitPoint(key);
  // The display counts the split point from key 36, so key 60 is passed as 24.
  api::lcd::splitPoint(key - 36);
}
// Goes through the same path as a played key, so the MIDI side and the display both get the stored
// point, and a stored value out of range is ignored.
void applySplitPointSetting() { setSplitPointFromKey(getSplitPointSetting()); }

void toggleMetronome() {
  const MetronomeCalls& click = metronome();
  if (click.isMetronomeOn()) {
    stopMetronome();
    return;
  }
  click.setMetronomeOffOn(1);
  ledOnOff(kLedMetronome, true);
  const PageFunctions& pages = pageFunctions();
  // While something is playing the click just joins in. Going to the top here would pull the
  // running sequencer back to its start.
  if (songSequencer().isPlaying() || isTransportRunning(pages.songTransportState()) ||
      isTransportRunning(pages.songPlayState()))
    return;
  // The free-running click starts from the top of a measure.
  songSequencer().goToTop();
  click.restart();
}

void stopMetronome() {
  metronome().setMetronomeOffOn(0);
  ledOnOff(kLedMetronome, false);
}

void showMetronomeBeatPopup() {
  const MetronomeCalls& click = metronome();
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp("Metronome Beat", 1, 0, 0);
  // The low click is tested first, then the high one, and the time signature comes last. A null
  // text is drawn as an empty line.
  const char* text = click.selectedClickLow() ? "\" Click LOW \"" : click.selectedClickHi() ? "\" Click HI \"" : click.getTimeSigText();
  api::lcd::nameDisp(text ? text : "", 1, 1, 1);
}

void stepMetronomeBeat(int delta) {
  metronome().advanceTimeSigIndex(delta);
  showMetronomeBeatPopup();
}

void loadPartOctaves() {
  for (int part = 0; part < kOctaveParts; ++part) storePartOctaveSetting(part, api::midi::getTrackOctave(part));
}

void showOctaveField() {
  const int part = selectedPart();
  if (part < 0) api::lcd::transpose(getUpperPartsOctave());
  else if (part < kOctaveParts) api::lcd::transpose(getPartOctaveSetting(part));
  else api::lcd::transpose(255);
}

void refreshTransportMarks() {
  if (currentMode() == MainMode_Song) pageFunctions().showSongTransportMarks();
  else pageFunctions().showStyleTransportMarks();
}

// With no part selected the upper parts' common octave moves. Parts 4..7 are ignored, and at the
// limit of -2 or 2 there is neither a write nor a flash.
void shiftSelectedPartOctave(int delta) {
  const int part = selectedPart();
  if (part >= kOctaveParts) return;
  const int before = part < 0 ? getUpperPartsOctave() : getPartOctaveSetting(part);
  const int after = clampInt(before + delta, -2, 2);
  if (after == before) return;
  if (part < 0) setUpperPartsOctave(after);
  else setPartOctaveSetting(part, after);
  flashOctaveLed(delta);
  refreshTransportMarks();
}

// With usePartSwitches set, a held part switch turns the press into an octave change for that
// part; otherwise it moves the transpose setting. If several part switches are held, the lowest
// part wins.
void octaveSwitchPressed(int delta, bool usePartSwitches) {
  if (usePartSwitches) {
    for (int part = 0; part < kOctaveParts; ++part) {
      if (!isSwitchDown(kFirstPartSwitch + part)) continue;
      openQuickPopup(QuickPopup_PartOctave, 0);
      const int before = getPartOctaveSetting(part);
      const int after = clampInt(before + delta, -2, 2);
      api::lcd::clearLcdDispNumber();
      api::lcd::nameDisp(kOctaveTitle[part], 1, 0, 0);
      // The text is drawn at the limit too: +2 and another step up stays at 2 and shows index 4.
      api::lcd::nameDisp(kOctaveText[after + 2], 1, 1, 1);
      if (after != before) {
        setPartOctaveSetting(part, after);
        flashOctaveLed(delta);
        if (part == selectedPart()) refreshTransportMarks();
      }
      return;
    }
    // Parts 4..7 have no octave, but holding one of their switches still keeps the press from
    // changing the transpose.
    for (int part = PanelPart_Drum; part < PanelPart_Count; ++part)
      if (isSwitchDown(kFirstPartSwitch + part)) return;
  }
  // Pressing one octave switch while the other is held returns the transpose to 0: at 5, with down
  // held, a press of up gives 0, not 6. The delta is then cleared so that the mixed mark is chosen
  // and no LED flashes.
  const bool otherHeld = isSwitchDown(delta > 0 ? kSwitchOctaveDown : kSwitchOctaveUp);
  const int before = getTransposeSetting();
  const int after = otherHeld ? 0 : clampInt(before + delta, -12, 12);
  if (otherHeld) delta = 0;
  if (after == before) return;
  setTransposeSetting(after);
  api::lcd::setHalfTone(api::lcd::HalfTone_Mixed);
  refreshTransportMarks();
  api::lcd::setHalfTone(delta > 0 ? api::lcd::HalfTone_Sharp : delta < 0 ? api::lcd::HalfTone_Flat : api::lcd::HalfTone_Mixed);
  refreshTransportMarks();
  if (delta != 0) flashOctaveLed(delta);
}

// Sound and controllers are silenced first, before the transpose and the keyboard set they were
// played under change.
void grandPianoReset() {
  api::midi::sendAllSoundOff();
  api::midi::sendResetAllControllersForKeyboardSetTrack();
  setTransposeSetting(0);
  api::lcd::setHalfTone(api::lcd::HalfTone_Mixed);
  refreshTransportMarks();
  metronome().setMetronomeOffOn(0);
  ledOnOff(kLedMetronome, false);
  selectFirstKeyboardSet();
  refreshTransportMarks();
  // Split and ensemble are cleared after the keyboard set is selected, so values that selection
  // may bring do not outlast the reset.
  setSplitSetting(0);
  ledOnOff(kLedSplit, getSplitSetting() != 0);
  ledOnOff(kLedEnsemble, getEnsembleSetting() != 0);
  setEnsembleSetting(0);
  ledOnOff(kLedEnsemble, false);
}

// The outline is sent to the display before keys 48..59 are set on it; hideScaleKeys clears the
// keys first and the outline last.
void showScaleKeys() {
  api::lcd::keyboardOutline(31);
  api::lcd::updateLcd();
  for (int i = 0; i < 12; ++i) api::lcd::keyboard(48 + i, kScaleKeyPicture[i]);
}

void hideScaleKeys() {
  for (int i = 0; i < 12; ++i) api::lcd::keyboard(48 + i, false);
  api::lcd::keyboardOutline(255);
}

// Fills only the style page entries and leaves the other peers as they are.
void addPartHelperEntries(app::CorePeers& rPeers) {
  app::StylePageCalls& style = rPeers.stylePages;
  style.loadUpperPartSounds = &loadUpperPartSounds;
  style.loadPartMutes = &loadPartMutes;
  style.loadPartOctaves = &loadPartOctaves;
  style.showSelectedPartSound = &showSelectedPartSound;
  style.showUpperPartLeds = &showUpperPartLeds;
  style.setEnsembleLed = &setEnsembleLed;
  style.refreshTransportMarks = &refreshTransportMarks;
  // The mode crosses this boundary as a plain int, and the casts keep the UI's enum out of the
  // core. The number is not checked, so the core should hand back only modes it got from here.
  style.panelMode = [] { return int(panelMode()); };
  style.setPanelMode = [](int mode) { setPanelMode(PanelMode(mode)); };
  style.showPanelModeMarks = [] { showPanelModeMarks(panelMode()); };
  style.selectedPart = &selectedPart;
  style.clearSelectedPart = &clearSelectedPart;
}

void resetPartHelpers() { clearSelectedPart(); }

}  // namespace ui
}  // namespace m52600
