/*
 * Takes the panel, keyboard, beat, power and media events and passes them to the page on show,
 * after doing the work that does not depend on the page. PageForwarder owns that page in m_page
 * and hands events on while there is one; the normal and the diagnosis controller add their own
 * handling and then call the forwarder. startUp() opens the first page, and later page changes
 * replace m_page with what changePage() returns. Zone activity that comes during a style change
 * may wait in a shared slot until the style is active.
 */
#include "ui/FrontController.h"

#include <chrono>
#include <thread>

#include "app/hub/MidiApi.h"
#include "app/synth/Scales.h"
#include "services/KeyScannerLink.h"
#include "services/PanelCommands.h"
#include "services/PanelLink.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/core/PostMessage.h"
#include "ui/SongPage.h"
#include "ui/SwitchState.h"
#include "ui/diag/DiagSequence.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

// Beat events carry their source: 0 the style, 1 the song, 2 the beat clock, which only drives the
// metronome.
constexpr int kBeatClockSource = 2;
constexpr int kStyleSource = 0;
constexpr int kSongSource = 1;
constexpr int kSynchroWaitsForStyle = 4;
constexpr int kLedTapTempo = 35;
constexpr int kQuarterToneLowered = -50;
constexpr int kKeyMarkBase = 48;

// One slot, not a queue: a later zone code overwrites an earlier one that is still waiting.
DeferredZoneActivity g_deferredZone;

bool isBlackKey(int pitchClass) {
  return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// The quarter-tone pedal held: the played pitch class toggles between 0 and -50 cents, and
// its key mark shows the keys that differ from the picture of a plain octave.
void toggleQuarterTone(int note) {
  const int pitchClass = note % 12;
  // Any value other than -50 counts as not lowered, so the next press lowers the note: note 61
  // gives pitch class 1 and mark 49.
  const bool lower = getQuarterToneScaleValue(pitchClass) != kQuarterToneLowered;
  api::quarterTone::setScale(pitchClass, lower ? kQuarterToneLowered : 0);
  // Black keys are marked in the plain picture, so lowering C passes true and lowering C sharp
  // passes false.
  api::lcd::keyboard(pitchClass + kKeyMarkBase, lower != isBlackKey(pitchClass));
  api::quarterTone::setResetFlag(0);
}

bool isTransportRunning(int state) { return state == 1 || state == 3; }
}  // namespace

DeferredZoneActivity& deferredZoneActivity() { return g_deferredZone; }

PageForwarder::~PageForwarder() { delete m_page; }

// Events that arrive while there is no page are dropped, here and in the similar handlers below.
void PageForwarder::onTimer() {
  if (m_page) m_page->onTimer();
}
void PageForwarder::onSwitch(int id, int state) {
  if (m_page) m_page->onSwitch(id, state);
}
void PageForwarder::onAnalog(int id, int value) {
  if (m_page) m_page->onAnalog(id, value);
}
void PageForwarder::onKeyboardNote(int note, bool isNoteOn, int velocity) {
  if (m_page) m_page->onKeyboardNote(note, isNoteOn, velocity);
}
void PageForwarder::onDial(int id, int delta) {
  if (m_page) m_page->onDial(id, delta);
}
void PageForwarder::onDcJack(int state) {
  if (m_page) m_page->onDcJack(state);
}
void PageForwarder::onBattery(int level) {
  if (m_page) m_page->onBattery(level);
}
void PageForwarder::onChord(const application::chord::ChordData& chord) {
  if (m_page) m_page->onChord(chord);
}
void PageForwarder::onBarHead(int source, int value) {
  if (m_page) m_page->onBarHead(source, value);
}
void PageForwarder::onBeat(int source, int value) {
  if (m_page) m_page->onBeat(source, value);
}
void PageForwarder::onArrangerStatus(int item, int state) {
  if (m_page) m_page->onArrangerStatus(item, state);
}
void PageForwarder::onPageChange(int* pageId) { m_page = changePage(*pageId, m_page); }
void PageForwarder::onStyleActivated() {
  if (m_page) m_page->onStyleActivated();
}
void PageForwarder::onZoneActivity(int code) {
  if (m_page) m_page->onZoneActivity(code);
}
// The audio file has played to its end, on whichever page: the song page opens it again before
// it plays.
void PageForwarder::onPlaybackEnded() {
  // Set before the page is told, so a page that acts on the end already finds the flag raised.
  setSongNeedsLoad(true);
  if (m_page) m_page->onPlaybackEnded();
}
void PageForwarder::onJigStep(int step) {
  if (m_page) m_page->onJigStep(step);
}
void PageForwarder::onJigValue(int item, int value) {
  if (m_page) m_page->onJigValue(item, value);
}
void PageForwarder::onDigitValue(int value) {
  if (m_page) m_page->onDigitValue(value);
}
void PageForwarder::onUsbMediaState(int state) {
  if (m_page) m_page->onUsbMediaState(state);
}

