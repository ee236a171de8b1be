/*
 * Turns presses of the transport, SYNCHRO and element buttons into arranger and song recorder
 * calls, and keeps the resulting states in the shared UI state. The arranger's status reports come
 * back through styleTransportArrangerStatus and settle which element plays or waits; bar heads and
 * beats then flash the lamps of whatever is waiting. The helpers that start or stop leave SYNCHRO
 * alone, so the button handlers call synchroFollowUp once the transport has its new state. A
 * transport request from another thread waits in one atomic slot until the UI thread applies it.
 */
#include "ui/StyleTransport.h"

#include <atomic>

#include "app/arranger/ChordVariationCommands.h"
#include "app/state/AppState.h"
#include "app/tempo/GlobalTempo.h"
#include "services/PanelCommands.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kLedVari12Red = 5, kLedVari12Green = 6, kLedVari34Red = 7, kLedVari34Green = 8;
constexpr int kLedStartStop = 13, kLedSynchroRed = 14, kLedSynchroGreen = 15, kLedRec = 16;
// A table entry that means "no lamp": led() drops it, so the tables below need no special cases.
constexpr int kNoLed = 38;
constexpr int kMarkStopped = 8, kMarkRunning = 9;
constexpr int kNoElement = -1;
constexpr int kIntro1 = 4, kFill1 = 6, kEnding1 = 8, kEnding2 = 9, kFurtherEnding = 12;
constexpr int kCountIn = 11;
const char kSongMax[] = "Song Max";

// The lamp of each element 0..11; the others have none.
constexpr int kElementLamp[12] = {6, 5, 8, 7, 12, 11, 9, 9, 12, 11, 10, 10};
// For a pending element 4..11: the LED that flashes and the other colour switched off.
constexpr int kPendingFlash[8] = {12, 11, 9, 9, 12, 11, 10, 10};
// Indexed by element minus 4. Pending element 4 flashes LED 12 and darkens 11, element 5 does the
// reverse; elements 6 and 7 flash LED 9 and have no other colour.
constexpr int kPendingOther[8] = {11, 12, 38, 38, 11, 12, 38, 38};
// For a variation 0..3: the lamp that flashes and the other colour of its switch.
constexpr int kVariationOther[4] = {5, 6, 7, 8};

// The transport, SYNCHRO and element states (their threads: ui/UiState.h).
SUiState::SStyleTransport& styleState() { return uiState().m_oStyleTransport; }


void led(int command, int index) {
  if (index != kNoLed) styleTransportPeers().led(command, index);
}
void ledOn(int index) { led(PanelLed_Level, index); }
void ledOff(int index) { led(PanelLed_Off, index); }
void flash(int index) { led(PanelLed_Flash, index); }
bool isVariation(int element) { return element >= 0 && element <= 3; }
bool isRunning(int transport) { return transport == SongTransport_Playing || transport == SongTransport_Recording; }
// Relaxed order is enough: other threads read this value by itself and don't use it to reach other
// data.
void setTransport(int state) { styleState().m_nTransport.store(state, std::memory_order_relaxed); }
int transport() { return styleState().m_nTransport.load(std::memory_order_relaxed); }
int synchro() { return styleState().m_nSynchro.load(std::memory_order_relaxed); }

void runningMarks() {
  api::lcd::menuDisp(kMarkStopped, 0);
  api::lcd::menuDisp(kMarkRunning, 1);
}
// The beat display takes the meter as beats minus one (3 for four beats) and gets -1 here, where a
// running style passes its beat number.
void stoppedMarks() {
  api::lcd::menuDisp(kMarkRunning, 0);
  api::lcd::menuDisp(kMarkStopped, 1);
  showOctaveField();
  api::lcd::beat(getBeatsPerMeasure() - 1, -1);
}

// Starts from the top: function(0) goes with each start in this code and function(1) with each
// stop of a running style.
void start() {
  beatClock().restart();
  api::chordVariation::function(0);
  songSequencer().goToTop();
  ledOn(kLedStartStop);
  setTransport(SongTransport_Playing);
  runningMarks();
}

