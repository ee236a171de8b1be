/*
 * Selects a music style from the panel or from MIDI, loads its sounds, octaves and mutes, and
 * draws its fields. The page and the MIDI entry share one atomic index, so the display, tempo and
 * PXS functions work from the same selection. A MIDI request can also wait in a second atomic
 * until applyRequestedMusicStyle takes it. On the page, onSwitch offers a press or release first
 * to pressOwn or releaseOwn and hands what they decline to the shared style-page handling. The
 * dial only moves the index and sets a flag; onTimer does the loading.
 */
#include "ui/MusicStylePage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/style/StyleCalls.h"
#include "app/style/StyleSelection.h"
#include "app/tempo/GlobalTempo.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/StyleTransport.h"
#include "ui/SwitchState.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kStyle = 0, kSetting = 2, kStartStop = 8, kRec = 10, kKeyboardSet = 19, kGrandPiano = 20;
constexpr int kOctaveDown = 23, kOctaveUp = 24, kDigit0 = 30, kDigit9 = 39, kMinus = 40, kPlus = 41;
constexpr int kCategoryDown = 42, kCategoryUp = 43, kShift = 46;

// The selection and a music style selected by MIDI, kept for the UI thread (ui/UiState.h).
SUiState::SMusicStyle& musicStyle() { return uiState().m_oMusicStyle; }

// An index without a record gives an empty name. The length is bounded by the field size because a
// name that fills the field has no terminator.
std::string musicStyleName(int n) {
  const MusicStyleRecord* record = getMusicStyleName(n);
  if (!record) return std::string();
  return std::string(record->name, strnlen(record->name, sizeof record->name));
}

void keyboardSetVolumeForMode() {
  if (currentMode() == MainMode_Song) storeKeyboardSetVolume(127);
  else setKeyboardSetVolume(getKeyboardSetVolume());
}

// The common tail of a selection; callers limit n and stop the transport first. sendToMidiOut is
// true for a panel choice and false for one that came by MIDI, so a received change is not sent
// out again.
void applyMusicStyleSteps(int n, bool sendToMidiOut) {
  setMusicStyleIndex(n);
  selectMusicStyle(n);
  keyboardSetVolumeForMode();
  storeUpperPartsOctave(0);
  loadAllPartMutes();
  loadPartOctaves();
  showMusicStyleFieldsOf(n);
  showPartLeds();
  refreshTransportMarks();
  setEnsembleLed(getEnsembleSetting() != 0);
  if (sendToMidiOut) api::midi::sendMusicStyleChangeToMidiOut(n);
}

bool isTenKey(int id) { return (id >= kDigit0 && id <= kDigit9) || id == kMinus || id == kPlus; }

}  // namespace

int currentMusicStyleIndex() { return musicStyle().m_nIndex.load(std::memory_order_relaxed); }
void setMusicStyleIndex(int n) { musicStyle().m_nIndex.store(n, std::memory_order_relaxed); }
void resetMusicStyleSelection() {
  setMusicStyleIndex(0);
  musicStyle().m_nRequested.store(-1, std::memory_order_relaxed);
}

void selectMusicStyleFromPanel(int n) {
  const int count = getMusicStyleCount();
  if (count <= 0) return;  // nothing to choose
  stopStyleTransport();
  // Out-of-range numbers are limited, not refused: with 40 music styles, -1 selects index 0 and 40
  // selects index 39. Stepping past either end therefore stays on the last item, unlike the dial,
  // which wraps.
  applyMusicStyleSteps(std::min(std::max(n, 0), count - 1), true);
}

bool selectMusicStyleFromMidi(int n) {
  if (isSongRecording()) return false;
  const int count = getMusicStyleCount();
  if (count <= 0) return false;
  resetKeyboardSetNumber();
  n = std::min(std::max(n, 0), count - 1);
  // Only two modes take the change. In music-style mode the usual steps run; from song mode the
  // panel is first moved to music-style mode, and the index is stored before that so that code
  // reading it already finds the new one. Any other mode answers false.
  switch (currentMode()) {
    case MainMode_MusicStyle:
      stopStyleTransport();
      applyMusicStyleSteps(n, false);
      return true;
    case MainMode_Song:
      setMusicStyleIndex(n);
      setMusicStyleMode();
      applyMusicStyle(n);
      storeKeyboardSetVolume(127);
      storeUpperPartsOctave(0);
      loadAllPartMutes();
      loadPartOctaves();
      api::lcd::soundNumberString("PXS", 0);
      showMusicStylePxsName(n);
      app::stylePageCalls().resetSongMixer();
      showPartLeds();
      return true;
    default: return false;
  }
}

