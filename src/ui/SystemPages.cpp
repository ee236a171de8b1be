/*
 * Draws small system pages on the LCD and panel LEDs and moves them on with switch, dial and timer
 * events. The constructors draw the first screen, and those with steps set them to 0. Steps and
 * choices live in uiState().m_oSystemPages, not in the page object, so they outlast the page. In
 * the factory reset, onDial sets the choice, onSwitch runs the reset and onTimer shows the result.
 */
#include "ui/SystemPages.h"

#include <atomic>

#include "app/synth/SynthApi.h"
#include "services/KeyScannerLink.h"
#include "services/PanelCommands.h"
#include "services/Pedal.h"
#include "services/Version.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/core/PostMessage.h"
#include "ui/SystemCalls.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

// Switch ids and LED indices are separate numberings: START/STOP is switch 8 but LED 13.
enum Switch : int { kStartStop = 8, kShift = 46, kMedia = 48 };
constexpr int kLedStartStop = 13;
constexpr int kLedCount = 36;
constexpr int kFullLevel = 127;
constexpr int kDimLevel = 64;

SUiState::SSystemPages& steps() { return uiState().m_oSystemPages; }

void led(int command, int index, int level) { panelSendLedCommand(command, index, level); }
void upperCentred(const char* text, int font = 1) { api::lcd::nameDisp(text, font, 1, 0); }
void lowerCentred(const char* text, int font = 1) { api::lcd::nameDisp(text, font, 1, 1); }

// In any state but these two, the lower line keeps its text.
void showMeasuringText() {
  const int state = api::pedal::getCalibrationState();
  if (state == api::pedal::CalibrationState_CalibratingMin) lowerCentred("Measuring Min");
  else if (state == api::pedal::CalibrationState_CalibratingMax) lowerCentred("Measuring Max");
}

void showPedalReady() {
  lowerCentred("Start");
  api::lcd::soundNumberString("   ", 0);
  api::lcd::mediaPageNumber(6, 1);
}

}  // namespace

void requestMainModePage() {
  const int mode = currentMode() == MainMode_DemoSong ? previousMode() : currentMode();
  // The mode number itself serves as the page id, so both enums must agree over this range; a mode
  // outside it falls back to the style page.
  requestPage(mode >= MainMode_Style && mode <= MainMode_MusicStyle ? mode : PageId_Style);
}

// The error popup.
ShowErrorPage::ShowErrorPage() {
  setPanelMode(PanelMode_None);
  api::lcd::clearLcdDispNumber();
  upperCentred("Error  !");
  lowerCentred(popupText().c_str());
}

void ShowErrorPage::onSwitch(int, int state) {
  // State 0 is ignored, so the event has to be a nonzero one; which switch sent it does not
  // matter.
  if (state != 0) requestPage(previousPage());
}

// The version page.
ShowVersionPage::ShowVersionPage() {
  upperCentred("TM-62");
  lowerCentred(api::version::getVersionString(0));
  cancelSoundNameBlinkDelay();
  api::lcd::updateLcd();
}

void ShowVersionPage::onSwitch(int id, int state) {
  if (id == kShift && state == 1) requestPage(PageId_Style);
}

void ShowVersionPage::onStyleActivated() {
  if (systemPageCalls().isSetListStage3Pending()) systemPageCalls().applySetListStage3();
}

// The pedal calibration.
PedalCalibrationPage::PedalCalibrationPage() {
  upperCentred("Pedal Calib.");
  led(PanelLed_Blink, kLedStartStop, kFullLevel);
  // The step outlives the page, so it must go back to 0 here: with a 2 left from a finished
  // calibration, onSwitch would ignore START/STOP.
  steps().m_nPedalStep = 0;
  showPedalReady();
  static const uint8_t kPedalDataRequest[2] = {0xD0, 0x00};
  keyScannerSend(kPedalDataRequest, sizeof kPedalDataRequest);
}

void PedalCalibrationPage::onSwitch(int id, int state) {
  if (state != 1) return;
  // MEDIA cancels only while measuring; at step 0 or 2 it reaches the START/STOP test below and is
  // dropped.
  if (id == kMedia && steps().m_nPedalStep == 1) {
    // Cancelled: the next START/STOP begins a new calibration.
    api::pedal::cancelCalibration();
    steps().m_nPedalStep = 0;
    showPedalReady();
    return;
  }
  if (id != kStartStop) return;
  if (steps().m_nPedalStep == 0) {
    api::pedal::enterCalibration();
    led(PanelLed_Blink, kLedStartStop, kFullLevel);
    steps().m_nPedalStep = 1;
    api::lcd::mediaPageNumber(6, 2);
    showMeasuringText();
  } else if (steps().m_nPedalStep == 1) {
    // The state is read after the move, so it describes the new phase. If it is then
    // CalibratingMax, the text becomes "Measuring Max" and the step stays 1; only
    // CalibrationFinished leads to step 2.
    api::pedal::nextCalibration();
    if (api::pedal::getCalibrationState() == api::pedal::CalibrationState_CalibrationFinished) {
      led(PanelLed_Blink, kLedStartStop, 0);
      led(PanelLed_Off, kLedStartStop, 0);
      lowerCentred("Completed");
      api::lcd::soundNumberString("   ", 0);
      steps().m_nPedalStep = 2;
      api::lcd::mediaPageNumber(6, 3);
    } else {
      showMeasuringText();
    }
  }
}