// False when the song memory is full (the popup is shown, nothing changes).
bool startRecording() {
  if (styleTransportPeers().isUserSongMax()) {
    showErrorPopup(kSongMax);
    return false;
  }
  styleTransportPeers().flushMidiBuffer();
  // Read before setTransport overwrites it. From standby nothing runs yet, so the clock and the
  // accompaniment are started; from Playing both are already going and must not be restarted.
  const bool fromStandby = transport() == SongTransport_RecordStandby;
  if (fromStandby) {
    beatClock().restart();
    api::chordVariation::function(0);
  }
  styleTransportPeers().clearSong();
  styleTransportPeers().recAll();
  // One lamp is already on: REC since standby, or START/STOP since the style started. Only the
  // missing one is lit.
  ledOn(fromStandby ? kLedStartStop : kLedRec);
  setTransport(SongTransport_Recording);
  runningMarks();
  return true;
}

// Brings back the fields of the current mode after the "Processing..." title.
void redisplayFields() {
  if (currentMode() == 2) pageFunctions().showMusicStyleFields();
  else pageFunctions().showStyleFields();
}

// Writing the song takes a moment: the title goes out first.
void finishRecording() {
  // Ends the accompaniment before the recorder is closed. The transport state and the START/STOP
  // lamp are left as they are, so a caller that stops altogether has to call stop() afterwards.
  api::chordVariation::function(1);
  api::lcd::displayTitleAsync("Processing...");
  styleTransportPeers().recstopAll();
  redisplayFields();
  ledOff(kLedRec);
}

// Handles the state, lamp and display only; the caller has already ended the accompaniment with
// function(1) or finishRecording. Measure -1 means that none is running.
void stop() {
  ledOff(kLedStartStop);
  setTransport(SongTransport_Stopped);
  styleState().m_nMeasure.store(-1, std::memory_order_relaxed);
  stoppedMarks();
}

// Nothing plays in standby, so no arranger command is sent, and REC is the lamp to clear.
void cancelStandby() {
  ledOff(kLedRec);
  setTransport(SongTransport_Stopped);
  styleState().m_nMeasure.store(-1, std::memory_order_relaxed);
  stoppedMarks();
}

// Leaves the LEDs alone; setSynchroState stores and redraws.
void storeSynchro(int state) { styleState().m_nSynchro.store(state, std::memory_order_relaxed); }

// SYNCHRO after the transport changed: an armed start follows the transport.
void synchroFollowUp() {
  // The states form two pairs, and the transport picks the member: StartArmed becomes Started
  // while running and goes back when stopped, and StartStopArmed and StopArmed change places in
  // the same way. SYNCHRO therefore stays armed over repeated starts and stops.
  const bool running = isRunning(transport());
  switch (synchro()) {
    case Synchro_Off: return;
    case Synchro_StartArmed:
    case Synchro_Started:
      if (running) {
        storeSynchro(Synchro_Started);
        ledOn(kLedSynchroGreen);
        ledOff(kLedSynchroRed);
      } else {
        storeSynchro(Synchro_StartArmed);
        // Both colours go dark because the beat flashes green while a start is armed.
        ledOff(kLedSynchroRed);
        ledOff(kLedSynchroGreen);
      }
      return;
    case Synchro_StartStopArmed:
    case Synchro_StopArmed:
      if (running) {
        storeSynchro(Synchro_StopArmed);
        ledOn(kLedSynchroGreen);
        ledOff(kLedSynchroRed);
      } else {
        storeSynchro(Synchro_StartStopArmed);
        ledOff(kLedSynchroGreen);
        ledOn(kLedSynchroRed);
      }
      return;
    default: setSynchroState(Synchro_Off);
  }
}

// Variation 0 flashes LED 6 and darkens 5, the other colour of the same switch. The argument must
// be 0..3, as it indexes both tables unchecked.
void flashVariation(int variation) {
  flash(kElementLamp[variation]);
  ledOff(kVariationOther[variation]);
}

void flashWaitingElement() {
  // One reading of each: the pending element indexes the tables.
  const int pending = styleState().m_nPending, playing = styleState().m_nPlaying, last = styleState().m_nLastVariation;
  // A waiting variation flashes alone. A waiting element 4..11 flashes its own lamp, and the last
  // variation flashes too unless a variation is playing. With nothing waiting, the last variation
  // flashes during an intro, fill or ending. Waiting elements 12..14 flash nothing.
  if (isVariation(pending)) {
    flashVariation(pending);
  } else if (pending >= kIntro1 && pending <= kCountIn) {
    flash(kPendingFlash[pending - kIntro1]);
    ledOff(kPendingOther[pending - kIntro1]);
    if (!isVariation(playing)) flashVariation(last);
  } else if (pending == kNoElement && !isVariation(playing)) {
    flashVariation(last);
  }
}