bool requestMusicStyleFromMidi(int n) {
  if (isSongRecording() || getMusicStyleCount() <= 0) return false;
  // Negative numbers become 0 because -1 in this slot means no request. There is one slot, so a
  // newer request replaces one not yet taken. The result only tells whether the present mode would
  // accept it; the request is kept either way.
  musicStyle().m_nRequested.store(std::max(n, 0), std::memory_order_release);
  const int mode = currentMode();
  return mode == MainMode_MusicStyle || mode == MainMode_Song;
}

void applyRequestedMusicStyle() {
  // Reading and emptying are one exchange, so a request is applied once, and one that arrives
  // while this runs stays for the next call.
  const int n = musicStyle().m_nRequested.exchange(-1, std::memory_order_acq_rel);
  if (n >= 0) selectMusicStyleFromMidi(n);
}

// Returns from a chosen keyboard set to the music style's own PXS: the set number goes to 0 first,
// then the sounds, volume, octaves and mutes are loaded again for the unchanged index.
void resetMusicStyleKeyboardSet() {
  const int n = currentMusicStyleIndex();
  resetKeyboardSetNumber();
  applyMusicStylePxs(n);
  showMusicStylePxsName(n);
  showPartLeds();
  keyboardSetVolumeForMode();
  storeUpperPartsOctave(0);
  loadAllPartMutes();
  loadPartOctaves();
  refreshTransportMarks();
  setEnsembleLed(getEnsembleSetting() != 0);
  api::midi::sendKeyboardSetPXSToToMidiOut();
}

void showMusicStyleFields() { showMusicStyleFieldsOf(currentMusicStyleIndex()); }

void showMusicStyleFieldsOf(int n) {
  // The index counts from 0 and the display from 1, so index 0 shows as 1.
  api::lcd::musicStyleNumber(n + 1);
  api::lcd::clearLcdLowerDispNumber();
  api::lcd::nameDisp(musicStyleName(n).c_str(), 1, 1, 0);
  showMusicStylePxsName(n);
}

void showMusicStylePxsName(int n) { api::lcd::nameDisp(getMusicStylePxsName(n).c_str(), 1, 1, 1); }

void showKeyboardSetOrPxsName() {
  // Keyboard set number 0 stands for the PXS that comes with the music style, so its name is shown
  // instead of a set name.
  if (getKeyboardSetNumber() == 0) {
    showMusicStylePxsName(currentMusicStyleIndex());
  } else {
    showKeyboardSetName();
    api::lcd::clearLcdLowerDispNumber();
  }
}

void applyMusicStyleTempo() {
  // A locked tempo is sent again unchanged. Otherwise the music style's tempo is set, unless it is
  // 0, which leaves the current tempo alone.
  if (isTempoLocked()) api::globalTempo::resend();
  else if (const int bpm = getCurrentMusicStyleTempo()) api::globalTempo::set(bpm);
}

MusicStylePage::MusicStylePage() {
  api::midi::sendResetAllControllersForStylePart();
  // The mode is set before the selection is loaded again. With an empty list the selection returns
  // at once, but the page still opens in music-style mode.
  setPanelMode(PanelMode_MusicStyle);
  selectMusicStyleFromPanel(currentMusicStyleIndex());
  resetKeyboardSetNumber();
  api::chordVariation::resetChordDetection();
  api::chordVariation::enableChordMemory();
}

void MusicStylePage::grandPianoPressed() {
  stopStyleTransport();
  setSynchroState(Synchro_Off);
  grandPianoReset();
  api::chordVariation::disableChordMemory();
  setPanelMode(PanelMode_MusicStyle);
  api::lcd::clearLcdLowerDispNumber();
}