void FrontController::startUp(bool startWithVersionPage) {
  clearSwitchStates();
  m_page = changePage(startWithVersionPage ? PageId_ShowVersion : PageId_Style, nullptr);
  metronome().initialize();
  api::lcd::initialDisplayLcd();
  const SongSequencerCalls& songs = songSequencer();
  songs.initializeSeqFolder();
  songs.getSeqFileList();
  songs.loadDemoSongList();
  // The key scanner answers later with Message_DcJack and Message_Battery.
  const PowerCalls& supply = power();
  supply.initBatteryLevelBuffer();
  supply.requestDcJackData();
  supply.requestBatteryData();
}

void FrontController::onTimer() {
  repeatSwitches();
  if (usbMedia().pollUsbMediaConnection()) {
    const int state = usbMedia().getUsbMediaState();
    api::lcd::usbBlink(state == 1);
    api::lcd::usb(state == 1 || state == 2);
  }
  power().autoPowerOffTick();
  power().batteryTick();
  api::lcd::updateLcd();
  PageForwarder::onTimer();
}

void FrontController::onSwitch(int id, int state) {
  // The panel sends the id byte as received, and pages index their tables by id.
  if (!isValidSwitchMessage(id, state)) return;
  // The new state is recorded first, so isShiftDown() below already counts this event.
  setSwitchState(id, state);
  setListKeys().setListPanelKey(id, state);
  power().resetAutoPowerOffCounter();
  // SHIFT with SONG opens the demo page; the press ends here, so neither the old page nor the new
  // one acts on it.
  if (id == kSwitchSong && state == Switch_Pressed && isShiftDown()) {
    m_page = changePage(PageId_DemoSong, m_page);
    return;
  }
  PageForwarder::onSwitch(id, state);
}

void FrontController::onAnalog(int id, int value) {
  if (!m_page) return;
  power().resetAutoPowerOffCounter();
  PageForwarder::onAnalog(id, value);
}

void FrontController::onDial(int id, int delta) {
  if (!m_page) return;
  power().resetAutoPowerOffCounter();
  PageForwarder::onDial(id, delta);
}

void FrontController::onKeyboardNote(int note, bool isNoteOn, int velocity) {
  // Comes before the page test, so the pedal works without a page too. Note-offs are left out, or
  // each key stroke would toggle twice; a negative note would give a negative pitch class.
  if (isNoteOn && note >= 0 && api::midi::getQuarterTonePedalState() != 0) toggleQuarterTone(note);
  if (!m_page) return;
  power().resetAutoPowerOffCounter();
  PageForwarder::onKeyboardNote(note, isNoteOn, velocity);
}

// Both power messages come through here, and the picture is taken from power() rather than from
// the message's value. A connected DC jack wins over any battery level.
void FrontController::refreshBatteryIndicator() {
  const PowerCalls& supply = power();
  if (supply.isDcJackConnected()) {
    api::lcd::batteryLevel(0, false);
    return;
  }
  switch (supply.getBatteryIndicationLevel()) {
    case BatteryIndication_High: api::lcd::batteryLevel(3, false); break;
    case BatteryIndication_Low: api::lcd::batteryLevel(2, false); break;
    case BatteryIndication_EmptyAlert: api::lcd::batteryLevel(1, true); break;
    default: api::lcd::batteryLevel(0, false); break;
  }
}

void FrontController::onDcJack(int state) {
  refreshBatteryIndicator();
  PageForwarder::onDcJack(state);
}

void FrontController::onBattery(int level) {
  refreshBatteryIndicator();
  PageForwarder::onBattery(level);
}

