/*
 * Runs the style page, turning switches and the dial into style, part, tempo and transport
 * actions, and holds style display and level helpers used beyond the page. A dial turn only moves
 * the style number and sets a flag; the next onTimer loads the style, and showStyleChange and
 * onStyleActivated deal with the change once it is made. Presses pass switchFrame and then
 * pressShared, while releases go to releaseShared unless they close a popup. The constructor and
 * destructor form a pair around chord memory, lamps and set list indicators. The last functions
 * build pages by id and fill the core's call table.
 */
#include "ui/StylePage.h"

#include <algorithm>
#include <string>

#include "app/CorePeers.h"
#include "app/AppReady.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "ui/FrontCalls.h"
#include "ui/FunctionEffectPage.h"
#include "ui/diag/DiagPages.h"
#include "ui/core/LcdModel.h"
#include "ui/MediaPage.h"
#include "ui/MusicStylePage.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/SongPage.h"
#include "ui/StyleTransport.h"
#include "ui/SwitchState.h"
#include "ui/SystemPages.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

// The values are the switch ids that onSwitch receives. Digits and part switches are handled as
// ranges (kDigit0..kDigit9, kUpper1..kOtherParts), so each range must stay unbroken and in order.
enum Switch : int {
  kStyle = 0, kSong = 1, kSetting = 2, kVari12 = 3, kVari34 = 4, kFill = 5, kCountIn = 6,
  kIntro = 7, kStartStop = 8, kSynchro = 9, kRec = 10, kUpper1 = 11, kOtherParts = 18,
  kKeyboardSet = 19, kGrandPiano = 20, kEnsemble = 21, kSplit = 22, kOctaveDown = 23,
  kOctaveUp = 24, kDigit0 = 30, kDigit9 = 39, kMinus = 40, kPlus = 41, kCategoryDown = 42,
  kCategoryUp = 43, kTapTempo = 44, kMetronome = 45, kShift = 46, kSpeakerEq = 47, kMedia = 48,
};
constexpr int kPageForcedRebuild = 37;
constexpr int kBreak = 10, kCountInElement = 11;

bool isRecording() { return isSongRecording(); }
bool inStyleMode() { return panelMode() == PanelMode_Style; }

void showStyleName(int index) {
  // An index outside the list shows an empty name.
  api::lcd::nameDisp(api::style::getPxsName(index).c_str(), 1, 1, 0);
}

}  // namespace

// Reads the low seven bits as a signed number: 3 stays 3, 0x7F is 127 - 128 = -1, and 0x40 is -64,
// the lowest.
int dialDelta(int raw) {
  const int low = raw & 0x7F;
  return low >= 64 ? low - 128 : low;
}

// The remainder in C++ takes the sign of the dividend, hence the correction: from 0 a step of -1
// in a list of 5 gives -1, then 4. An empty list gives -1, which callers must test.
int wrapIndex(int n, int delta, int count) {
  if (count <= 0) return -1;
  const int r = (n + delta) % count;
  return r < 0 ? r + count : r;
}

// The ensemble LED, mutes and part LEDs are refreshed in every mode; the number and name are drawn
// in style mode only. Ends the blinking that showCurrentStyle starts.
void showStyle(int index) {
  setEnsembleLed(getEnsembleSetting() != 0);
  loadAllPartMutes();
  showPartLeds();
  if (currentMode() != MainMode_Style) return;
  api::lcd::styleNumber(index + 1);
  showStyleName(index);
  api::lcd::nameDispBlink(false);
}

void showCurrentStyle() {
  if (currentMode() != MainMode_Style) return;
  showStyleFields();
  api::lcd::nameDispBlink(true);  // the name blinks while a style is being chosen
}

void showStyleFields() {
  const int n = getStyleNumber();
  api::lcd::styleNumber(n + 1);
  showStyleName(n);
}

// On the thread that applies the style (the engine pump's for an activation); the page's own
// element state follows on the UI thread (showStyleChange).
void resetStylePageState() {
  storeOtherPartsVolume(127);
  // Sets the level to its own value, so the number stays and only the effect of the call counts;
  // song mode skips it.
  if (currentMode() != MainMode_Song) setStyleVolume(getStyleVolume());
  loadPartSounds();
  setStyleSoundChange(0);
}