// Flashes shared by the bar head and the beat; false when the measure and beat stay unshown.
bool flashForBeat() {
  // The flashes come before the transport test, so armed SYNCHRO and record standby also blink
  // while the style is stopped.
  flashWaitingElement();
  const int s = synchro();
  if (s == Synchro_StartArmed || s == Synchro_StartStopArmed) flash(kLedSynchroGreen);
  else if (s == Synchro_StopArmed) flash(kLedSynchroRed);
  const int t = transport();
  if (t == SongTransport_RecordStandby) flash(kLedStartStop);
  // True for Playing and Recording, the two states in which a measure and a beat are counted.
  return t != SongTransport_Stopped && t != SongTransport_RecordStandby;
}

// Carries out a request for a target state, whatever the present one. Each case does the work of
// leaving the old state and entering the new one; the state itself is stored at the end, so a
// refused request returns with it unchanged.
void applySongTransport(int r) {
  const int from = transport();
  switch (r) {
    case SongTransport_Stopped:
      if (from == SongTransport_Recording) {
        finishRecording();
        ledOff(kLedStartStop);
      } else if (from == SongTransport_RecordStandby) {
        ledOff(kLedRec);
      } else if (from == SongTransport_Playing) {
        api::chordVariation::function(1);
        ledOff(kLedStartStop);
      }
      styleState().m_nMeasure.store(-1, std::memory_order_relaxed);
      break;
    case SongTransport_Playing:
      if (from == SongTransport_Recording) {
        // The song is written; the style keeps running.
        api::lcd::displayTitleAsync("Processing...");
        // Unlike finishRecording, no function(1) is sent here, so the accompaniment plays on
        // without a break.
        styleTransportPeers().recstopAll();
        redisplayFields();
        ledOff(kLedRec);
      } else {
        beatClock().restart();
        api::chordVariation::function(0);
        songSequencer().goToTop();
        ledOn(kLedStartStop);
      }
      break;
    case SongTransport_RecordStandby:
      if (styleTransportPeers().isUserSongMax()) {
        showErrorPopup(kSongMax);
        // Returns before setTransport: with a full song memory the old state, lamps and marks
        // remain.
        return;
      }
      ledOn(kLedRec);
      break;
    case SongTransport_Recording:
      if (styleTransportPeers().isUserSongMax()) {
        showErrorPopup(kSongMax);
        return;
      }
      styleTransportPeers().flushMidiBuffer();
      if (from == SongTransport_RecordStandby) {
        beatClock().restart();
        api::chordVariation::function(0);
        ledOn(kLedStartStop);
      } else {
        ledOn(kLedRec);
      }
      styleTransportPeers().clearSong();
      styleTransportPeers().recAll();
      break;
    default: return;
  }
  setTransport(r);
  if (isRunning(r)) runningMarks();
  else stoppedMarks();
}

}  // namespace

int songTransportState() { return transport(); }
bool isSongTransportStopped() { return transport() == SongTransport_Stopped; }
bool isSongRecording() { return transport() == SongTransport_Recording; }
// Relies on the order of the enum: standby (2) and recording (3) both count as armed.
bool isSongRecordArmed() { return transport() >= SongTransport_RecordStandby; }
bool isSongRecordStandby() { return transport() == SongTransport_RecordStandby; }
int synchroState() { return synchro(); }
int currentMeasure() { return styleState().m_nMeasure.load(std::memory_order_relaxed); }
int currentStyleElement() { return styleState().m_nPlaying; }
int pendingStyleElement() { return styleState().m_nPending; }
int lastVariation() { return styleState().m_nLastVariation; }
bool isCurrentElementVariation() { return isVariation(styleState().m_nPlaying); }
bool isPendingElementVariation() { return isVariation(styleState().m_nPending); }
bool isCurrentElementIntro() { return styleState().m_nPlaying == kIntro1 || styleState().m_nPlaying == kIntro1 + 1; }

