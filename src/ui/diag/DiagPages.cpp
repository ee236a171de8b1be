/*
 * Runs the production test of the instrument as a set of pages, where a constructor draws the
 * first prompt and timer ticks, switch presses, analog values, keys or jig messages move a step
 * number on. Progress lives partly in page fields and partly in the records behind
 * diagnosis().pages(), which outlast a page and are reset when a page that uses them is built.
 * Display calls change only the LCD model, so a page that needs its text out at once calls
 * updateLcd itself. Step numbers exchanged with the jig start at 1 while the internal states start
 * at 0, hence the step - 1 and state + 1 conversions. Most pages finish through diag::nextTest,
 * and several destructors undo LEDs, tone, gain or amplifier mute. buildDiagnosisPage creates the
 * page for an id.
 */
#include "ui/diag/DiagPages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "audio/AudioApi.h"
#include "services/Gpio.h"
#include "services/JoystickCalibration.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"
#include "services/PanelCommands.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "services/SettingsStore.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/core/PostMessage.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"
#include "app/midi/RawMidi.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/Diagnosis.h"
#include "ui/diag/InternalTestItems.h"
#include "ui/diag/JigSysEx.h"
#include "ui/diag/MainBoardChecks.h"
#include "ui/diag/TestSignalGenerator.h"