// The factory reset.
FactoryResetPage::FactoryResetPage() {
  steps().m_nFactoryResetChoice = 0;
  // onTimer takes the done flag as the end of this page's reset, so one left from an earlier reset
  // has to go first.
  systemPageCalls().clearFactoryResetDone();
  api::lcd::clearAll();
  api::lcd::menuDisp(3, 0);
  api::lcd::updateLcd();
  // Covers LED indices 0 to 35. START/STOP gets its dim level after the loop, which would
  // otherwise turn it off again.
  for (int i = 0; i < kLedCount; ++i) {
    led(PanelLed_Off, i, 0);
    led(PanelLed_Blink, i, 0);
  }
  upperCentred("Factory Preload", 0);
  steps().m_nFactoryResetState = 0;
  led(PanelLed_Blink, kLedStartStop, 0);
  led(PanelLed_Level, kLedStartStop, kDimLevel);
  lowerCentred("No", 0);
}

void FactoryResetPage::onDial(int, int delta) {
  // Once the reset has begun, the choice can no longer change.
  if (steps().m_nFactoryResetState != 0) return;
  // Bit 6 of the delta gives the direction: 1 has it clear and picks Yes, while 127 or -1 has it
  // set and picks No. The size of the turn does not matter.
  const bool yes = (delta & 0x40) == 0;
  steps().m_nFactoryResetChoice = yes ? 1 : 0;
  if (yes) {
    led(PanelLed_Blink, kLedStartStop, kFullLevel);
  } else {
    led(PanelLed_Blink, kLedStartStop, 0);
    led(PanelLed_Level, kLedStartStop, kDimLevel);
  }
  lowerCentred(yes ? "Yes" : "No", 0);
}

void FactoryResetPage::onSwitch(int id, int state) {
  // Needs Yes chosen first, so START/STOP on a fresh page does nothing. State leaves 0 just below,
  // so a second press cannot run the reset again.
  if (id != kStartStop || state != 1 || steps().m_nFactoryResetState != 0 || steps().m_nFactoryResetChoice != 1) return;
  steps().m_nFactoryResetState = 1;
  lowerCentred("Processing...", 0);
  // The text and LEDs go out before the reset, because factoryResetUserData returns its count at
  // its end and the UI thread handles no other message until then.
  api::lcd::updateLcd();
  led(PanelLed_Blink, kLedStartStop, 0);
  led(PanelLed_Level, kLedStartStop, kFullLevel);
  steps().m_nFactoryResetFailures = systemPageCalls().factoryResetUserData();
}

void FactoryResetPage::onTimer() {
  if (steps().m_nFactoryResetState != 1 || !systemPageCalls().isFactoryResetDone()) return;
  // State 2 means ended, with or without failures; only the text tells them apart, so a count of 1
  // shows "Error.".
  steps().m_nFactoryResetState = 2;
  // A step that failed (a song not removed, a set list not restored) is not a completed reset.
  lowerCentred(steps().m_nFactoryResetFailures == 0 ? "Completed" : "Error.", 0);
  led(PanelLed_Blink, kLedStartStop, 0);
  led(PanelLed_Off, kLedStartStop, 0);
}

// The page comes from new and is not kept here, so the caller takes ownership.
ProductController* buildSystemPage(int id) {
  switch (id) {
    case PageId_DemoSong: return new DemoSongPage();
    case PageId_Setting: return new SettingBasePage();
    case PageId_PedalCalibration: return new PedalCalibrationPage();
    case PageId_SongDelete: return new SongDeletePage();
    case PageId_ShowVersion: return new ShowVersionPage();
    case PageId_FactoryReset: return new FactoryResetPage();
    case PageId_ShowError: return new ShowErrorPage();
    default: return nullptr;
  }
}

int pedalCalibrationStep() { return steps().m_nPedalStep; }
int factoryResetState() { return steps().m_nFactoryResetState; }

void resetSystemPages() {
  steps().m_nPedalStep = 0;
  steps().m_nFactoryResetState = 0;
  steps().m_nFactoryResetFailures = 0;
  steps().m_nFactoryResetChoice = 0;
  resetSongDeleteCounter();
  resetSettingShiftUsed();
}

}  // namespace ui
}  // namespace m52600