void setCurrentStyleElement(int element) {
  if (element < 0 || element >= kStyleElementCount) return;
  styleState().m_nPlaying = element;
  // Tells the VARI buttons that their next press is the first one since an intro, fill or ending
  // began.
  styleState().m_bPlayingNotVariation = !isVariation(element);
  if (styleState().m_nPending == element) styleState().m_nPending = kNoElement;
  if (isVariation(element)) styleState().m_nLastVariation = element;
}
void setPendingStyleElement(int element) {
  if (element >= kNoElement && element < kStyleElementCount) styleState().m_nPending = element;
}
void setLastVariation(int variation) {
  if (isVariation(variation)) styleState().m_nLastVariation = variation;
}
void resetStyleElementToggles() {
  styleState().m_nPending = kNoElement;
  styleState().m_nIntroToggle = kIntro1;
  styleState().m_nEndingToggle = kEnding1;
}

void lightStyleElementLamp() {
  const int playing = styleState().m_nPlaying;
  if (isVariation(playing)) {
    for (int index : {kLedVari12Red, kLedVari12Green, kLedVari34Red, kLedVari34Green}) ledOff(index);
  }
  // The table ends at element 11, so 12..14 must not index it; they have no lamp.
  ledOn(playing < 12 ? kElementLamp[playing] : kNoLed);
}

void darkenStyleElementLamps() {
  for (int index : {7, 8, 11, 12, 9, 10, 5, 6}) ledOff(index);
}

// Changes the stored states only; lamps and display marks stay until something redraws them.
void resetSongTransport() {
  setTransport(SongTransport_Stopped);
  storeSynchro(Synchro_Off);
  styleState().m_nMeasure.store(-1, std::memory_order_relaxed);
}

void showStyleTransportMarks() {
  if (isRunning(transport())) runningMarks();
  else stoppedMarks();
}

void pressStartStop() {
  switch (transport()) {
    case SongTransport_Stopped: start(); break;
    case SongTransport_Playing:
      api::chordVariation::function(1);
      stop();
      break;
    // If the song memory is full, the transport stays in standby, and the follow-up below then
    // leaves an armed SYNCHRO armed.
    case SongTransport_RecordStandby: startRecording(); break;
    case SongTransport_Recording:
      finishRecording();
      stop();
      break;
    default: break;
  }
  synchroFollowUp();
}

// REC toggles standby when stopped. While the style plays, it starts recording at once without
// restarting the style.
void pressRec() {
  switch (transport()) {
    case SongTransport_Stopped:
      // Done ahead of the memory check, so SYNCHRO goes off even when REC is refused.
      setSynchroState(Synchro_Off);
      if (styleTransportPeers().isUserSongMax()) {
        showErrorPopup(kSongMax);
        return;
      }
      ledOn(kLedRec);
      setTransport(SongTransport_RecordStandby);
      stoppedMarks();
      break;
    case SongTransport_Playing: startRecording(); break;
    case SongTransport_RecordStandby: cancelStandby(); break;
    default: break;  // REC does not end a recording
  }
}

void stopStyleTransport() {
  switch (transport()) {
    // Needs no SYNCHRO follow-up, because the transport was not running before either.
    case SongTransport_RecordStandby: cancelStandby(); return;
    case SongTransport_Recording:
      finishRecording();
      stop();
      break;
    case SongTransport_Playing:
      api::chordVariation::function(1);
      stop();
      break;
    default: return;
  }
  synchroFollowUp();
}

void synchroStop() { stopStyleTransport(); }

// Does what the first key of an armed start asks for: playing from a stop, recording from standby.
// If the style already runs, only SYNCHRO is brought into line.
void synchroStart() {
  if (transport() == SongTransport_Stopped) start();
  else if (transport() == SongTransport_RecordStandby) startRecording();
  synchroFollowUp();
}

// Three presses make a full round. Stopped: Off, StartArmed, StartStopArmed, Off. Running: Off,
// Started, StopArmed, Off.
void pressSynchro() {
  const bool running = isRunning(transport());
  switch (synchro()) {
    case Synchro_Off: setSynchroState(running ? Synchro_Started : Synchro_StartArmed); break;
    case Synchro_StartArmed: setSynchroState(running ? Synchro_StopArmed : Synchro_StartStopArmed); break;
    case Synchro_Started: setSynchroState(Synchro_StopArmed); break;
    default: setSynchroState(Synchro_Off); break;
  }
}