namespace m52600 {
namespace ui {

namespace diag {
// LED 29 belongs to the OCTAVE + switch in kSwitchRows, the switch with which the pages let the
// operator go on; lighting it shows that a press will be accepted.
void setGoOnLed(bool on) { panelSendLedCommand(on ? 1 : 0, 29, 127); }

// Each LED id gets two different panel commands, 0 and 2, so a change that drops one of them no
// longer puts the LEDs in the same state.
void allLedsOff() {
  for (int id = 0; id <= 35; ++id) {
    panelSendLedCommand(0, id, 127);
    panelSendLedCommand(2, id, 0);
  }
}

void showLine(const char* text, int line, int font, int align) { api::lcd::nameDisp(text, font, align, line); }

void setOutputGain(bool on) { diagnosis().setOutputGain(on); }
bool isOutputGainOn() { return diagnosis().isOutputGainOn(); }
// Takes the gain away and mutes the amplifier as well, whatever state a page left them in.
void resetOutputGain() {
  setOutputGain(false);
  api::gpio::digitalAmpMute(true);
}

// The fields are overwritten with three blanks, since the model keeps the old digits until another
// value is set.
void clearNumberFields() {
  api::lcd::styleNumberString("   ", 0);
  api::lcd::soundNumberString("   ", 0);
}
}  // namespace diag

namespace {

// These ids are the switchId values of kSwitchRows: 8 is START/STOP, 23 and 24 are OCTAVE - and
// OCTAVE +, 44 is TAP TEMPO.
constexpr int kSwitchStartStop = 8;
constexpr int kSwitchOctaveDown = 23;
constexpr int kSwitchOctaveUp = 24;
constexpr int kSwitchTapTempo = 44;

// True for the pressed state alone. Handlers that test against Switch_Released instead also react
// to any further state a switch can report.
bool pressed(int state) { return state == Switch_Pressed; }

// The main-board page: LED of each check, in check order.
constexpr int kCheckLeds[diag::BoardCheck_Count] = {20, 17, 18, 19, 21, 22, 23};
// Holds the check LEDs of kCheckLeds plus 29 (OCTAVE +) and 13 (START/STOP), the two switches that
// go on and run all checks. onTimer puts out only the check LEDs, so these two stay lit until the
// page goes.
constexpr int kMainBoardLeds[] = {29, 17, 18, 19, 20, 21, 22, 23, 13};

// The records belong to the diagnosis object and not to a page, so code outside the page, such as
// keyTestNote or autoPowerOffPageState, can read them without a page pointer.
diag::SDiagPageState& pageState() { return diag::diagnosis().pages(); }
diag::SDiagPageState::SMainBoard& mainBoard() { return pageState().m_oMainBoard; }
diag::SDiagPageState::SPowerOff& powerOff() { return pageState().m_oPowerOff; }
diag::SDiagPageState::SAudio& audio() { return pageState().m_oAudio; }
diag::SDiagPageState::SInternalTest& internalTest() { return pageState().m_oInternalTest; }
diag::SDiagPageState::SKeyTest& keyTest() { return pageState().m_oKeyTest; }
diag::SDiagPageState::SPedal& pedal() { return pageState().m_oPedal; }
diag::SDiagPageState::SJoystick& joystick() { return pageState().m_oJoystick; }
diag::SDiagPageState::SVolume& volume() { return pageState().m_oVolume; }
diag::SDiagPageState::SLcd& lcd() { return pageState().m_oLcd; }

}  // namespace

DiagWaitStartTestPage::DiagWaitStartTestPage() {
  diag::allLedsOff();
  diag::showLine("Diagnosis", 0, 1);
  diag::showLine("", 1, 1);
  api::lcd::soundNumberString("   ", 0);
}

DiagResultPage::DiagResultPage() { diag::showLine("Diag OK", 0); }

// With the all-LED commands the second argument carries the level, 127 or 0, where the single-LED
// commands carry an LED id.
void setAllRedLeds(bool on) { panelSendLedCommand(PanelLed_AllRed, on ? 127 : 0, 0); }
void setAllGreenLeds(bool on) { panelSendLedCommand(PanelLed_AllGreen, on ? 127 : 0, 0); }

DiagUsbToDeviceCurrentPage::DiagUsbToDeviceCurrentPage() {
  api::lcd::clearAll();
  // Sends the cleared display now; the text set below is only marked in the model and goes out
  // with a later update.
  api::lcd::updateLcd();
  setAllRedLeds(false);
  setAllGreenLeds(false);
  diag::showLine("USB Current", 0);
  diag::reportStep(1);
  diag::showLine("Connect Jig", 1);
  diag::setGoOnLed(true);
}
DiagUsbToDeviceCurrentPage::~DiagUsbToDeviceCurrentPage() { diag::setGoOnLed(false); }
void DiagUsbToDeviceCurrentPage::onSwitch(int id, int state) {
  if (id == kSwitchOctaveUp && pressed(state)) diag::nextTest();
}
// The page has a single step, so a jig request for step 1 repeats the report and the prompt, and
// any other number is ignored.
void DiagUsbToDeviceCurrentPage::onJigStep(int step) {
  if (step != 1) return;
  diag::reportStep(1);
  diag::showLine("Connect Jig", 1);
  diag::setGoOnLed(true);
}

DiagPanelAllLedPage::DiagPanelAllLedPage() {
  diag::showLine("All LEDs", 0);
  enter(0);
}
DiagPanelAllLedPage::~DiagPanelAllLedPage() {
  setAllRedLeds(false);
  setAllGreenLeds(false);
  diag::showLine("", 0);
  diag::showLine("", 1);
}
// State 0 lights red, 1 lights green and 2 puts both out. Both colours are commanded on each
// entry, so any state can follow any other. Only states 0 and 1 are reported, as steps 1 and 2.
void DiagPanelAllLedPage::enter(int state) {
  m_state = state;
  setAllRedLeds(state == 0);
  setAllGreenLeds(state == 1);
  diag::showLine(state == 0 ? "Red" : state == 1 ? "Green" : "All Off", 1);
  if (state < 2) diag::reportStep(state + 1);
}
// Going forward from green ends the page, so the all-off state is reached only by jig step 3. From
// there OCTAVE - returns to green and OCTAVE + has no effect.
void DiagPanelAllLedPage::onSwitch(int id, int state) {
  if (!pressed(state)) return;
  if (id == kSwitchOctaveDown && m_state > 0) enter(m_state - 1);
  else if (id == kSwitchOctaveUp) {
    if (m_state == 1) diag::nextTest();
    else if (m_state < 2) enter(m_state + 1);
  }
}
void DiagPanelAllLedPage::onJigStep(int step) {
  if (step >= 1 && step <= 3) enter(step - 1);
}

DiagKisPausePage::DiagKisPausePage() {
  diag::showLine("Pause", 0, 1);
  diag::showLine("", 1, 1);
  api::lcd::soundNumberString("   ", 0);
  diag::reportStep(1);
}
void DiagKisPausePage::onSwitch(int id, int state) {
  if (id == kSwitchOctaveUp && pressed(state)) diag::nextTest();
}
void DiagKisPausePage::onJigStep(int step) {
  if (step == 1) diag::reportStep(1);
}

// Old results must be cleared before the first poll, or onTimer would put out LEDs for checks that
// passed on an earlier visit. All LEDs start lit, and one going dark means its check has passed.
DiagMainBoardInternalTestPage::DiagMainBoardInternalTestPage() {
  mainBoard().m_nTicks = 0;
  mainBoard().m_byFinished = 0;
  diag::resetInternalTestResults();
  for (int led : kMainBoardLeds) panelSendLedCommand(1, led, 127);
  diag::showLine("Internal", 0);
}

DiagMainBoardInternalTestPage::~DiagMainBoardInternalTestPage() {
  for (int led : kMainBoardLeds) panelSendLedCommand(0, led, 127);
}

// m_bCheckRunning stays set while a check runs, so a press that arrives before runInternalTest
// returns is dropped rather than starting a second check inside the first. Each path must reach
// the last line, which clears it.
void DiagMainBoardInternalTestPage::onSwitch(int id, int state) {
  if (!pressed(state) || mainBoard().m_bCheckRunning) return;
  mainBoard().m_bCheckRunning = true;
  switch (id) {
    case kSwitchStartStop:
      for (int check = 0; check < diag::BoardCheck_Count; ++check) diag::runInternalTest(check);
      break;
    case 11: diag::runInternalTest(diag::BoardCheck_UsbMidiGadget); break;
    case 12: diag::runInternalTest(diag::BoardCheck_Ddr); break;
    case 13: diag::runInternalTest(diag::BoardCheck_Nand); break;
    case 14: diag::runInternalTest(diag::BoardCheck_UsbMemory); break;
    case 15: diag::runInternalTest(diag::BoardCheck_I2c); break;
    case 16: diag::runInternalTest(diag::BoardCheck_KeyScanner); break;
    case 17: diag::runInternalTest(diag::BoardCheck_Panel); break;
    // This leaves for the DC jack page whether or not the checks have passed, and names the page
    // directly instead of asking nextTest.
    case kSwitchOctaveUp: requestPage(PageId_DiagDcJackDetection); break;
    default: break;
  }
  mainBoard().m_bCheckRunning = false;
}

// Polls on every third tick, so on ticks 3, 6, 9 and so on. Passed checks have their LED put out
// again at each poll until all have passed; then m_byFinished ends both the counting and the
// sending.
void DiagMainBoardInternalTestPage::onTimer() {
  if (mainBoard().m_byFinished || ++mainBoard().m_nTicks % 3 != 0) return;
  int passed = 0;
  for (int check = 0; check < diag::BoardCheck_Count; ++check)
    if (diag::internalTestResult(check)) {
      panelSendLedCommand(0, kCheckLeds[check], 127);
      ++passed;
    }
  if (passed == diag::BoardCheck_Count) mainBoard().m_byFinished = 1;
}

// Asks for the jack state at once, because the first step moves only when onDcJack is called with
// an unplugged state.
DiagDcJackDetectionPage::DiagDcJackDetectionPage() {
  diag::setGoOnLed(false);
  diag::showLine("DC Jack", 0);
  power().requestDcJackData();
  diag::showLine("unplug", 1);
}

// State 0 waits for the unplug, 1 measures the battery, 2 waits for the plug and 3 measures the
// adapter. A jack event that does not fit the current state is ignored, so repeated reports do no
// harm.
void DiagDcJackDetectionPage::onDcJack(int state) {
  if (m_state == 0 && state == 0) {
    m_state = 1;
    diag::showLine("battery ad test", 1);
  } else if (m_state == 2 && state != 0) {
    m_state = 3;
    diag::showLine("dc ad test", 1);
  }
}

// The tick count advances only in the two measuring states, because the state test comes first in
// the condition. Every eighth such tick asks for a reading, which onBattery then judges.
void DiagDcJackDetectionPage::onTimer() {
  if ((m_state == 1 || m_state == 3) && ++m_ticks % 8 == 0) power().requestBatteryData();
}

// Four fitting readings in a row are needed: at most 3300 on battery, at least 8192 on the
// adapter. In state 1 the readings 3200, 3250, 3400 give counts 1, 2, 0, so four more good ones
// must follow. Readings in other states are discarded.
void DiagDcJackDetectionPage::onBattery(int level) {
  if (m_state != 1 && m_state != 3) return;
  m_lastLevel = level;
  const bool counts = m_state == 1 ? level <= 3300 : level >= 8192;
  m_count = counts ? m_count + 1 : 0;
  if (m_count < 4) return;
  m_count = 0;
  if (m_state == 1) {
    m_state = 2;
    diag::showLine("plug again", 1);
  } else {
    requestPage(PageId_DiagAudio);
  }
}

// TAP TEMPO skips the rest of this page from any state.
void DiagDcJackDetectionPage::onSwitch(int id, int state) {
  if (id == kSwitchTapTempo && pressed(state)) requestPage(PageId_DiagAudio);
}

DiagAutoPowerOffPage::DiagAutoPowerOffPage() {
  diag::showLine("Power Off", 0);
  powerOff().m_nState = 0;
  diag::reportStep(1);
  enter(0);
}

// States 0, 1 and 2 are jig steps 1, 2 and 3. Callers report the step themselves. State 2 does not
// touch the tick count: it is still 0 from state 0 or 1, since onTimer advances it only in state
// 2.
void DiagAutoPowerOffPage::enter(int state) {
  powerOff().m_nState = state;
  switch (state) {
    case 0:
      diag::showLine("Unplug Adptr", 1);
      diag::setGoOnLed(false);
      powerOff().m_nTicks = 0;
      return;
    case 1:
      diag::showLine("Push [#]", 1);
      diag::setGoOnLed(true);
      powerOff().m_nTicks = 0;
      return;
    default:
      diag::showLine("OFF!!", 1);
      diag::setGoOnLed(false);
      return;
  }
}

// State 0 polls the jack and moves on once the adapter is out. In state 2 the 70th tick switches
// the power off; the test for equality makes the call once even if ticks keep coming.
void DiagAutoPowerOffPage::onTimer() {
  if (powerOff().m_nState == 0 && !power().isDcJackConnected()) {
    diag::reportStep(2);
    enter(1);
  } else if (powerOff().m_nState == 2 && ++powerOff().m_nTicks == 70) {
    api::power::powerOff();
  }
}

// OCTAVE + moves forward without looking at the jack, so it also passes state 0 with the adapter
// still in. It reports the current step first and then the new one; in state 2 it only repeats the
// report of step 3. OCTAVE - goes back one state and so stops the countdown.
void DiagAutoPowerOffPage::onSwitch(int id, int state) {
  if (!pressed(state)) return;
  if (id == kSwitchOctaveDown && powerOff().m_nState >= 1) {
    const int to = powerOff().m_nState - 1;
    diag::reportStep(to + 1);
    enter(to);
  } else if (id == kSwitchOctaveUp) {
    diag::reportStep(powerOff().m_nState + 1);
    if (powerOff().m_nState + 1 <= 2) {
      const int to = powerOff().m_nState + 1;
      diag::reportStep(to + 1);
      enter(to);
    }
  }
}

void DiagAutoPowerOffPage::onJigStep(int step) {
  if (step < 1 || step > 3) return;
  diag::reportStep(step);
  enter(step - 1);
}

int autoPowerOffPageState() { return powerOff().m_nState; }

namespace {
// The index is the step number of DiagAudioPage, so the order here must match the cases in
// setStep, onTimer and onSwitch. Steps 0 to 9 cover the phones output and 10 to 18 the line output
// and the final unplugging.
constexpr const char* kAudioPrompts[19] = {
    "Unplug Phones", "Plug Phones", "Unplug Audio In", "Plug Audio In", "Push [#]",
    "HP L => L",     "HP R => L",   "HP R => R",       "HP L => R",     "HP Noise",
    "Unplug Phones", "Unplug Audio In", "Plug LINE to IN", "LINE L => L", "LINE R => L",
    "LINE R => R",   "LINE L => R", "LINE Noise",      "Unplug",
};
constexpr int kGpioPhones = 23;
constexpr int kGpioAudioIn = 115;
constexpr int32_t kLevelLow = 0x400000, kLevelHigh = 0x600000;  // half to three quarters
// kSilent (8192) bounds what may leak into the channel that has no tone. kNoise (1024) is the
// tighter limit for both channels when the volume is 0.
constexpr int32_t kSilent = 0x2000, kNoise = 0x400;
constexpr int kSwitchBank = 25, kSwitchSetList1 = 26, kSwitchSetList2 = 27, kSwitchPlus = 41;
constexpr int kSwitchCategoryDown = 42, kSwitchCategoryUp = 43;

// Both limits belong to the window, so a peak that is too loud fails just like one that is too
// weak.
bool inWindow(int32_t peak) { return peak >= kLevelLow && peak <= kLevelHigh; }
}  // namespace

const char* diagAudioPrompt(int step) { return step >= 0 && step < 19 ? kAudioPrompts[step] : ""; }

// The generator is started once at volume 0 and keeps running; the steps then change only volume
// and channel. Audio-in thru stays off for the life of the page, and the destructor turns it on
// again.
DiagAudioPage::DiagAudioPage() {
  api::test::soundSetParamMode(0);
  diag::showLine("Audio", 0);
  diag::setGoOnLed(false);
  setStep(0);
  api::audio::setAudioInThru(false);
  api::test::soundSetParamVolume(0);
  api::test::soundSetParamManualFreq(1000);
  api::test::soundStart();
  m_toneRunning = true;
  audio().m_byDone = 0;
}

DiagAudioPage::~DiagAudioPage() {
  api::test::soundStop();
  m_toneRunning = false;
  api::audio::setAudioInThru(true);
}

// The step must be 0 to 18, since it indexes the prompts without a check. The counters are shared
// by the steps, so each entry has to zero them or a new step would start with the count of the
// last one.
void DiagAudioPage::setStep(int step) {
  m_step = step;
  diag::showLine(kAudioPrompts[step], 1);
  audio().m_nSettle = audio().m_nLevel = audio().m_nNoise = 0;
  switch (step) {
    // Left-channel tone: steps 5 and 13 expect it on the left input, 8 and 16 expect silence on
    // the right input.
    case 5: case 8: case 13: case 16:
      api::test::soundSetParamVolume(50);
      api::test::soundSetParamLR(1);
      break;
    // Right-channel tone: steps 6 and 14 expect silence on the left input, 7 and 15 expect the
    // tone on the right input.
    case 6: case 7: case 14: case 15:
      api::test::soundSetParamVolume(50);
      api::test::soundSetParamLR(2);
      break;
    default:
      api::test::soundSetParamVolume(0);
      break;
  }
}

// Called only in steps that wait for a plug or its removal. In the measuring steps the two flags
// keep their last value.
void DiagAudioPage::readDetectors() {
  m_phones = api::gpio::get(kGpioPhones) != 0;
  m_audioIn = api::gpio::get(kGpioAudioIn) != 0;
}

// The sixth good tick in a row moves to the next step; a single bad one starts the count again.
void DiagAudioPage::levelTick(bool good) {
  audio().m_nLevel = good ? audio().m_nLevel + 1 : 0;
  if (audio().m_nLevel > 5) setStep(m_step + 1);
}

void DiagAudioPage::onTimer() {
  const int step = m_step;
  if (step <= 4 || (step >= 10 && step <= 12) || step == 18) readDetectors();
  int32_t left = 0, right = 0;
  // The meter is reset after each reading, so a tick sees only the peak since the previous one and
  // not that of an earlier tone.
  if (step >= 5 && step <= 17) {
    left = api::audio::getMaxAmplitude(0);
    right = api::audio::getMaxAmplitude(1);
    api::audio::resetLevelMeter();
  }
  switch (step) {
    case 0: if (!m_phones) setStep(1); return;
    case 1: if (m_phones) setStep(2); return;
    case 2: if (!m_audioIn) setStep(3); return;
    case 3: if (m_audioIn) setStep(4); return;
    case 4:
      // The LED comes on at the sixth tick. onSwitch tests the same limit, so a press is accepted
      // only once the LED is lit.
      if (++audio().m_nSettle > 5) diag::setGoOnLed(true);
      return;
    case 5: case 6: case 7: case 8: case 13: case 14: case 15: case 16:
      // The skipped ticks may still contain the tone of the step before. With six good readings
      // after them, a level step takes at least eight ticks.
      if (++audio().m_nSettle <= 2) return;  // two settling ticks first
      if (step == 5 || step == 13) levelTick(inWindow(left));
      else if (step == 6 || step == 14) levelTick(left <= kSilent);
      else if (step == 7 || step == 15) levelTick(inWindow(right));
      else levelTick(right <= kSilent);
      return;
    case 9: case 17:
      // Here setStep has set the volume to 0, so both channels must be quiet together for six
      // ticks in a row.
      audio().m_nNoise = left < kNoise && right < kNoise ? audio().m_nNoise + 1 : 0;
      if (audio().m_nNoise > 5) setStep(step + 1);
      return;
    case 10:
      // Three ticks in a row without the plug are required, so a contact that bounces while it is
      // pulled does not count. m_nSettle serves as that counter in this step and the next.
      audio().m_nSettle = !m_phones ? audio().m_nSettle + 1 : 0;
      if (audio().m_nSettle > 2) setStep(11);
      return;
    case 11:
      audio().m_nSettle = !m_audioIn ? audio().m_nSettle + 1 : 0;
      if (audio().m_nSettle > 2) {
        diag::setGoOnLed(true);
        setStep(12);
      }
      return;
    case 18:
      // Both jacks must be empty in the same tick. m_byDone records that this was seen, which
      // sends the LED command once and opens the way for OCTAVE +.
      if (!m_phones && !m_audioIn && !audio().m_byDone) {
        diag::setGoOnLed(true);
        audio().m_byDone = 1;
      }
      return;
    default: return;
  }
}

// Anything but a release acts here. OCTAVE + is honoured only at steps 4, 12 and 18, where the
// operator has to confirm; the other steps advance from onTimer.
void DiagAudioPage::onSwitch(int id, int state) {
  if (state == Switch_Released) return;
  switch (id) {
    case kSwitchStartStop:
      if (m_step != 4) return;
      if (m_toneRunning) {
        api::test::soundStop();
        m_toneRunning = false;
      } else {
        api::test::soundSetParamManualFreq(1000);
        api::test::soundStart();
        m_toneRunning = true;
      }
      return;
    case kSwitchOctaveUp:
      if (m_step == 4 && audio().m_nSettle > 5) {
        setStep(5);
        diag::setGoOnLed(false);
      } else if (m_step == 12 && m_audioIn && !m_phones) {
        diag::setGoOnLed(false);
        setStep(13);
      } else if (m_step == 18 && audio().m_byDone) {
        diag::showLine("", 1);
        diag::setGoOnLed(false);
        diag::nextTest();
      }
      return;
    // BANK restarts the sequence, SET LIST 1 and SET LIST 2 step back and forward without any
    // measurement. The bounds keep the step within the 19 prompts.
    case kSwitchBank: if (m_step != 0) setStep(0); return;
    case kSwitchSetList1: if (m_step > 0) setStep(m_step - 1); return;
    case kSwitchSetList2: if (m_step < 18) setStep(m_step + 1); return;
    case kSwitchPlus: api::audio::resetLevelMeter(); return;
    case kSwitchCategoryDown: api::test::soundSetParamLR(1); return;
    case kSwitchCategoryUp: api::test::soundSetParamLR(2); return;
    default: return;
  }
}

namespace {
// Items are chained through the UI queue, so the next one starts as a message of its own and not
// from within the handler of the last. Other waiting messages get their turn in between.
void postJigValue(int item, int subtype) {
  ui_core::QueueEntry entry;
  entry.set(ui_core::Message_JigValue, uintptr_t(item), uintptr_t(subtype));
  postMessage(entry);
}
}  // namespace

DiagInternalTestPage::DiagInternalTestPage() { restart(); }

// Used by the constructor and again by OCTAVE - after a failure, so it must put back everything a
// run changes: the record, the LEDs, the idle mark and the prompts.
void DiagInternalTestPage::restart() {
  internalTest() = diag::SDiagPageState::SInternalTest();
  diag::allLedsOff();
  diag::setInternalTestIdle(true);
  api::lcd::soundNumberString("   ", 0);
  diag::showLine("Check", 0, 1);
  diag::showLine("Silk&Color", 1, 1);
  diag::setGoOnLed(true);
  if (getBootMode() == 13) api::lcd::menuDisp(3, 0);
  internalTest().m_byStartPending = 1;
}

// While the start is pending nothing else runs: the first item frame is held back until the MIDI
// input thread is ready. After that boot mode 1 only has to post its first battery item, and the
// other modes wait for the USB memory or for the end of the run.
void DiagInternalTestPage::onTimer() {
  if (internalTest().m_byStartPending) {
    if (isMidiInputThreadReady()) {
      diag::sendItemFrame(1);
      internalTest().m_byStartPending = 0;
    }
    return;
  }
  if (getBootMode() == 1) {
    // onSwitch sets this mark and the next tick turns it into item 8, subtype 1; clearing it first
    // makes that happen once.
    if (internalTest().m_byStartBattery) {
      internalTest().m_byStartBattery = 0;
      postJigValue(8, 1);
    }
    return;
  }
  if (internalTest().m_nPageState == 1) {
    const int usb = usbMedia().getUsbMediaState();
    const bool ready = usb == 2;
    if (ready) diag::setGoOnLed(true);
    // The prompt is redrawn only when the USB state changes. m_nLastUsbState starts at -1 so that
    // the first tick draws it for states 0 and above.
    if (usb != internalTest().m_nLastUsbState) {
      internalTest().m_nLastUsbState = usb;
      diag::showLine("USB Memory", 0, 1);
      diag::showLine(ready ? "Push [#]" : "Plug USB Mem", 1, 1);
    }
  } else if (internalTest().m_nPageState == 2 && diag::isUniqueIdSent() && internalTest().m_byUniqueIdDone) {
    // Once the unique id item has passed and its value has been sent, the page goes on by itself;
    // the same step by OCTAVE + does not wait for the sending.
    diag::selectTest(1, 1);
  }
}

// OCTAVE - restarts the page, but only after a failure is shown. OCTAVE + means the first thing in
// this order that applies: start the run, accept the USB memory, continue after the battery item,
// or leave after the unique id item.
void DiagInternalTestPage::onSwitch(int id, int state) {
  if (!pressed(state)) return;
  if (id == kSwitchOctaveDown) {
    if (internalTest().m_byErrorShown) restart();
    return;
  }
  if (id != kSwitchOctaveUp) return;
  if (internalTest().m_nPageState == 0) {
    diag::setGoOnLed(false);
    diag::sendItemResult(1, 1, 0);
    diag::setInternalTestIdle(false);
    // Boot mode 1 skips the USB memory and goes straight to the battery item through onTimer; the
    // other modes wait in state 1 first.
    if (getBootMode() == 1) {
      internalTest().m_byStartBattery = 1;
      internalTest().m_nPageState = 2;
    } else {
      internalTest().m_nPageState = 1;
    }
  } else if (internalTest().m_nPageState == 1 && usbMedia().getUsbMediaState() == 2) {
    diag::setGoOnLed(false);
    postJigValue(2, 1);
    internalTest().m_nPageState = 2;
  } else if (internalTest().m_byBatteryHighDone) {
    diag::setGoOnLed(false);
    // Cleared before posting, so a second press does not queue item 8, subtype 2 again.
    internalTest().m_byBatteryHighDone = 0;
    postJigValue(8, 2);
  } else if (internalTest().m_byUniqueIdDone) {
    diag::setGoOnLed(false);
    diag::selectTest(1, 1);
  }
}

// The upper line reads as the item's short name, a colon and the result, for example a result of
// -1 ends it with \": -1\"; the lower line explains it.
void DiagInternalTestPage::showFailure(int item, int subtype, int result) {
  api::lcd::soundNumberString("ERR", 0);
  const std::string title = std::string(diag::internalItemShortName(item, subtype)) + ": " + std::to_string(result);
  diag::showLine(title.c_str(), 0, 1);
  diag::showLine(diag::internalItemErrorText(item, subtype, result), 1, 1);
}

// In boot modes 1 and 13 item 10 is the last one and leads to the test selection. Otherwise
// nextInternalItem supplies the follower, and when it has none nothing is posted and the chain
// stops.
void DiagInternalTestPage::postNext(int item, int subtype) {
  const int mode = getBootMode();
  if (item == 10 && (mode == 1 || mode == 13)) {
    diag::selectTest(1, 1);
    return;
  }
  int nextItem = 0, nextSubtype = 0;
  if (diag::nextInternalItem(mode, item, subtype, nextItem, nextSubtype)) postJigValue(nextItem, nextSubtype);
}

// Runs one item and decides what follows: a retry, an error, the next item or a wait for the
// operator. The pending value and the selection mark are cleared before the run, so whatever is
// found there afterwards arrived while the item was running.
void DiagInternalTestPage::onJigValue(int item, int subtype) {
  diag::takePendingJigValue(nullptr, nullptr);
  diag::clearTestSelectedByJig();
  diag::showLine(diag::internalItemTitle(item), 0, 1);
  diag::showLine(diag::internalItemPrompt(item, subtype), 1, 1);
  // The item runs inside this call, so without this update its title and prompt would not be sent
  // before it had ended.
  api::lcd::updateLcd();
  const int result = diag::runInternalItem(item, subtype);
  const int mode = getBootMode();
  if (result != 0) {
    if (mode != 1 && item == 2 && subtype == 1 && result == -1) {
      postJigValue(2, 1);  // the memory is not mounted yet: ask again
      return;
    }
    showFailure(item, subtype, result);
    // Arms OCTAVE - for a restart; in boot mode 1 the error stays without that way back.
    if (mode != 1) internalTest().m_byErrorShown = 1;
    return;
  }
  if (mode == 1 || mode == 13) {
    postNext(item, subtype);
    return;
  }
  // A value the jig sent or a test it selected meanwhile decides what comes next.
  if (diag::hasPendingJigValue() || diag::isTestSelectedByJig()) return;
  // Only the item that has just passed may wait for a press, so both marks are dropped first. Item
  // 13 and item 8, subtype 1 then set theirs and stop the chain; all others post their follower at
  // once.
  internalTest().m_byUniqueIdDone = 0;
  internalTest().m_byBatteryHighDone = 0;
  if (item == 13) {
    diag::setGoOnLed(true);
    internalTest().m_byUniqueIdDone = 1;
  } else if (item == 8 && subtype == 1) {
    diag::setGoOnLed(true);
    internalTest().m_byBatteryHighDone = 1;
  } else {
    postNext(item, subtype);
  }
}

// Boot mode 11 leaves the amplifier muting alone, here and in the destructor. In boot mode 8 the
// slider sets the tone volume, and the fixed 12 holds only until its first value arrives.
DiagSpeakerPage::DiagSpeakerPage() {
  api::lcd::clearAll();
  api::lcd::updateLcd();
  diag::allLedsOff();
  diag::showLine("Speaker", 0);
  m_type = 0;
  api::test::soundSetParamVolume(12);
  m_mode11 = getBootMode() == 11;
  m_mode8 = getBootMode() == 8;
  diag::setOutputGain(true);
  if (!m_mode11) api::gpio::digitalAmpMute(false);
  enter(0);
  if (!m_mode11) panelRepostMasterVolume();  // the slider's value arrives at once
}

DiagSpeakerPage::~DiagSpeakerPage() {
  if (!m_mode11) api::gpio::digitalAmpMute(true);
  diag::setOutputGain(false);
  api::test::soundStop();
}

// The tone is stopped while mode, channel and frequency change, and started again with the new
// settings. The type must be 0 to 2: left at 500 Hz, right at 400 Hz and a low tone at 160 Hz.
void DiagSpeakerPage::enter(int type) {
  struct STone {
    int channels, hz;
    const char* text;
    int align;
  };
  static constexpr STone kTones[3] = {{1, 500, "L", 0}, {2, 400, "R", 2}, {0, 160, "L    Low    R", 1}};
  m_type = type;
  diag::reportStep(type + 1);
  api::test::soundStop();
  diag::setGoOnLed(true);
  api::test::soundSetParamMode(0);
  api::test::soundSetParamLR(kTones[type].channels);
  api::test::soundSetParamManualFreq(kTones[type].hz);
  diag::showLine(kTones[type].text, 1, 0, kTones[type].align);
  api::test::soundStart();
}

// Dividing by four maps a slider value of 255 to volume 63. Outside boot mode 8 the slider has no
// effect on the test tone.
void DiagSpeakerPage::onAnalog(int id, int value) {
  if (m_mode8 && id == 0) api::test::soundSetParamVolume(value >> 2);
}

// In boot mode 8 the switches are ignored, so only jig steps change the tone. OCTAVE - on the
// first tone plays it again, and OCTAVE + on the last one ends the page.
void DiagSpeakerPage::onSwitch(int id, int state) {
  if (m_mode8 || state == Switch_Released) return;
  if (id == kSwitchOctaveDown) {
    enter(m_type > 0 ? m_type - 1 : 0);
  } else if (id == kSwitchOctaveUp) {
    if (m_type == 2)
      diag::nextTest();
    else
      enter(m_type + 1);
  }
}

void DiagSpeakerPage::onJigStep(int step) {
  if (step >= 1 && step <= 3) enter(step - 1);
}

namespace {
// The raw value falls as the pedal goes down. The display shows 255 - raw, so the limits appear as
// 63 or less for up and 191 or more for down. Values in between count for neither.
constexpr int kPedalUp = 192, kPedalDown = 64;

void requestPedalValue() {
  static const uint8_t kRequest[] = {0xD0, 0x00};
  keyScannerSend(kRequest, sizeof kRequest);
}
}  // namespace

DiagPedalPage::DiagPedalPage() {
  api::lcd::clearAll();
  api::lcd::updateLcd();
  setAllRedLeds(false);
  setAllGreenLeds(false);
  diag::showLine("Pedal", 0);
  requestPedalValue();
  pedal() = diag::SDiagPageState::SPedal();
  api::lcd::soundNumberString("min", 0);
  diag::reportStep(1);
}

// Works on every second tick and wants an unbroken run of polls for each position: four up, six
// down, six up, which is at least 8, 12 and 12 ticks. One value outside the limit resets the
// count.
void DiagPedalPage::onTimer() {
  if (++pedal().m_nTicks % 2 != 0) return;
  requestPedalValue();
  const int raw = api::pedal::getRawData();
  diag::showLine(std::to_string(255 - raw).c_str(), 1);
  diag::SDiagPageState::SPedal& p = pedal();
  if (p.m_nPhase == 0 || p.m_nPhase == 2) {
    p.m_nCountUp = raw >= kPedalUp ? p.m_nCountUp + 1 : 0;
    if (p.m_nPhase == 0 && p.m_nCountUp > 3) {
      p.m_nCountUp = p.m_nCountDown = 0;
      p.m_nPhase = 1;
      api::lcd::soundNumberString("Max", 0);
    } else if (p.m_nPhase == 2 && p.m_nCountUp > 5 && !p.m_byDone) {
      api::lcd::soundNumberString("   ", 0);
      diag::setGoOnLed(true);
      p.m_byDone = 1;
      diag::nextTest();
    }
  } else {
    p.m_nCountDown = raw <= kPedalDown ? p.m_nCountDown + 1 : 0;
    if (p.m_nCountDown > 5) {
      p.m_nCountUp = p.m_nCountDown = 0;
      p.m_nPhase = 2;
      api::lcd::soundNumberString("min", 0);
    }
  }
}

void DiagPedalPage::onSwitch(int id, int state) {
  if (id == kSwitchOctaveUp && pressed(state) && pedal().m_byDone) diag::nextTest();
}

// Jumps to the phase for that step with fresh counts. Steps 1 and 3 both ask for the pedal up, so
// they share the \"min\" prompt.
void DiagPedalPage::onJigStep(int step) {
  if (step < 1 || step > 3) return;
  pedal().m_nPhase = step - 1;
  pedal().m_nCountUp = pedal().m_nCountDown = 0;
  if (step == 2) {
    api::lcd::soundNumberString("Max", 0);
  } else {
    if (step == 1) diag::showLine("Pedal", 0);
    api::lcd::soundNumberString("min", 0);
  }
}

namespace {
constexpr int kKeys = diag::SDiagPageState::kKeys;

// Key 0 is MIDI note 36. The count of sounding keys is needed because soundNoteOff takes no note.
void keyToneOn(int key) {
  api::test::soundNoteOn(key + 36);
  ++keyTest().m_nSounding;
}
// The tone ends only when the last counted key is released, so with two neighbours down the first
// release does not cut off the second. The count is kept from going below zero.
void keyToneOff() {
  if (--keyTest().m_nSounding <= 0) {
    keyTest().m_nSounding = 0;
    api::test::soundNoteOff();
  }
}

// "C 2" .. "C 7": the note's two characters and the octave's digit.
struct SKeyNames {
  char text[kKeys][4];
};
// Builds the names at compile time. Key 13 takes characters 2 and 3 of kNotes and octave 2 + 1,
// giving \"C#3\"; key 60 gives \"C 7\". The fourth character stays zero from the initialisation
// and ends the string.
constexpr SKeyNames makeKeyNames() {
  constexpr char kNotes[] = "C C#D D#E F F#G G#A A#B ";
  SKeyNames names{};
  for (int key = 0; key < kKeys; ++key) {
    names.text[key][0] = kNotes[key % 12 * 2];
    names.text[key][1] = kNotes[key % 12 * 2 + 1];
    names.text[key][2] = char('0' + 2 + key / 12);
  }
  return names;
}
constexpr SKeyNames kKeyNames = makeKeyNames();
}  // namespace

namespace diag {
const char* diagKeyName(int key) { return key >= 0 && key < kKeys ? kKeyNames.text[key] : ""; }

// Touch response is set and applied before any key is judged, since the test compares velocities
// with limits. No tone is started here; keyTestNote sounds each accepted key.
void startKeyTest() {
  settingDataValues.set(SettingByte_TouchResponse, 1);
  applySettingValue(SettingByte_TouchResponse);
  keyTest() = diag::SDiagPageState::SKeyTest();
  api::test::soundSetParamMode(2);
  api::test::soundSetParamVolume(5);
}

// Walks the keyboard from key 60 down to key 0, accepting one expected key at a time. The held
// table is updated before the velocity limits are looked at, so it stays right while they are
// negative, which means no key is judged yet.
void keyTestNote(int key, bool on, int velocity) {
  if (key < 0 || key >= kKeys) return;
  diag::SDiagPageState::SKeyTest& k = keyTest();
  k.m_abyHeld[key] = on ? 1 : 0;
  const int low = keyTestVelocityMin(), high = keyTestVelocityMax();
  if (low < 0 || high < 0) return;
  if (!on) {
    if (k.m_abySoundingKey[key]) {
      keyToneOff();
      k.m_abySoundingKey[key] = 0;
    }
    // The test ends at the release of key 0, not at its press: accepting it has set m_nExpected to
    // -1, and its tone has been stopped just above.
    if (key == 0 && k.m_nExpected < 0) k.m_byDone = 1;
    return;
  }
  // Looks for held keys that are not neighbours, among keys 0 to 59. With 10 and 11 down nothing
  // is found; with 10 and 12 down the number 12 is shown and the new key is not accepted. A lowest
  // key above 57 has no such partner in the range.
  int lowest = -1;
  for (int i = 0; i <= 59 && lowest < 0; ++i)
    if (k.m_abyHeld[i]) lowest = i;
  if (lowest >= 0 && lowest <= 57) {
    for (int i = 59; i >= lowest + 2; --i)
      if (k.m_abyHeld[i]) {
        api::lcd::soundNumber(i);  // two keys that are not neighbours are down
        return;
      }
  }
  // A wrong key or a velocity outside the limits changes nothing, so the same prompt stays until
  // the key is played properly.
  if (key == k.m_nExpected && velocity >= low && velocity <= high) {
    k.m_abySoundingKey[key] = 1;
    keyToneOn(key);
    --k.m_nExpected;
    // After key 0 the expected key is -1, which has no name, so the prompt stays on key 0 until it
    // is released.
    k.m_nPrompt = k.m_nExpected < 0 ? 0 : k.m_nExpected;
  }
}

bool isKeyTestDone() { return keyTest().m_byDone != 0; }
int keyTestPromptKey() { return keyTest().m_nPrompt; }
}  // namespace diag

DiagKeyScannerPage::DiagKeyScannerPage() {
  std::printf("KeyScanner Test\n");
  diag::allLedsOff();
  diag::clearNumberFields();
  diag::showLine("KeyScanner", 0);
  api::lcd::keyboardOutline(255);
  api::lcd::updateLcd();
  diag::setOutputGain(true);
  // Outside boot mode 11 the page opens the amplifier itself and loads the default jig parameters
  // before the key test starts; in mode 11 it leaves both as they are.
  if (getBootMode() != 11) {
    api::gpio::digitalAmpMute(false);
    diag::setDefaultJigParameters();
  }
  diag::startKeyTest();
  showPrompt();
  diag::reportStep(1);
}

DiagKeyScannerPage::~DiagKeyScannerPage() {
  if (getBootMode() != 11) api::gpio::digitalAmpMute(true);
  diag::setOutputGain(false);
  diag::clearNumberFields();
}

void DiagKeyScannerPage::showPrompt() {
  diag::showLine(diag::isKeyTestDone() ? "OK" : diag::diagKeyName(diag::keyTestPromptKey()), 1);
}

// Converts the note to a key index, where note 36 is key 0; notes outside the 61 keys are rejected
// by keyTestNote. Once the test is done further notes are ignored, so nextTest is not asked for
// again from here.
void DiagKeyScannerPage::onKeyboardNote(int note, bool isNoteOn, int velocity) {
  if (diag::isKeyTestDone()) return;
  diag::keyTestNote(note - 36, isNoteOn, velocity);
  if (isNoteOn) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", velocity);
    // The field has three characters, so longer numbers are cut off after the third.
    text[3] = 0;
    api::lcd::styleNumberString(text, 0);
  }
  if (diag::isKeyTestDone()) {
    diag::showLine("", 1);
    // This pause blocks the UI thread, so no other message is handled for 300 ms before the next
    // test is requested.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    diag::nextTest();
  } else {
    showPrompt();
  }
}

void DiagKeyScannerPage::onSwitch(int id, int state) {
  if (id == kSwitchOctaveUp && pressed(state) && diag::isKeyTestDone()) {
    diag::setGoOnLed(false);
    diag::nextTest();
  }
}

void DiagKeyScannerPage::onJigStep(int step) {
  if (step == 1) diag::reportStep(1);
}

namespace {
// Each row is a switch, the LED lit for it and the name shown, in test order. A switch with a
// two-colour lamp has a row for each colour, such as switch 1 with LEDs 1 and 2, and must be
// operated once for each.
constexpr DiagSwitchLedRow kSwitchRows[kDiagSwitchRows] = {
    {0, 0, "STYLE"},          {1, 1, "SONG (R)"},       {1, 2, "SONG (G)"},         {19, 25, "KEYBOARD SET"},
    {20, 38, "GRAND PIANO"},  {14, 20, "LOWER"},        {11, 17, "UPPER 1"},        {12, 18, "UPPER 2"},
    {13, 19, "UPPER 3"},      {15, 21, "DRUM"},         {16, 22, "PERCUSSION"},     {17, 23, "BASS"},
    {18, 24, "OTHER PARTS"},  {2, 3, "SETTING"},        {48, 4, "MEDIA"},           {47, 38, "SPEAKER EQ"},
    {46, 38, "SHIFT"},        {3, 5, "VARI 1/2 (R)"},   {3, 6, "VARI 1/2 (G)"},     {4, 7, "VARI 3/4 (R)"},
    {4, 8, "VARI 3/4 (G)"},   {5, 9, "FILL"},           {6, 10, "COUNT IN"},        {7, 11, "INTRO (R)"},
    {7, 12, "INTRO (G)"},     {8, 13, "START/STOP"},    {9, 14, "SYNCHRO (R)"},     {9, 15, "SYNCHRO (G)"},
    {10, 16, "REC"},          {25, 38, "BANK"},         {26, 30, "SET LIST 1"},     {27, 31, "SET LIST 2"},
    {28, 32, "SET LIST 3"},   {29, 33, "SET LIST 4"},   {42, 38, "CATEGORY <"},     {43, 38, "CATEGORY >"},
    {37, 38, "7"},            {38, 38, "8"},            {39, 38, "9"},              {34, 38, "4"},
    {35, 38, "5"},            {36, 38, "6"},            {31, 38, "1"},              {32, 38, "2"},
    {33, 38, "3"},            {40, 38, "- (10Key)"},    {30, 38, "0"},              {41, 38, "+ (10Key)"},
    {49, 38, "POWER"},        {21, 26, "ENSEMBLE"},     {22, 27, "SPLIT"},          {45, 34, "METRONOME"},
    {44, 35, "TAP TEMPO"},    {23, 28, "OCTAVE -"},     {24, 29, "OCTAVE +"},
};
// Stands in the table for a switch that has no LED of its own and is never sent to the panel as an
// id.
constexpr int kNoLed = 38;
// Lit at the lower level 80 for a row without an LED. LEDs 2, 6, 8, 12 and 15 are left out, the
// (G) halves of the two-colour pairs, so each pair shows one colour.
constexpr int kNoLedMark[] = {0, 1, 25, 3, 4, 20, 17, 18, 19, 21, 22, 23, 24, 5, 7, 9,
                              10, 11, 13, 14, 16, 30, 31, 32, 33, 26, 27, 34, 35, 28, 29};
int& switchRow() { return pageState().m_nSwitchRow; }
}  // namespace

// A row outside the table gives row 0, so the reference is valid for any number.
const DiagSwitchLedRow& diagSwitchLedRow(int row) { return kSwitchRows[row >= 0 && row < kDiagSwitchRows ? row : 0]; }
int diagSwitchRow() { return switchRow(); }

DiagPanelSwitchesPage::DiagPanelSwitchesPage() {
  for (int id = 0; id <= 35; ++id) panelSendLedCommand(0, id, 127);
  if (kSwitchRows[0].ledId != kNoLed) panelSendLedCommand(1, kSwitchRows[0].ledId, 127);
  diag::showLine("Switch / LED", 0);
  showRow(0);
}

DiagPanelSwitchesPage::~DiagPanelSwitchesPage() {
  for (int id = 0; id <= 49; ++id) panelSendLedCommand(0, id, 127);
}

// The row must lie within the table. All LEDs are cleared first, because the previous row may have
// lit a whole group.
void DiagPanelSwitchesPage::showRow(int row) {
  switchRow() = row;
  for (int id = 0; id <= 49; ++id) panelSendLedCommand(0, id, 127);
  const DiagSwitchLedRow& shown = kSwitchRows[row];
  if (shown.ledId == kNoLed)
    for (int led : kNoLedMark) panelSendLedCommand(1, led, 80);
  else
    panelSendLedCommand(1, shown.ledId, 127);
  diag::reportStep(row + 1);
  diag::showLine(shown.name, 1, 1);
}

// The row's own switch is left out, so this tells whether something else is down with it.
bool DiagPanelSwitchesPage::otherHeld(int rowSwitch) const {
  for (int id = 0; id < 50; ++id)
    if (m_held[id] && id != rowSwitch) return true;
  return false;
}

// A row is passed on release of its switch, with no other switch held at that moment. Holding a
// second switch makes all LEDs flash and keeps the row, which shows up switches that stick or
// react together. Other switches released alone change only the held table.
void DiagPanelSwitchesPage::onSwitch(int id, int state) {
  if (id < 0 || id >= 50 || (state != Switch_Pressed && state != Switch_Released)) return;
  const int rowSwitch = kSwitchRows[switchRow()].switchId;
  m_held[id] = state == Switch_Pressed ? 1 : 0;
  const auto flashAll = [] {
    for (int led = 0; led <= 35; ++led) panelSendLedCommand(6, led, 127);
  };
  if (state == Switch_Pressed) {
    if (otherHeld(rowSwitch)) flashAll();
    return;
  }
  if (id != rowSwitch) return;
  if (otherHeld(rowSwitch)) {
    flashAll();
  } else if (switchRow() == kDiagSwitchRows - 1) {
    // The last row is OCTAVE +; as it passes on release, that switch is already up when the next
    // page comes.
    diag::nextTest();
  } else {
    showRow(switchRow() + 1);
  }
}

void DiagPanelSwitchesPage::onJigStep(int step) {
  if (step >= 1 && step <= kDiagSwitchRows) showRow(step - 1);
}

// Test and calibration each have their own step slot, so progress in one does not show up as the
// other's.
int DiagJoystickTestPage::joystickStep(bool calibration) { return joystick().m_anStep[calibration ? 1 : 0]; }
int& DiagJoystickTestPage::step() { return joystick().m_anStep[m_calibration ? 1 : 0]; }

// The plain test starts from step -1, while calibration takes the step found after
// enterJoystickCalibration. A step above 3 leaves the page idle, as onTimer and onJigStep then
// return early.
DiagJoystickTestPage::DiagJoystickTestPage(bool calibration) : m_calibration(calibration) {
  if (calibration) {
    enterJoystickCalibration();
    m_jigMode = getBootMode() == 10;
  } else {
    step() = -1;
  }
  joystick().m_byDone = 0;
  api::lcd::clearAll();
  api::lcd::updateLcd();
  diag::allLedsOff();
  diag::showLine("Joystick", 0, 1);
  if (step() <= 3) enter(0);
}

DiagJoystickTestPage::~DiagJoystickTestPage() {
  if (m_calibration) cancelJoystickCalibration();
}

// Steps 0 and 2 look for both ends of X and Y, steps 1 and 3 for their centre. Only the flags of
// the step being entered are cleared, because the final check in onSwitch needs the results of the
// earlier ones.
void DiagJoystickTestPage::enter(int to) {
  step() = to;
  diag::setGoOnLed(false);
  const int axis = to < 2 ? 0 : 1;
  if (to == 0 || to == 2) {
    m_low[axis] = m_high[axis] = 0;
    diag::reportStep(to == 0 ? 1 : 2);
  } else {
    m_centre[axis] = 0;
  }
  api::lcd::soundNumberString(axis == 0 ? "  X" : "  Y", 0);
  api::lcd::cursors(to == 0 || to == 2 ? 0 : 12);
}

// The plain test demands the exact limits 0 and 16383 and the exact centre 8192. Calibration
// accepts wide ranges instead, since the values are not adjusted yet, and boot mode 10 uses its
// own set.
bool DiagJoystickTestPage::isLow(int v) const {
  if (!m_calibration) return v <= 0;
  return m_jigMode ? v <= 5999 : v < 2624;
}
bool DiagJoystickTestPage::isHigh(int v) const {
  if (!m_calibration) return v >= 16383;
  return m_jigMode ? v > 10000 : v > 13744;
}
bool DiagJoystickTestPage::isCentre(bool x, int v) const {
  if (!m_calibration) return v == 8192;
  if (m_jigMode) return v > 6000 && v < 10000;
  // Both windows reach 1439 to either side, not counting the limits: around 8256 for X and 7680
  // for Y.
  return x ? v > 6817 && v < 9695 : v > 6241 && v < 9119;
}

// Values before the first handled tick are dropped. Calibration gets the raw value, while the page
// keeps Y mirrored: a raw 16000 is stored as 383, which counts as low.
void DiagJoystickTestPage::onAnalog(int id, int value) {
  if (!m_started || (id != 1 && id != 2)) return;
  if (m_calibration) joystickCalibrationInput(id == 1 ? 1 : 0, value);
  m_value[id - 1] = m_calibration && id == 2 ? 16383 - value : value;
}

// Handles every third tick and only a changed value of the axis under test. In an end step both
// ends may be reached in either order; the second one moves on to the centre step.
void DiagJoystickTestPage::onTimer() {
  if (++m_ticks % 3 != 0) return;
  m_started = true;
  if (joystick().m_byDone || step() < 0 || step() > 3) return;
  const int axis = step() < 2 ? 0 : 1;
  const int other = m_value[1 - axis];
  // The other axis must be between 4096 and 12288, so that a diagonal push does not count. A value
  // of 0 or below is let through.
  if (other > 0 && (other < 4096 || other > 12288)) return;  // the other axis off its centre
  const int v = m_value[axis];
  if (v == m_shown[axis]) return;
  m_shown[axis] = v;
  diag::showLine(std::to_string(v).c_str(), 1, 0, 0);
  if (step() == 0 || step() == 2) {
    if (isLow(v)) m_low[axis] = 1;
    if (isHigh(v)) m_high[axis] = 1;
    int low = 4, high = 8;
    // Y is stored mirrored during calibration, so the two cursor marks are exchanged to keep
    // pointing the way the stick moves.
    if (m_calibration && step() == 2) std::swap(low, high);
    api::lcd::cursors(m_high[axis] ? high : m_low[axis] ? low : 0);
    if (m_low[axis] && m_high[axis]) enter(step() + 1);
    return;
  }
  const uint8_t centre = isCentre(axis == 0, v) ? 1 : 0;
  if (!m_calibration) {
    api::lcd::styleNumberString(centre ? "OK" : v < 8192 ? "<--" : "-->", 0);
  }
  // The LED command is sent only when the centre state changes, and the same flag decides whether
  // OCTAVE + is accepted.
  if (centre != m_centre[axis]) {
    m_centre[axis] = centre;
    diag::setGoOnLed(centre != 0);
  }
}

// At step 1 a centred X leads on to Y. Finishing needs all six flags, both ends and the centre of
// each axis. After a failed store, enter(0) clears the X ends, so the old flags cannot finish the
// page again.
void DiagJoystickTestPage::onSwitch(int id, int state) {
  if (id != kSwitchOctaveUp || !pressed(state) || joystick().m_byDone) return;
  if (step() == 1 && m_centre[0]) {
    enter(2);
    return;
  }
  if (!(m_low[0] && m_high[0] && m_centre[0] && m_low[1] && m_high[1] && m_centre[1])) return;
  diag::setGoOnLed(false);
  if (m_calibration && !finishJoystickCalibration()) {
    // Nothing was stored: measure again rather than report a calibration that is not there.
    enterJoystickCalibration();
    enter(0);
    return;
  }
  joystick().m_byDone = 1;
  // Boot mode 10 stays on this page with the result on the display; the other modes go on to the
  // next test.
  if (getBootMode() != 10) {
    diag::nextTest();
  } else {
    diag::showLine("Joystick", 0, 1);
    diag::showLine("Calib. OK", 1, 1);
  }
}

void DiagJoystickTestPage::onJigStep(int n) {
  if (step() > 3) return;
  if (n == 1) enter(0);
  else if (n == 2) enter(2);
}

int DiagPanelMasterVolumePage::state() { return volume().m_nState; }

DiagPanelMasterVolumePage::DiagPanelMasterVolumePage() {
  volume() = diag::SDiagPageState::SVolume();
  api::lcd::clearLcdDispNumber();
  diag::allLedsOff();
  api::lcd::volumeLevelDisp(0, 1);
  diag::showLine("Volume", 0);
  diag::reportStep(1);
  api::lcd::cursors(4);
  api::lcd::measureTransposeString("   ");
}

DiagPanelMasterVolumePage::~DiagPanelMasterVolumePage() {
  api::lcd::valueToMeasureTranspose(0);
  api::lcd::measureTransposeString("   ");
}

// Only keeps the latest value; onTimer does the work, so a fast slider movement causes one display
// change a tick.
void DiagPanelMasterVolumePage::onAnalog(int id, int value) {
  if (id != 0) return;
  std::printf("v\n");
  m_value = value;
}

// The first tick asks the panel to send the slider position, because an untouched slider would
// otherwise report nothing. The slider must then reach 0, 255 and 0 again, and each value is
// handled once until it changes.
void DiagPanelMasterVolumePage::onTimer() {
  if (!volume().m_byRequested) {
    panelRepostMasterVolume();
    volume().m_byRequested = 1;
    return;
  }
  const int v = m_value;
  if (volume().m_nState > 2 || v == m_handled) return;
  // Scales the slider to the display: 255 gives 127 and 3 gives 1, while 0 and 1 are shown
  // unchanged.
  api::lcd::volumeLevelDisp(v < 2 ? v : (v - 1) >> 1, 1);
  const int before = volume().m_nState;
  if (before == 0 && v == 0) {
    volume().m_nState = 1;
    api::lcd::volumeLevelDisp(0, 1);
    diag::showLine("Volume", 0);
    api::lcd::cursors(8);
  } else if (before == 1 && v == 255) {
    volume().m_nState = 2;
    api::lcd::volumeLevelDisp(127, 1);
    diag::showLine("Volume", 0);
    api::lcd::cursors(13);
  } else if (before == 2 && v == 0) {
    api::lcd::cursors(0);
    volume().m_nState = 3;
    diag::reportStep(2);
    diag::showLine("Encoder", 0, 1);
    diag::showLine("ZeroPosition", 1, 1);
    diag::setGoOnLed(true);
  }
  if (volume().m_nState != before) api::lcd::measureTransposeString("   ");
  m_handled = v;
}

// The target is +24 in state 4 and -24 in state 5 and must be met exactly. Turning on to 25 puts
// the LED out again and removes the OK.
void DiagPanelMasterVolumePage::dialDisplay() {
  api::lcd::valueToMeasureTranspose(volume().m_nPosition);
  api::lcd::encoderCountDisp(volume().m_nPosition, 1);
  const int target = volume().m_nState == 4 ? 24 : -24;
  const bool there = volume().m_nPosition == target;
  diag::setGoOnLed(there);
  api::lcd::cursors(there ? 15 : volume().m_nState == 4 ? 8 : 4);
  api::lcd::soundNumberString(there ? " OK" : "   ", 0);
}

// The position is counted in every state but shown only in states 4 and 5; onSwitch zeroes it on
// entering each of them, so earlier turns do not count.
void DiagPanelMasterVolumePage::onDial(int id, int delta) {
  if (id != 0) return;
  volume().m_nPosition += dialDelta(delta);
  if (volume().m_nState == 4 || volume().m_nState == 5) dialDisplay();
}

void DiagPanelMasterVolumePage::onSwitch(int id, int state) {
  if (id != kSwitchOctaveUp || !pressed(state)) return;
  // The press in state 3 declares the dial's present position as zero.
  if (volume().m_nState == 3) {
    volume().m_nPosition = 0;
    volume().m_nState = 4;
    diag::showLine("Encoder", 0);
    diag::setGoOnLed(false);
    dialDisplay();
  } else if (volume().m_nState == 4 && volume().m_nPosition == 24) {
    volume().m_nState = 5;
    diag::reportStep(3);
    volume().m_nPosition = 0;
    diag::showLine("Encoder", 0);
    dialDisplay();
  } else if (volume().m_nState == 5 && volume().m_nPosition == -24) {
    diag::setGoOnLed(false);
    api::lcd::cursors(0);
    diag::nextTest();
  }
}

// Jig steps 1, 2 and 3 lead to states 0, 3 and 5. State 4, the upward turn, has no step of its
// own: it is reached from step 2 by OCTAVE +.
void DiagPanelMasterVolumePage::onJigStep(int step) {
  if (step == 1) {
    volume().m_nState = 0;
    diag::showLine("Volume", 0);
    diag::reportStep(1);
    api::lcd::volumeLevelDisp(0, 1);
    api::lcd::cursors(4);
    api::lcd::measureTransposeString("   ");
  } else if (step == 2) {
    volume().m_nState = 3;
    diag::reportStep(2);
    diag::showLine("Encoder", 0, 1);
    diag::showLine("ZeroPosition", 1, 1);
    api::lcd::cursors(0);
    diag::setGoOnLed(true);
    api::lcd::measureTransposeString("   ");
  } else if (step == 3) {
    volume().m_nState = 5;
    diag::reportStep(3);
    volume().m_nPosition = 0;
    diag::showLine("Encoder", 0);
    api::lcd::cursors(4);
    diag::setGoOnLed(false);
  }
}

DiagPanelEncoderPage::DiagPanelEncoderPage() {
  diag::showLine("Encoder", 0, 1);
  diag::showLine("ZeroPosition", 1, 1);
  diag::setGoOnLed(true);
}

// State 1 aims for +24; any other state is compared with -24. The LED is lit only while the
// position is exactly on the target.
void DiagPanelEncoderPage::display() {
  api::lcd::valueToMeasureTranspose(m_position);
  api::lcd::encoderCountDisp(m_position, 1);
  diag::setGoOnLed(m_position == (m_state == 1 ? 24 : -24));
}

void DiagPanelEncoderPage::onDial(int id, int delta) {
  if (id != 0) return;
  m_position += dialDelta(delta);
  if (m_state == 1 || m_state == 2) display();
}

// The first press sets the zero and a second at +24 starts the way down from a new zero, so -24 is
// counted from there. Presses off the target are ignored.
void DiagPanelEncoderPage::onSwitch(int id, int state) {
  if (id != kSwitchOctaveUp || !pressed(state)) return;
  if (m_state == 0 || (m_state == 1 && m_position == 24)) {
    m_state += 1;
    m_position = 0;
    display();
    api::lcd::cursors(m_state == 1 ? 8 : 4);
  } else if (m_state == 2 && m_position == -24) {
    diag::setGoOnLed(false);
    api::lcd::cursors(0);
    diag::nextTest();
  }
}

// The pattern number travels as the second argument and is limited to 10 at the top; negative
// numbers are not limited.
void setLcdTestPattern(int n) { panelSendLedCommand(PanelLed_LcdTestPattern, n < 10 ? n : 10, 0); }

DiagPanelLcdPage::DiagPanelLcdPage() { enter(0); }

// Step 0 turns all segments on, step 1 clears them, and step 2 lets onTimer run through the test
// patterns. The LED is lit at once in the first two, while step 2 holds it back until the patterns
// are through.
void DiagPanelLcdPage::enter(int step) {
  lcd().m_nStep = step;
  diag::reportStep(step + 1);
  panelSendLedCommand(0, 14, 127);
  panelSendLedCommand(0, 16, 127);
  if (step == 0) {
    api::lcd::allOnMode(true);
    diag::setGoOnLed(true);
    setLcdTestPattern(5);
  } else if (step == 1) {
    api::lcd::allOnMode(false);
    api::lcd::clearAll();
    diag::setGoOnLed(true);
    setLcdTestPattern(5);
  } else {
    api::lcd::allOnMode(true);
    api::lcd::clearAll();
    lcd().m_nTicks = 0;
    diag::setGoOnLed(false);
  }
}

// Changes the pattern on every fourth tick of step 2. The eight patterns come at ticks 4 to 32;
// tick 36 sends pattern 0 again, sets m_done and lights the LED.
void DiagPanelLcdPage::onTimer() {
  if (lcd().m_nStep != 2 || m_done || ++lcd().m_nTicks % 4 != 0) return;
  // 0, 2, 4, 6, 7, 8, 9, 10, then done.
  if (m_pattern == 10) {
    m_pattern = 0;
    m_done = true;
    diag::setGoOnLed(true);
  } else {
    m_pattern = m_pattern < 0 ? 0 : m_pattern <= 4 ? m_pattern + 2 : m_pattern + 1;
  }
  setLcdTestPattern(m_pattern);
}

// During step 2 a press does nothing until m_done is set. Leaving turns the all-on mode off and
// sets pattern 5, the one steps 0 and 1 use.
void DiagPanelLcdPage::onSwitch(int id, int state) {
  if (id != kSwitchOctaveUp || !pressed(state)) return;
  if (m_done) {
    api::lcd::allOnMode(false);
    setLcdTestPattern(5);
    diag::setGoOnLed(false);
    diag::nextTest();
  } else if (lcd().m_nStep <= 1) {
    enter(lcd().m_nStep + 1);
  }
}

void DiagPanelLcdPage::onJigStep(int step) {
  if (step >= 1 && step <= 3) enter(step - 1);
}

// Each call constructs a new page, whose constructor already sends LED and display changes, so it
// should be called only when the page is to be shown. Nothing here keeps the pointer. Ids without
// a diagnosis page, such as PageId_Setting, give nullptr, which the caller must handle.
ProductController* buildDiagnosisPage(int id) {
  switch (id) {
    case PageId_DiagWaitStartTest: return new DiagWaitStartTestPage();
    case PageId_DiagMainBoardInternalTest: return new DiagMainBoardInternalTestPage();
    case PageId_DiagDcJackDetection: return new DiagDcJackDetectionPage();
    case PageId_DiagAudio: return new DiagAudioPage();
    case PageId_DiagResult: return new DiagResultPage();
    case PageId_DiagSpeaker: return new DiagSpeakerPage();
    case PageId_DiagPedal: return new DiagPedalPage();
    case PageId_DiagKeyScanner: return new DiagKeyScannerPage();
    case PageId_DiagPanelLcd: return new DiagPanelLcdPage();
    case PageId_DiagPanelSwitches: return new DiagPanelSwitchesPage();
    case PageId_DiagPanelMasterVolume: return new DiagPanelMasterVolumePage();
    case PageId_DiagPanelEncoder: return new DiagPanelEncoderPage();
    case PageId_DiagPanelJoystick: return new DiagPanelJoystickPage();
    case PageId_DiagPanelJoystickCalibration: return new DiagPanelJoystickCalibrationPage();
    case PageId_DiagInternalTest: return new DiagInternalTestPage();
    case PageId_DiagKisPause: return new DiagKisPausePage();
    case PageId_DiagUsbToDeviceCurrent: return new DiagUsbToDeviceCurrentPage();
    case PageId_DiagPanelAllLed: return new DiagPanelAllLedPage();
    case PageId_DiagAutoPowerOff: return new DiagAutoPowerOffPage();
    default: return nullptr;
  }
}

}  // namespace ui
}  // namespace m52600