// A style that is merely chosen returns early: its name blinks, or in a song the song mixer is
// reset. An applied one goes on to the shared part below, and only a setting also refreshes the
// transport and panel marks.
void showStyleChange(int what, int style) {
  switch (what) {
    case ui_core::StyleChange_Chosen: showCurrentStyle(); return;
    case ui_core::StyleChange_ChosenInSong: resetSongMixer(); return;
    case ui_core::StyleChange_Applied:
    case ui_core::StyleChange_SettingApplied: break;
    default: return;
  }
  // Done before the page test, so no pending element or toggle outlives the old style when another
  // page is open.
  setPendingStyleElement(-1);
  resetStyleElementToggles();
  const int page = currentPage();
  if (page != PageId_Style && page != PageId_Song) return;
  showStyle(style);  // active: no blinking
  showSelectedPartSound();
  if (what != ui_core::StyleChange_SettingApplied) return;
  refreshTransportMarks();
  if (selectedPart() >= 0) showPanelModeMarks(panelMode());
}

// The level is drawn on every step but set only when it changed, so turning on at 127 or 0 sends
// nothing.
void adjustStyleLevel(int delta) {
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp("  Style Level", 1, 0, 0);
  const int old = getStyleVolume();
  const int level = std::clamp(old + delta, 0, 127);
  api::lcd::volumeLevelDisp(level, 1);
  if (level != old) setStyleVolume(level);
}

// Scales by (level + 1) / 128, so 127 leaves a part as set. A part at 100 with style level 63
// gives (64 * 100) >> 7 = 50. Parts 7 to 11 are first scaled by the other-parts volume in the same
// way: with that at 63 too, 100 becomes 50 and then 25.
void applyStyleLevel(int level) {
  const int n = level + 1;
  const int other = getOtherPartsVolume() + 1;
  for (int part = 4; part <= 6; ++part) api::midi::setTrackVolume(part, (n * getPartVolumeSetting(part)) >> 7);
  for (int part = 7; part <= 11; ++part)
    api::midi::setTrackVolume(part, (n * ((getPartVolumeSetting(part) * other) >> 7)) >> 7);
}

// A locked tempo is sent again unchanged. A style tempo of 0 counts as none and leaves the current
// tempo alone.
void applyStyleTempo(int styleIndex) {
  if (isTempoLocked()) api::globalTempo::resend();
  else if (const int bpm = stylePerformanceTempo(styleIndex)) api::globalTempo::set(bpm);
}

StylePage::StylePage() {
  const app::SetListStageCalls& setList = app::setListStageCalls();
  // Read once here and cleared on the constructor's last line. The first page starts in
  // PanelMode_Pxs, later ones in PanelMode_Style.
  const bool first = uiState().m_oPageMemory.m_bStyleFirstConstruction;
  if (first) {
    setList.showSetListIndicators();
    setPanelMode(PanelMode_Pxs);
  }
  api::chordVariation::resetChordDetection();
  resetSongTransport();
  setCurrentStyleElement(currentStyleElement());
  lightStyleElementLamp();
  clearSelectedPart();
  setPartChannelMode(PartChannel_Normal);
  // Until the application is ready the style is only drawn, and no style data is loaded.
  if (!isApplicationReady()) {
    showStyle(getStyleNumber());
  } else if (currentMode() == MainMode_Style) {
    const int from = previousPage();
    // After these pages the style data is loaded again, and a keyboard set, if one is chosen, is
    // applied on top of it. From other pages the style is just redrawn.
    if (from == PageId_Song || from == PageId_MusicStyle || from == PageId_DemoSong || from == kPageForcedRebuild) {
      api::midi::sendResetAllControllersForStylePart();
      api::style::changeStyleData(getStyleNumber());
      if (getKeyboardSetNumber() != 0) reapplyKeyboardSet();
    } else {
      showStyle(getStyleNumber());
    }
  }
  if (!first) setPanelMode(PanelMode_Style);
  showStyleTransportMarks();
  showSynchroLeds();
  showSplitEnsembleLeds();
  showKeyboardSetName();
  showTempoLock();
  setList.showSetListIndicators();
  api::chordVariation::enableChordMemory();
  uiState().m_oPageMemory.m_bStyleFirstConstruction = false;
}

// The element goes back to lastVariation() first; the next StylePage starts from whatever
// currentStyleElement() returns then.
StylePage::~StylePage() {
  setCurrentStyleElement(lastVariation());
  stopStyleTransport();
  clearSynchroLeds();
  stopMetronome();
  darkenStyleElementLamps();
  api::chordVariation::disableChordMemory();
  hideTempoLock();
  cancelSoundNameBlinkDelay();
  api::chordVariation::resetChordDetection();
  app::setListStageCalls().clearSetListIndicators();
}