// A value outside the enum counts as Off.
void setSynchroState(int state) {
  storeSynchro(state >= Synchro_Off && state <= Synchro_StopArmed ? state : Synchro_Off);
  showSynchroLeds();
}

void showSynchroLeds() {
  switch (synchro()) {
    case Synchro_Started:
    case Synchro_StopArmed:
      ledOn(kLedSynchroGreen);
      ledOff(kLedSynchroRed);
      break;
    case Synchro_StartStopArmed:
      ledOff(kLedSynchroGreen);
      ledOn(kLedSynchroRed);
      break;
    // StartArmed ends up here along with Off: its green LED is lit by the beat flashes alone.
    default: clearSynchroLeds();
  }
}

void clearSynchroLeds() {
  ledOff(kLedSynchroRed);
  ledOff(kLedSynchroGreen);
}

void pressVari12() {
  int next;
  if (styleState().m_nPlaying == 0 || styleState().m_nPlaying == 1) {
    // Toggles on the last variation asked for, not the one playing. With 0 playing, a press asks
    // for 1, and a second press before the arranger has changed asks for 0 again.
    next = styleState().m_nLastVariation == 0 ? 1 : 0;
  } else if (!isVariation(styleState().m_nPlaying) && styleState().m_bPlayingNotVariation) {
    // The first press during an intro, fill or ending confirms a waiting variation 1, or else
    // picks 0. Clearing the flag makes later presses toggle: with 0 waiting, the next press gives
    // 1.
    styleState().m_bPlayingNotVariation = false;
    next = styleState().m_nPending == 1 ? 1 : 0;
  } else {
    next = styleState().m_nPending == 0 ? 1 : 0;
  }
  styleState().m_nLastVariation = next;
  api::chordVariation::variation(next);
}

// Works like pressVari12 with variations 2 and 3. Both buttons share the first-press flag, so a
// press of either one uses it up.
void pressVari34() {
  int next;
  if (styleState().m_nPlaying == 2 || styleState().m_nPlaying == 3) {
    next = styleState().m_nLastVariation == 2 ? 3 : 2;
  } else if (!isVariation(styleState().m_nPlaying) && styleState().m_bPlayingNotVariation) {
    styleState().m_bPlayingNotVariation = false;
    next = styleState().m_nPending == 3 ? 3 : 2;
  } else {
    next = styleState().m_nPending == 2 ? 3 : 2;
  }
  styleState().m_nLastVariation = next;
  api::chordVariation::variation(next);
}

// Outside an intro the button asks for intro 1; while one plays, presses alternate between 2 and
// 1. The toggle remembers which was asked for last.
void pressIntro() {
  if (!isCurrentElementIntro()) {
    styleState().m_nIntroToggle = kIntro1;
    api::chordVariation::intro(0);
  } else if (styleState().m_nIntroToggle == kIntro1) {
    styleState().m_nIntroToggle = kIntro1 + 1;
    api::chordVariation::intro(1);
  } else {
    styleState().m_nIntroToggle = kIntro1;
    api::chordVariation::intro(0);
  }
}

void pressEnding() {
  const int playing = styleState().m_nPlaying;
  const bool ending = playing == kEnding1 || playing == kEnding2 || playing == kFurtherEnding;
  // While an ending plays, the last ending asked for decides; otherwise the waiting element does.
  // With nothing waiting (-1) the press asks for ending 1, and with ending 1 (8) waiting it asks
  // for ending 2.
  const int b = ending ? styleState().m_nEndingToggle : styleState().m_nPending;
  styleState().m_nEndingToggle = b == kEnding1 ? kEnding2 : kEnding1;
  api::chordVariation::end(b == kEnding1 ? 1 : 0);
}

void pressFill() {
  // Variations 0 and 1 use fill 0 (element 6), 2 and 3 use fill 1 (element 7). A press is ignored
  // while that fill is waiting or playing.
  const int f = styleState().m_nLastVariation > 1 ? 1 : 0;
  if (styleState().m_nPending == kFill1 + f || styleState().m_nPlaying == kFill1 + f) return;
  api::chordVariation::fill(f);
}