void FrontController::onChord(const application::chord::ChordData& chord) {
  api::lcd::chord(chord);
  PageForwarder::onChord(chord);
}

// Decides whether the page hears of a beat, and returns true just for the source in charge: the
// style while its transport runs, else the song. The beat clock never reaches the page.
bool FrontController::passBeatEvent(int source, bool barHead) {
  if (source == kBeatClockSource) {
    const MetronomeCalls& click = metronome();
    if (!click.isMetronomeOn()) return false;
    // At a bar head the low click sounds if it is selected, else the high one. On other beats the
    // low click sounds unless selectedClickHi() is true, which leaves them silent.
    if (barHead) {
      if (click.selectedClickLow()) click.lowTrigger();
      else click.highTrigger();
    } else if (!click.selectedClickHi()) {
      click.lowTrigger();
    }
    return false;
  }
  const PageFunctions& pages = pageFunctions();
  if (isTransportRunning(pages.songTransportState())) {
    if (source != kStyleSource) return false;
  } else {
    if (source != kSongSource) return false;
    // A song beat that is no bar head only aligns the clock; a bar head restarts it in a loop, and
    // otherwise snaps it to the beat.
    if (!barHead) beatClock().syncToArrangerBeat();
    else if (pages.isSongLoopOn() || pages.isSongAbLoopActive()) beatClock().restart();
    else beatClock().snapToBeat();
  }
  // Reached only for the source in charge, so the tap-tempo lamp does not flash twice when two
  // sources report the same beat.
  panelSendLedCommand(PanelLed_Flash, kLedTapTempo, 127);
  return true;
}

void FrontController::onBarHead(int source, int value) {
  if (passBeatEvent(source, true)) PageForwarder::onBarHead(source, value);
}

void FrontController::onBeat(int source, int value) {
  if (passBeatEvent(source, false)) PageForwarder::onBeat(source, value);
}

void FrontController::onPageChange(int* pageId) { m_page = changePage(*pageId, m_page); }

void FrontController::onZoneActivity(int code) {
  if (isStyleChanging()) {
    // While a style is changing, the code is kept only if SYNCHRO waits for the style; otherwise
    // it is dropped.
    if (pageFunctions().synchroState() == kSynchroWaitsForStyle) {
      g_deferredZone.code.store(code, std::memory_order_relaxed);
      g_deferredZone.flag.store(1, std::memory_order_relaxed);
    }
    return;
  }
  PageForwarder::onZoneActivity(code);
}

void FrontController::onStyleActivated() {
  if (!m_page) {
    // No page to tell: the style change is over all the same, or zone activity would be
    // dropped until the next style activation.
    clearStyleChanging();
    g_deferredZone.flag.store(0, std::memory_order_relaxed);
    return;
  }
  PageForwarder::onStyleActivated();
  // The changing state must be cleared before the replay, because onZoneActivity() would otherwise
  // hold the code back again instead of passing it on.
  clearStyleChanging();
  if (g_deferredZone.flag.load(std::memory_order_relaxed)) {
    onZoneActivity(g_deferredZone.code.load(std::memory_order_relaxed));
    g_deferredZone.flag.store(0, std::memory_order_relaxed);
  }
}

void FrontController::onUsbMediaState(int state) {
  const PageFunctions& pages = pageFunctions();
  if (m_page && state != 0 && pages.isCurrentSongOnUsbMedia()) {
    // Playback stops while the song is still known, then it is forgotten and the song state
    // refreshed; the page hears of the new media state last, with the USB song already gone.
    pages.stopSongPlayback();
    pages.forgetCurrentSong();
    pages.refreshSongState();
  }
  PageForwarder::onUsbMediaState(state);
}

namespace {
constexpr int kSwitchCategoryDown = 42;
constexpr int kSwitchCategoryUp = 43;
constexpr int kLastDiagnosisPage = PageId_FactoryReset;  // 34: the error popup cannot show

// CATEGORY targets stay in tests 1..10 and skip test 7.
int clampedTarget(int target, bool up) {
  // From 6 going up, 7 becomes 8; from 8 going down it becomes 6. At the ends 0 becomes 1 and 11
  // becomes 10.
  if (target == 7) target = up ? 8 : 6;
  return target <= 0 ? 1 : target >= 10 ? 10 : target;
}
}  // namespace