// Both keys held together reset the value in place of stepping it. Otherwise a key whose own flag
// is set does not repeat.
void StylePage::repeatTenKey(int id) {
  if (isSwitchDown(kMinus) && isSwitchDown(kPlus)) {
    api::digitKeyControl::initializeParameterValue();
    return;
  }
  if (id == kMinus ? m_minusFlag : m_plusFlag) return;
  if (id == kMinus) api::digitKeyControl::decrement();
  else api::digitKeyControl::increment();
}

void StylePage::onSwitch(int id, int state) {
  if (state == Switch_Released) {
    if (!releaseClosesPopup(id)) releaseShared(id);
    return;
  }
  const bool act = switchFrame(id, state);
  // Handled apart from act, so holding minus or plus steps the value whatever switchFrame answers.
  if (state == Switch_Repeating && (id == kMinus || id == kPlus) && !isRecording()) {
    if (inStyleMode()) m_styleNumberEntered = true;
    repeatTenKey(id);
  }
  if (act) pressShared(id);
}

void StylePage::pressShared(int id) {
  const bool shift = isShiftDown();
  const int part = partForSwitch(id);
  if (part >= 0) {
    // Without shift a press does nothing yet: the mute toggles on release, which leaves the held
    // switch free to act as a modifier for the dial.
    if (shift) pressPartSwitch(part, part < PanelPart_OtherParts, &showStyleTransportMarks);
    return;
  }
  if (id >= kDigit0 && id <= kDigit9) {
    if (isRecording() && inStyleMode()) return;
    api::digitKeyControl::push(id - kDigit0);
    if (inStyleMode()) m_styleNumberEntered = true;
    return;
  }
  switch (id) {
    case kStyle:
      if (shift) {
        if (!isRecording()) requestPage(PageId_MusicStyle);
      } else {
        enterKeyboardSetMode();
        setPanelMode(PanelMode_Style);
      }
      break;
    case kSong:
      if (!isRecording()) requestPage(PageId_Song);
      break;
    case kVari12: pressVari12(); break;
    case kVari34: pressVari34(); break;
    case kFill: pressFill(); break;
    case kCountIn:
      // One switch, two commands: a count-in while stopped, a break while running. Each is skipped
      // when that element is already pending or current, so repeated presses do not queue it
      // again.
      if (isSongTransportStopped()) {
        if (pendingStyleElement() != kCountInElement && currentStyleElement() != kCountInElement)
          api::chordVariation::countIn();
      } else if (pendingStyleElement() != kBreak && currentStyleElement() != kBreak) {
        api::chordVariation::breakCommand();
      }
      break;
    case kIntro:
      if (isSongTransportStopped() || isSongRecordStandby() || isCurrentElementIntro()) pressIntro();
      else pressEnding();
      break;
    case kStartStop: pressStartStop(); break;
    case kSynchro:
      if (!isSongRecordArmed()) pressSynchro();
      break;
    case kRec: {
      const app::SetListStageCalls& setList = app::setListStageCalls();
      // Recording waits until the newly entered style is active: onStyleActivated clears
      // m_styleNumberEntered. A pending set list stage 2 or 3 blocks it as well.
      if (!m_styleNumberEntered && !setList.isSetListStage2Pending() && !setList.isSetListStage3Pending()) pressRec();
      break;
    }
    case kGrandPiano:
      stopStyleTransport();
      setSynchroState(Synchro_Off);
      grandPianoReset();
      // Off only while the switch is held; releaseShared turns chord memory on again.
      api::chordVariation::disableChordMemory();
      break;
    case kMinus:
    case kPlus:
      if (isRecording() && inStyleMode()) break;
      pressTenKey(id, m_styleNumberEntered);
      break;
    case kCategoryDown:
    case kCategoryUp: {
      const int direction = id == kCategoryDown ? -1 : 1;
      // A keyboard set or sound gets the jump first; the style category moves only if neither took
      // it.
      if (categoryJumpKeyboardSetOrSound(direction)) break;
      if (inStyleMode() && !isRecording()) {
        m_styleNumberEntered = true;
        api::style::changeStyleCategoryJump(getStyleNumber(), direction);
      }
      break;
    }
    case kTapTempo:
      if (shift) toggleTempoLock();
      else pressCommon(id, shift);
      break;
    default: pressCommon(id, shift); break;
  }
}