void styleTransportArrangerStatus(int element, int state) {
  // Items the arranger does not number would index past the lamp tables.
  if (element < 0 || element >= kStyleElementCount) return;
  int command = PanelLed_Off;
  bool off = true;
  // State 0 ends an element, 1 and 3 make it wait, 2 and 4 make it play. Other values change no
  // element state but still count as off for the lamp.
  if (state == 0) {
    if (styleState().m_nPending == element) styleState().m_nPending = kNoElement;
  } else if (state == 1 || state == 3) {
    styleState().m_nPending = element;
    command = PanelLed_Off;  // waiting: dark until the beat flashes show it
    off = false;
  } else if (state == 2 || state == 4) {
    styleState().m_nPlaying = element;
    styleState().m_bPlayingNotVariation = !isVariation(element);
    if (styleState().m_nPending == element) styleState().m_nPending = kNoElement;
    if (isVariation(element)) styleState().m_nLastVariation = element;
    command = PanelLed_Level;
    off = false;
  }
  const int lamp = element < 12 ? kElementLamp[element] : kNoLed;
  if (isVariation(element)) {
    // An ending variation leaves the lamps alone; the next one to wait or play clears all four
    // itself.
    if (off) return;
    ledOff(kLedVari12Red);
    ledOff(kLedVari12Green);
    ledOff(kLedVari34Red);
    ledOff(kLedVari34Green);
    led(command, lamp);
  } else if (element == kIntro1 || element == kIntro1 + 1) {
    // Intros and endings share LEDs 12 and 11, so an intro that goes off late must not darken the
    // lamp of the ending now playing.
    if (off && (styleState().m_nPlaying == kEnding1 || styleState().m_nPlaying == kEnding2)) return;
    led(command, lamp);
  } else {
    led(command, lamp);
  }
}

void styleTransportBarHead(int measure) {
  if (!flashForBeat()) return;
  styleState().m_nMeasure.store(measure, std::memory_order_relaxed);
  // Measures are kept from 0 and shown from 1.
  api::lcd::measure(measure + 1);
  api::lcd::beat(getBeatsPerMeasure() - 1, 0);
}

void styleTransportBeat(int beat) {
  if (!flashForBeat()) return;
  // A repeated beat is not drawn twice, though its flashes have already been sent.
  if (beat == styleState().m_nLastBeat) return;
  styleState().m_nLastBeat = beat;
  api::lcd::beat(getBeatsPerMeasure() - 1, beat);
}

void styleTransportZoneActivity(int code) {
  // Codes: 1 first key down, 0 last key up in the upper zone; 3 and 2 in the lower zone.
  // With split on only the chord zone counts; with split off the upper zone is the keyboard.
  const bool split = getSplitSetting() != 0;
  const int s = synchro();
  if (s == Synchro_StartArmed || s == Synchro_StartStopArmed) {
    // With split on, the first key in the chord zone (3) starts the style and the last one
    // released (2) stops it. In Synchro_Started, keys have no effect here.
    if (code == (split ? 3 : 1)) synchroStart();
  } else if (s == Synchro_StopArmed) {
    if (code == (split ? 2 : 0)) synchroStop();
  }
}

// There is a single slot, so a newer request replaces one not yet applied. The release store pairs
// with the exchange in applyRequestedSongTransport.
void requestSongTransport(int state) {
  if (state >= SongTransport_Stopped && state <= SongTransport_Recording)
    styleState().m_nRequested.store(state, std::memory_order_release);
}

void applyRequestedSongTransport() {
  // Takes the request and empties the slot in one step: each is applied once, and one that arrives
  // later waits for the next call.
  const int r = styleState().m_nRequested.exchange(-1, std::memory_order_acq_rel);
  if (r >= 0) applySongTransport(r);
}


void resetStyleTransport() {
  resetSongTransport();
  styleState().m_nRequested.store(-1, std::memory_order_relaxed);
  styleState().m_nPlaying = 0;
  styleState().m_bPlayingNotVariation = false;
  styleState().m_nLastVariation = 0;
  // No real beat equals -1, so the first beat after a reset is drawn.
  styleState().m_nLastBeat = -1;
  resetStyleElementToggles();
}

}  // namespace ui
}  // namespace m52600