// The diagnosis startUp() reads this value, so it has to be set before that call. Negative values
// count as 0.
void setDiagnosisStartDelayMs(int ms) { uiState().m_oRuntime.m_nDiagnosisStartDelayMs.store(ms < 0 ? 0 : ms); }

int FrontControllerForDiagnosis::firstPageOf(int bootMode) {
  switch (bootMode) {
    case 5: return PageId_DiagPanelAllLed;
    case 6: return PageId_DiagMainBoardInternalTest;
    case 8: return PageId_DiagSpeaker;
    case 9: return PageId_PedalCalibration;
    case 10: return PageId_DiagPanelJoystickCalibration;
    case 11: return PageId_DiagWaitStartTest;
    case 12: return PageId_FactoryReset;
    default: return PageId_DiagInternalTest;
  }
}

void FrontControllerForDiagnosis::startUp() {
  clearSwitchStates();
  keyScannerSendStart();
  api::lcd::keyboardOutline(255);
  power().requestDcJackData();
  // Holds up the calling thread for the whole delay; the first page opens only afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(uiState().m_oRuntime.m_nDiagnosisStartDelayMs.load()));
  int first = firstPageOf(getBootMode());
  onPageChange(&first);
}

void FrontControllerForDiagnosis::onTimer() {
  repeatSwitches();
  if (usbMedia().pollUsbMediaConnection()) {
    const int state = usbMedia().getUsbMediaState();
    api::lcd::usb(state == 1 || state == 2);
    api::lcd::usbBlink(state == 1);
  }
  api::lcd::updateLcd();
  power().autoPowerOffTick();
  PageForwarder::onTimer();
}

void FrontControllerForDiagnosis::navigateCategory(int id) {
  const int page = currentPage();
  if (page == PageId_DiagWaitStartTest) {
    if (id == kSwitchCategoryUp) diag::requestInternalTestPage();
    return;
  }
  if (page == PageId_DiagInternalTest) {
    // Boot mode 13 may leave the internal test at any time; other modes wait until it is idle.
    if (id == kSwitchCategoryUp && (getBootMode() == 13 || diag::isInternalTestIdle())) diag::selectTest(1, 1);
    return;
  }
  const int current = diag::currentTest();
  const bool up = id == kSwitchCategoryUp;
  const int target = clampedTarget(current + (up ? 1 : -1), up);
  if (target != current) diag::selectTest(target, 1);
}

void FrontControllerForDiagnosis::onSwitch(int id, int state) {
  // An event that setSwitchState() turns down ends here, before any navigation.
  if (!m_page || !setSwitchState(id, state)) return;
  const int mode = getBootMode();
  // Navigation reacts to the press alone, and not on PageId_DiagPanelSwitches, where these two
  // keys just reach the page like the others. After navigating, the press is still forwarded.
  if ((id == kSwitchCategoryDown || id == kSwitchCategoryUp) && state == Switch_Pressed &&
      (mode == 1 || mode == 11 || mode == 13) && currentPage() != PageId_DiagPanelSwitches)
    navigateCategory(id);
  power().resetAutoPowerOffCounter();
  PageForwarder::onSwitch(id, state);
}

void FrontControllerForDiagnosis::onAnalog(int id, int value) {
  if (!m_page) return;
  power().resetAutoPowerOffCounter();
  PageForwarder::onAnalog(id, value);
}

void FrontControllerForDiagnosis::onKeyboardNote(int note, bool isNoteOn, int velocity) {
  if (!m_page) return;
  power().resetAutoPowerOffCounter();
  PageForwarder::onKeyboardNote(note, isNoteOn, velocity);
}

void FrontControllerForDiagnosis::onDial(int id, int delta) {
  if (!m_page) return;
  power().resetAutoPowerOffCounter();
  PageForwarder::onDial(id, delta);
}

void FrontControllerForDiagnosis::onPageChange(int* pageId) {
  // Negative ids and those past the last diagnosis page (the error popup among them) are
  // not pages here.
  if (!pageId || *pageId < 0 || *pageId > kLastDiagnosisPage) return;
  m_page = changePage(*pageId, m_page);
}

}  // namespace ui
}  // namespace m52600