// The presses that differ from the style page's; false hands the press to it.
bool MusicStylePage::pressOwn(int id) {
  const bool recording = isSongRecording();
  if (partForSwitch(id) >= 0) return true;  // no part selection here
  if (isTenKey(id)) {
    // While START/STOP is held, the digit, - and + keys are swallowed here.
    if (isSwitchDown(kStartStop)) return true;
    if (id == kMinus || id == kPlus) {
      pressTenKey(id, m_numberEntered);
    } else {
      api::digitKeyControl::push(id - kDigit0);
      // Marks a selection in progress: START/STOP and zone activity are ignored until
      // onStyleActivated clears the flag. Digits typed in another panel mode do not set it.
      if (panelMode() == PanelMode_MusicStyle) m_numberEntered = true;
    }
    return true;
  }
  switch (id) {
    case kStyle:
    case kCategoryDown:
    case kCategoryUp:
    case kShift: return true;
    case kSetting:
      if (!isShiftDown()) requestPage(PageId_Setting);
      return true;
    case kStartStop:
      if (!m_numberEntered) pressStartStop();
      return true;
    case kRec: pressRec(); return true;
    case kKeyboardSet:
      if (!recording) resetMusicStyleKeyboardSet();
      return true;
    case kGrandPiano:
      if (!recording) grandPianoPressed();
      return true;
    case kOctaveDown:
    case kOctaveUp: {
      const int delta = id == kOctaveDown ? -1 : 1;
      if (isShiftDown()) shiftSelectedPartOctave(delta);
      else octaveSwitchPressed(delta, true);
      return true;
    }
    default: return false;
  }
}

bool MusicStylePage::releaseOwn(int id) {
  switch (id) {
    case kStyle:
      // STYLE acts on release because holding it also serves the level popup. A release that ends
      // a popup, or follows a hold with the dial turned, stays here; only a plain press and
      // release leads to the style page, and not while recording.
      if (isQuickPopupOpen()) {
        closeQuickPopup();
        m_levelPopupUsed = false;
      } else if (m_levelPopupUsed) {
        m_levelPopupUsed = false;
      } else if (!isSongRecording()) {
        requestPage(PageId_Style);
      }
      return true;
    case kGrandPiano:
      if (!isSongRecording()) api::chordVariation::enableChordMemory();
      return true;
    case kCategoryDown:
    case kCategoryUp:
    case kShift: return true;
    default: return false;
  }
}

void MusicStylePage::onSwitch(int id, int state) {
  if (state == Switch_Released) {
    if (closeQuickPopupOnRelease(id)) {
      if (id == kStyle) m_levelPopupUsed = false;
      return;
    }
    if (!releaseOwn(id)) releaseShared(id);
    return;
  }
  const bool act = switchFrame(id, state);
  if (state == Switch_Repeating && (id == kMinus || id == kPlus)) {
    // A repeating - or + steps even while recording.
    if (panelMode() == PanelMode_MusicStyle) m_numberEntered = true;
    repeatTenKey(id);
  }
  if (act && !pressOwn(id)) pressShared(id);
}

void MusicStylePage::onDial(int id, int raw) {
  if (id != 0) return;
  const int delta = dialDelta(raw);
  // Noted before the modifiers are handled, since dialModifiers may end the function; otherwise
  // letting go of STYLE after a level change could leave the page.
  if (isSwitchDown(kStyle) && !isShiftDown()) m_levelPopupUsed = true;
  if (dialModifiers(delta)) return;
  if (panelMode() != PanelMode_MusicStyle || isSongRecordArmed()) return;
  const int n = wrapIndex(currentMusicStyleIndex(), delta, getMusicStyleCount());
  if (n < 0) return;  // no music styles
  // The transport stops and the fields change at once, but the load waits for the timer. Turning
  // through five music styles between two ticks thus loads only the last.
  stopStyleTransport();
  setMusicStyleIndex(n);
  showMusicStyleFieldsOf(n);
  m_musicStyleChangePending = true;
  m_numberEntered = true;
}

void MusicStylePage::onTimer() {
  quickPopupTick();
  if (m_musicStyleChangePending) {
    // Cleared before the load, so one turn of the dial leads to one load.
    m_musicStyleChangePending = false;
    selectMusicStyleFromPanel(currentMusicStyleIndex());
  }
}

void MusicStylePage::onStyleActivated() { m_numberEntered = false; }

void MusicStylePage::onZoneActivity(int code) {
  if (!m_numberEntered) StylePage::onZoneActivity(code);
}

}  // namespace ui
}  // namespace m52600
