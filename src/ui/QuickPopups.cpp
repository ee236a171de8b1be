/*
 * Opens, steps and closes the popups, with one shared object holding which one is open. Opening
 * records the kind and turns the mode's marks off; closing redraws the fields of the current main
 * mode. The speaker EQ works in two stages: presses move only a preview, and the setting is
 * written once quickPopupTick has counted enough ticks without another press.
 */
#include "ui/QuickPopups.h"

#include "app/state/AppState.h"
#include "services/Gpio.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kSwitchMetronome = 45;
constexpr int kSwitchShift = 46;
constexpr int kSwitchSpeakerEq = 47;

QuickPopups g_popups;

int kind() { return g_popups.kind(); }
void setKind(int k) { g_popups.setKind(k); }

// n brought into 0..count-1 (count > 0): a set list may store any number.
int wrapEq(int n, int count) { return (n % count + count) % count; }

void showEqPreview() {
  const int preview = g_popups.eqPreview();
  const char* name = speakerEq().eqName(preview);
  api::lcd::clearLcdUpperDispNumber();
  api::lcd::soundNumber(preview + 1);
  api::lcd::nameDisp("[ Speaker EQ ]", 1, 1, 0);
  api::lcd::nameDisp(name ? name : "", 1, 1, 1);
}

void restoreMainModeDisplay() {
  const PageFunctions& pages = pageFunctions();
  switch (currentMode()) {
    case MainMode_Song:
      pages.showSongFields();
      showSelectedPartSound();
      break;
    case MainMode_MusicStyle:
      pages.showMusicStyleFields();
      pages.showKeyboardSetOrPxsName();
      break;
    case MainMode_Style:
      pages.showStyleFields();
      showSelectedPartSound();
      break;
    default: break;
  }
  showPanelModeMarks(panelMode());
}
}  // namespace

void openQuickPopup(int k, int argument) {
  switch (k) {
    case QuickPopup_Level:
    case QuickPopup_PartOctave:
      setKind(k);
      g_popups.clearTicks();
      break;
    case QuickPopup_MetronomeBeat:
      // The first press only shows the beat; further presses while it is open step it.
      if (kind() == QuickPopup_MetronomeBeat) {
        stepMetronomeBeat(1);
      } else {
        setKind(k);
        showMetronomeBeatPopup();
      }
      break;
    case QuickPopup_SpeakerEq:
      if (speakerEq().numberOfEq() <= 0) return;  // no curves: nothing to preview
      // Each press restarts the count, so the preview is committed 40 ticks after the last one.
      g_popups.clearTicks();
      if (kind() == QuickPopup_SpeakerEq) {
        stepSpeakerEqPreview(argument);
      } else {
        setKind(k);
        showSpeakerEqPopup();
      }
      break;
    case QuickPopup_Speaker:
      setKind(k);
      // Opening this popup is itself the switch action: each call flips the speaker, even if the
      // popup is already open.
      toggleSpeaker();
      break;
    // Returns early, because closing has just restored the marks that the last line would turn
    // off.
    default: closeQuickPopup(); return;
  }
  showPanelModeMarks(PanelMode_None);  // the mode's marks go off while a popup is open
}

void closeQuickPopup() {
  g_popups.clearTicks();
  // Tested before the kind is cleared, or the redraw would never run. With nothing open the
  // display is left alone.
  if (isQuickPopupOpen()) restoreMainModeDisplay();
  setKind(QuickPopup_None);
}

bool isQuickPopupOpen() { return kind() != QuickPopup_None; }
int quickPopupKind() { return kind(); }

// A popup's own switch does not close it, so that pressing it again can step or toggle. Level and
// part octave popups are not closed by presses here.
void closeQuickPopupOnPress(int switchId) {
  const int k = kind();
  if ((k == QuickPopup_MetronomeBeat && switchId != kSwitchMetronome) ||
      ((k == QuickPopup_SpeakerEq || k == QuickPopup_Speaker) && switchId != kSwitchSpeakerEq))
    closeQuickPopup();
}

// True tells the caller that the release was used up by closing the popup.
bool closeQuickPopupOnRelease(int switchId) {
  const int k = kind();
  if ((k == QuickPopup_Level && switchId == kSwitchMetronome) ||
      ((k == QuickPopup_MetronomeBeat || k == QuickPopup_Speaker) && switchId == kSwitchShift)) {
    closeQuickPopup();
    return true;
  }
  return false;
}

void quickPopupTick() {
  if (kind() != QuickPopup_SpeakerEq) return;
  if (g_popups.countTick() < kSpeakerEqCommitTicks) return;
  // The commit draws the EQ popup once more, so it has to come before the close that restores the
  // normal display.
  commitSpeakerEqPreview();
  closeQuickPopup();
}

bool isSpeakerOff() { return g_popups.isSpeakerOff(); }

void toggleSpeaker() {
  const bool off = !isSpeakerOff();
  g_popups.setSpeakerOff(off);
  requestPhonesRefresh();
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp("[ Speaker ]", 1, 1, 0);
  api::lcd::nameDisp(off ? "Off" : "On", 1, 1, 1);
}

void showSpeakerEqPopup() {
  const int count = speakerEq().numberOfEq();
  if (count <= 0) return;
  // With 5 curves, a stored 7 previews as 2 and a stored -1 as 4. The setting itself is not
  // changed yet.
  g_popups.setEqPreview(wrapEq(getSpeakerEqSetting(), count));
  showEqPreview();
}

void stepSpeakerEqPreview(int delta) {
  const int count = speakerEq().numberOfEq();
  if (count <= 0) return;
  g_popups.setEqPreview(wrapEq(g_popups.eqPreview() + delta, count));
  showEqPreview();
}

void commitSpeakerEqPreview() {
  const int count = speakerEq().numberOfEq();
  if (count <= 0) return;
  const int preview = g_popups.eqPreview();
  // Written only if different. A stored 7 with 5 curves differs from its preview 2, so committing
  // replaces it with 2.
  if (preview != getSpeakerEqSetting()) setSpeakerEqSetting(preview);
  g_popups.setEqPreview(wrapEq(getSpeakerEqSetting(), count));
  showEqPreview();
}

int speakerEqPreview() { return g_popups.eqPreview(); }
void applySpeakerEq(int n) { speakerEq().setEq(n); }

// Only the state goes back to its start; nothing is redrawn.
void QuickPopups::reset() {
  setKind(QuickPopup_None);
  clearTicks();
  setSpeakerOff(false);
  setEqPreview(0);
}

void resetQuickPopups() { g_popups.reset(); }

}  // namespace ui
}  // namespace m52600