void StylePage::releaseShared(int id) {
  const int part = partForSwitch(id);
  if (part >= 0) {
    if (releasePartSwitch(part)) togglePartMute(part);
    return;
  }
  switch (id) {
    case kStyle:
      if (isQuickPopupOpen()) closeQuickPopup();
      break;
    case kGrandPiano: api::chordVariation::enableChordMemory(); break;
    case kSplit:
      // With m_splitPointSet on, the release just uses up the flag and the split stays as it is.
      // Otherwise an armed synchro stop is ended before the split toggles.
      if (m_splitPointSet) {
        m_splitPointSet = false;
      } else {
        if (synchroState() == Synchro_StopArmed) synchroStop();
        toggleSplit();
      }
      break;
    default: releaseCommon(id); break;
  }
}

// Returns true when a held switch took the turn. Shift wins over the rest, then style and keyboard
// set, then the held part switch with the lowest id, and the metronome comes last.
bool StylePage::dialModifiers(int delta) {
  if (isShiftDown()) {
    api::globalTempo::advance(delta);
    return true;
  }
  if (dialLevel(kStyle, &adjustStyleLevel, delta) || dialLevel(kKeyboardSet, &adjustKeyboardSetVolume, delta))
    return true;
  for (int id = kUpper1; id <= kOtherParts; ++id) {
    if (!isSwitchDown(id)) continue;
    openQuickPopup(QuickPopup_Level, 0);
    adjustPartLevel(partForSwitch(id), delta);
    return true;
  }
  return dialLevel(kMetronome, &adjustMetronomeLevel, delta);
}

// Modifiers come first, then the keyboard set or sound, and the style number last. With 100
// styles, raw 0x7E is -2, so from index 1 it wraps to 99.
void StylePage::onDial(int id, int raw) {
  if (id != 0) return;
  const int delta = dialDelta(raw);
  if (dialModifiers(delta) || dialKeyboardSetOrSound(delta)) return;
  if (!inStyleMode() || isRecording()) return;
  const int n = wrapIndex(getStyleNumber(), delta, api::style::size());
  if (n < 0) return;  // no styles
  setStyleNumber(n);
  showCurrentStyle();
  // Loading is left to onTimer, so several turns between two ticks load only the last style
  // reached.
  m_styleChangePending = true;
  m_styleNumberEntered = true;
}

void StylePage::onTimer() {
  quickPopupTick();
  tickSoundNameBlinkDelay();
  if (m_styleChangePending) {
    m_styleChangePending = false;
    api::style::changeStyleData(getStyleNumber());
  }
  applyPendingKeyboardSet();
}

void StylePage::onBarHead(int, int value) { styleTransportBarHead(value); }
void StylePage::onBeat(int, int value) { styleTransportBeat(value); }
void StylePage::onArrangerStatus(int item, int state) { styleTransportArrangerStatus(item, state); }
void StylePage::onZoneActivity(int code) { styleTransportZoneActivity(code); }
void StylePage::onPlaybackEnded() { stopStyleTransport(); }

// Lets Rec work again, then applies a set list stage 3 that was waiting for the style to become
// active.
void StylePage::onStyleActivated() {
  m_styleNumberEntered = false;
  const app::SetListStageCalls& setList = app::setListStageCalls();
  if (setList.isSetListStage3Pending()) setList.applySetListStage3();
}

// Returns a page made with new, which the caller must own, or nullptr when no builder knows the
// id.
ProductController* buildPerformancePage(int id) {
  if (id == PageId_Style) return new StylePage();
  if (id == PageId_Song) return new SongPage();
  if (id == PageId_MusicStyle) return new MusicStylePage();
  if (id == PageId_FunctionEffect1) return new FunctionEffect1Page();
  if (id == PageId_FunctionEffect2) return new FunctionEffect2Page();
  if (id == PageId_Media) return new MediaBasePage();
  if (ProductController* page = buildSystemPage(id)) return page;
  if (ProductController* page = buildDiagnosisPage(id)) return page;
  return nullptr;
}

void addStylePageEntries(app::CorePeers& rPeers) {
  app::StylePageCalls& style = rPeers.stylePages;
  style.showCurrentStyle = &showCurrentStyle;
  style.resetStylePageState = &resetStylePageState;
  style.applyStyleTempo = &applyStyleTempo;
  style.applyMusicStyleTempo = &applyMusicStyleTempo;
  style.isSongRecording = &isSongRecording;
  rPeers.ui.currentMusicStyleIndex = &currentMusicStyleIndex;
}

// The next StylePage then takes the first-construction path again.
void resetStylePages() {
  uiState().m_oPageMemory.m_bStyleFirstConstruction = true;
  resetMusicStyleSelection();
}

}  // namespace ui
}  // namespace m52600
