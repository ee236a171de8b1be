/*
 * Turns the song page's transport switches into calls on the song sequencer or the audio-file
 * player, made through the function table P(), and keeps the LEDs and LCD marks in step. A MIDI
 * song follows a state machine held here: an entry point switches on state(), makes the sequencer
 * calls, then sets the new state and draws its marks. For an audio file the player is asked for
 * its state, and only the loop flags are kept here. Flags, position and state all sit in
 * SUiState::SSongTransport. The loop-off helpers change flag, LED and player together.
 */
#include "ui/SongTransport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "app/tempo/GlobalTempo.h"
#include "audio/player/AudioPlayer.h"
#include "services/PanelCommands.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/SongPage.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kLedLoop = 6, kLedAbLoop = 8, kLedRewind = 9, kLedForward = 10, kLedPaused = 12;
constexpr int kLedStartStop = 13, kLedErasing = 14, kLedRec = 16;
constexpr int kMarkStopped = 8, kMarkRunning = 9;
constexpr uint16_t kEditTracks = 15, kAllTracks = 0xFFFF;
// The ends of the audio time loop in whole seconds, both allowed: a typed 0 becomes 1 and a typed
// 12 becomes 9.
constexpr int kMinAudioLoop = 1, kMaxAudioLoop = 9;
// The A-B switch steps through these in order and then back to Ab_Off. m_nAb (sequencer) and
// m_nAudioAb (audio file) each hold one.
enum AbState : int { Ab_Off = 0, Ab_PointA = 1, Ab_Looping = 2 };
const char kProcessing[] = "Processing...";

// The play state, loops and position (their threads: ui/UiState.h).
SUiState::SSongTransport& songState() { return uiState().m_oSongTransport; }

const SongTransportPeers& P() { return songTransportPeers(); }

void led(int command, int index) { P().led(command, index); }
void ledOn(int index) { led(PanelLed_Level, index); }
void ledOff(int index) { led(PanelLed_Off, index); }
void flash(int index) { led(PanelLed_Flash, index); }
// Relaxed order does for readers on other threads because they take this one value; it promises
// them nothing about the flags or the measure written beside it.
int state() { return songState().m_nState.load(std::memory_order_relaxed); }
void setState(int s) { songState().m_nState.store(s, std::memory_order_relaxed); }
bool isAudioSong() { return currentSongKind() == SongKind_Audio; }
bool isMidiSong() { return currentSongKind() == SongKind_MidiReady; }

void runningMarks() {
  api::lcd::menuDisp(kMarkStopped, 0);
  api::lcd::menuDisp(kMarkRunning, 1);
}

// The sequencer's loop and A-B loop off.
void loopOff() {
  // Ending the loop also puts its length back to 1, so a length set earlier does not carry over to
  // the next loop.
  P().stopLoop();
  ledOff(kLedLoop);
  songState().m_bLoop = false;
  P().setLoopLength(1);
}
void abLoopOff() {
  P().stopAbLoop();
  ledOff(kLedAbLoop);
  songState().m_nAb = Ab_Off;
}
// Calls the sequencer just for a loop that is on. The switch handlers run it on leaving
// SongPlay_Playing, the one state in which either loop can be started.
void loopsOff() {
  if (songState().m_bLoop) loopOff();
  if (songState().m_nAb != Ab_Off) abLoopOff();
}

// Writing the song takes a moment: the title goes out first.
void save() {
  api::lcd::displayTitleAsync(kProcessing);
  P().recstop(kAllTracks);
  showCurrentSong();
  // Until this is cleared, beginOverdub, songPause and songErase refuse to leave playing.
  songState().m_bModified = false;
}

// Ends an overdub or erase that is stopped outright: unlike save it pauses and locates the
// sequencer before recstop. m_bModified needs no clearing, because beginOverdub and songErase do
// not start while it is set.
void finishEdit() {
  P().pause();
  P().locate();
  api::lcd::displayTitleAsync(kProcessing);
  P().recstop(kAllTracks);
  showCurrentSong();
  ledOff(kLedRec);
}

// The last steps of a stop; ledIndex is the LED the caller still has lit. The state must be set
// before showSongTransportMarks, which reads it to choose the marks.
void stopTail(int ledIndex) {
  ledOff(ledIndex);
  songState().m_nMeasure = -1;
  P().locate();
  setState(SongPlay_Stopped);
  showSongTransportMarks();
}

// From playing, overdub standby or standby from pause; refused while the song is modified.
void beginOverdub() {
  if (songState().m_bModified) return;
  // The old state decides what is left to do. From overdub standby the song has not started, so
  // the beat clock restarts and start follows overdubStart. Standby from pause starts it too but
  // leaves the beat clock alone. From playing it already runs, and overdubStart is enough.
  const int from = state();
  P().flushMidiBuffer();
  if (from == SongPlay_OverdubStandby) {
    beatClock().restart();
    P().overdubStart(kEditTracks);
    P().start();
    ledOn(kLedStartStop);
  } else if (from == SongPlay_OverdubStandbyFromPause) {
    P().overdubStart(kEditTracks);
    P().start();
    ledOff(kLedPaused);
    ledOn(kLedStartStop);
    ledOn(kLedRec);
  } else {
    P().overdubStart(kEditTracks);
    ledOn(kLedRec);
  }
  setState(SongPlay_Overdubbing);
  runningMarks();
}

// Stopped from playing, paused or standby from pause: the song written when modified.
void stopPlaying() {
  P().stop();
  if (songState().m_bModified) save();
  ledOff(kLedStartStop);
  ledOff(kLedRec);
  stopTail(kLedPaused);
}

// Goes on from the pause, so unlike a start from stopped it does not restart the beat clock.
void resume() {
  P().start();
  ledOff(kLedPaused);
  ledOn(kLedStartStop);
  setState(SongPlay_Playing);
  runningMarks();
}

// Also called when no time loop is on, to reach the off state from anywhere; the length goes back
// to 1 second.
void timeLoopOff() {
  P().disableTimeLoop();
  ledOff(kLedLoop);
  songState().m_bTimeLoop = false;
  P().setTimeLoopLength(1.0f);
}
void audioAbOff() {
  P().disableAbLoop();
  ledOff(kLedAbLoop);
  songState().m_nAudioAb = Ab_Off;
}
bool playerStateIs(int s) { return P().playerState() == s; }

// Refuses winding during an overdub, an erase or standby from pause, and while a loop or a lone
// point A is set. Stopped, playing, paused and plain overdub standby allow it.
bool windingAllowed() {
  const int s = state();
  return s != SongPlay_Overdubbing && s != SongPlay_OverdubStandbyFromPause && s != SongPlay_Erasing &&
         !songState().m_bLoop && songState().m_nAb == Ab_Off;
}

// Called for bar heads and beats alike, so the LED of a waiting transport or a lone point A
// flashes in time. Once B is set the A-B LED is steady and is left alone here.
void flashForBeat() {
  if (isSongWaiting() || isAudioPaused()) flash(kLedStartStop);
  if (songState().m_nAb == Ab_PointA || songState().m_nAudioAb == Ab_PointA) flash(kLedAbLoop);
}


}  // namespace

int songPlayState() { return state(); }
bool isSongStopped() { return state() == SongPlay_Stopped; }
bool isSongRunning() { return state() == SongPlay_Playing || state() == SongPlay_Overdubbing; }
bool isSongOverdubbing() { return state() == SongPlay_Overdubbing; }
bool isSongEditing() {
  const int s = state();
  return s == SongPlay_OverdubStandby || s == SongPlay_Overdubbing || s == SongPlay_OverdubStandbyFromPause ||
         s == SongPlay_Erasing;
}
bool isSongWaiting() {
  const int s = state();
  return s == SongPlay_OverdubStandby || s == SongPlay_Paused || s == SongPlay_OverdubStandbyFromPause;
}
bool isSongModified() { return songState().m_bModified; }
bool isSongLoopOn() { return songState().m_bLoop; }
bool isSongAbLoopMarked() { return songState().m_nAb == Ab_PointA; }
bool isSongAbLoopActive() { return songState().m_nAb == Ab_Looping; }
int songMeasure() { return songState().m_nMeasure; }
bool isAudioTimeLoopOn() { return songState().m_bTimeLoop; }
bool isAudioAbLoopMarked() { return songState().m_nAudioAb == Ab_PointA; }
bool isAudioPaused() { return P().playerState() == api::audioPlayer::Pause; }
bool isAudioFileBusy() {
  const int s = P().playerState();
  return s == api::audioPlayer::Play || s == api::audioPlayer::Ff || s == api::audioPlayer::Rew;
}

// Changes the stored state alone; refreshSongState adds the locate and the display.
void resetSongPlayState() {
  setState(SongPlay_Stopped);
  songState().m_bModified = false;
  songState().m_bLoop = false;
  songState().m_nAb = Ab_Off;
  songState().m_nMeasure = -1;
}

void clearAudioLoopFlags() {
  songState().m_bTimeLoop = false;
  songState().m_nAudioAb = Ab_Off;
}

// The resets come first because the marks and LEDs are drawn from the state they clear.
void refreshSongState() {
  resetSongPlayState();
  clearAudioLoopFlags();
  P().locate();
  if (isAudioSong()) showAudioTransportLeds();
  else showSongTransportMarks();
}

// Overdub standby entered from stopped still shows the stopped mark, while paused and standby from
// pause show the running one. In 4/4 the stopped case sends 3 as the last beat and -1 as the
// current one, which is below the first beat, 0.
void showSongTransportMarks() {
  const int s = state();
  if (s != SongPlay_Stopped && s != SongPlay_OverdubStandby) {
    runningMarks();
    return;
  }
  api::lcd::menuDisp(kMarkRunning, 0);
  api::lcd::menuDisp(kMarkStopped, 1);
  showOctaveField();
  api::lcd::beat(getBeatsPerMeasure() - 1, -1);
}

// Player states other than these three, such as winding, leave the start and pause LEDs as they
// were. The A-B LED lights for a full loop only; with point A alone flashForBeat flashes it.
void showAudioTransportLeds() {
  const int s = P().playerState();
  if (s == api::audioPlayer::Pause) {
    ledOff(kLedStartStop);
    ledOn(kLedPaused);
  } else if (s == api::audioPlayer::Play) {
    ledOn(kLedStartStop);
    ledOff(kLedPaused);
  } else if (s == api::audioPlayer::Stop) {
    ledOff(kLedStartStop);
    ledOff(kLedPaused);
  }
  led(songState().m_bTimeLoop ? PanelLed_Level : PanelLed_Off, kLedLoop);
  led(songState().m_nAudioAb == Ab_Looping ? PanelLed_Level : PanelLed_Off, kLedAbLoop);
}

// From overdubbing or erasing one press ends the edit, writes the song and stops, without passing
// through playing. The edit's own stop call comes before finishEdit, which pauses, locates and
// writes.
void songStartStop() {
  switch (state()) {
    case SongPlay_Stopped:
      beatClock().restart();
      P().start();
      ledOn(kLedStartStop);
      setState(SongPlay_Playing);
      runningMarks();
      break;
    case SongPlay_Playing:
      loopsOff();
      stopPlaying();
      break;
    case SongPlay_OverdubStandby:
    case SongPlay_OverdubStandbyFromPause: beginOverdub(); break;
    case SongPlay_Overdubbing:
      P().overdubStop();
      finishEdit();
      stopTail(kLedStartStop);
      break;
    case SongPlay_Paused: resume(); break;
    case SongPlay_Erasing:
      P().eraseStop();
      finishEdit();
      ledOff(kLedStartStop);
      stopTail(kLedErasing);
      break;
    default: break;
  }
}

// While the song plays, Rec switches overdubbing in and out. For example, from Playing a first Rec
// gives Overdubbing, a second gives Playing with m_bModified set, and Start/Stop then writes the
// song and gives Stopped.
void songRec() {
  switch (state()) {
    case SongPlay_Stopped:
      ledOn(kLedRec);
      setState(SongPlay_OverdubStandby);
      showSongTransportMarks();
      break;
    case SongPlay_Playing:
      loopsOff();
      beginOverdub();
      break;
    case SongPlay_OverdubStandby: stopTail(kLedRec); break;
    case SongPlay_Overdubbing:
      P().overdubStop();
      songState().m_bModified = true;
      ledOff(kLedRec);
      setState(SongPlay_Playing);
      runningMarks();
      break;
    // The sequencer stays paused here; Start/Stop or Pause then begins the overdub, and a second
    // Rec stops the song.
    case SongPlay_Paused:
      if (songState().m_bLoop || songState().m_nAb != Ab_Off) break;
      ledOn(kLedPaused);
      ledOff(kLedStartStop);
      ledOn(kLedRec);
      setState(SongPlay_OverdubStandbyFromPause);
      runningMarks();
      break;
    case SongPlay_OverdubStandbyFromPause: stopPlaying(); break;
    default: break;  // erasing
  }
}

void songPause() {
  switch (state()) {
    case SongPlay_Paused: resume(); break;
    case SongPlay_OverdubStandbyFromPause: beginOverdub(); break;
    case SongPlay_Playing:
      loopsOff();
      // A song with an unwritten edit keeps playing, since the write is made on a stop.
      if (songState().m_bModified) break;
      P().pause();
      ledOn(kLedPaused);
      ledOff(kLedStartStop);
      ledOff(kLedRec);
      setState(SongPlay_Paused);
      runningMarks();
      break;
    default: break;
  }
}

// Switches erasing in and out of playing, as songRec does for overdubs: leaving it marks the song
// modified, and the write waits for the stop. From stopped it requests a page and leaves the
// sequencer alone.
void songErase() {
  switch (state()) {
    case SongPlay_Playing:
      loopsOff();
      if (songState().m_bModified) break;
      P().eraseStart(kEditTracks);
      ledOn(kLedErasing);
      setState(SongPlay_Erasing);
      runningMarks();
      break;
    case SongPlay_Stopped: requestPage(PageId_SongDelete); break;
    case SongPlay_Erasing:
      P().eraseStop();
      songState().m_bModified = true;
      ledOff(kLedErasing);
      setState(SongPlay_Playing);
      runningMarks();
      break;
    default: break;
  }
}

void toggleSongLoop() {
  if (state() != SongPlay_Playing) return;
  if (songState().m_bLoop) {
    loopOff();
    return;
  }
  // The two loops exclude each other, so an A-B loop or a lone point A is dropped before this one
  // starts.
  abLoopOff();
  P().startLoop();
  songState().m_bLoop = true;
  ledOn(kLedLoop);
}

// Three presses make a round: the first ends a plain loop and marks A, the second marks B and
// starts looping, the third ends it.
void stepSongAbLoop() {
  if (state() != SongPlay_Playing) return;
  switch (songState().m_nAb) {
    case Ab_Off:
      loopOff();
      P().markA();
      songState().m_nAb = Ab_PointA;
      ledOff(kLedAbLoop);  // it flashes on the beats while only A is set
      break;
    case Ab_PointA:
      P().markB();
      P().startAbLoop();
      songState().m_nAb = Ab_Looping;
      ledOn(kLedAbLoop);
      break;
    default: abLoopOff(); break;
  }
}

void songRewind() {
  if (!windingAllowed()) return;
  P().rewind();
  flash(kLedRewind);
}

void songFastForward() {
  if (!windingAllowed()) return;
  P().fastForward();
  flash(kLedForward);
}

// Brings a song in any state to stopped. Overdubbing and erasing need their own stop call before
// the write; the default branch takes playing, paused and standby from pause, and writes only a
// modified song.
void stopMidiSong() {
  const int s = state();
  if (s == SongPlay_Stopped) return;
  loopsOff();
  switch (s) {
    case SongPlay_Overdubbing:
      P().overdubStop();
      finishEdit();
      stopTail(kLedStartStop);
      break;
    case SongPlay_OverdubStandby: stopTail(kLedRec); break;
    case SongPlay_Erasing:
      P().eraseStop();
      finishEdit();
      ledOff(kLedStartStop);
      stopTail(kLedErasing);
      break;
    default: stopPlaying(); break;
  }
}

// Makes the same calls whatever the state, unlike stopMidiSong, and has no recstop among them.
void haltSongForDemo() {
  loopsOff();
  P().overdubStop();
  P().pause();
  P().locate();
  ledOff(kLedRec);
  ledOff(kLedStartStop);
  setState(SongPlay_Stopped);
}

// Player states are compared by order: below Stop there is no file, above it the file plays,
// pauses or winds. Without a file this just resets the LEDs and loops.
void audioStartStop() {
  const int s = P().playerState();
  if (s == api::audioPlayer::Pause || s == api::audioPlayer::Stop) {
    P().togglePlayPause();
    ledOn(kLedStartStop);
    ledOff(kLedPaused);
    return;
  }
  ledOff(kLedStartStop);
  ledOff(kLedPaused);
  timeLoopOff();
  audioAbOff();
  if (s > api::audioPlayer::Stop) P().playerStop();
}

void audioPause() {
  // Without a file, or stopped, there is nothing to pause.
  if (P().playerState() <= api::audioPlayer::Stop) return;
  P().togglePlayPause();
  // The state is read again after the toggle, so the LEDs follow what the player did. Entering
  // pause drops both loops.
  if (playerStateIs(api::audioPlayer::Pause)) {
    timeLoopOff();
    audioAbOff();
    ledOff(kLedStartStop);
    ledOn(kLedPaused);
  } else {
    ledOn(kLedStartStop);
    ledOff(kLedPaused);
  }
}

void toggleAudioTimeLoop() {
  if (!playerStateIs(api::audioPlayer::Play)) return;
  if (songState().m_bTimeLoop) {
    timeLoopOff();
    return;
  }
  audioAbOff();
  P().enableTimeLoop();
  songState().m_bTimeLoop = true;
  ledOn(kLedLoop);
}

// The same round as stepSongAbLoop, but setting the end point needs no separate call to start the
// loop.
void stepAudioAbLoop() {
  if (!playerStateIs(api::audioPlayer::Play)) return;
  switch (songState().m_nAudioAb) {
    case Ab_PointA:
      P().setAbLoopEndPoint();
      songState().m_nAudioAb = Ab_Looping;
      ledOn(kLedAbLoop);
      break;
    case Ab_Looping: audioAbOff(); break;
    default:
      timeLoopOff();
      P().setAbLoopStartPoint();
      songState().m_nAudioAb = Ab_PointA;
      ledOff(kLedAbLoop);
      break;
  }
}

// Asks only about the loops; unlike songRewind it does not look at the play state.
void audioRewind() {
  if (songState().m_bTimeLoop || songState().m_nAudioAb != Ab_Off) return;
  P().playerRewind();
  flash(kLedRewind);
}

void audioFastForward() {
  if (songState().m_bTimeLoop || songState().m_nAudioAb != Ab_Off) return;
  P().playerFastForward();
  flash(kLedForward);
}

void stopAudioSong() {
  ledOff(kLedStartStop);
  ledOff(kLedPaused);
  timeLoopOff();
  audioAbOff();
  if (P().playerState() > api::audioPlayer::Stop) P().playerStop();
}

// Stops both kinds without asking which song is selected; stopMidiSong returns at once when its
// state is already stopped.
void stopSongPlayback() {
  if (currentMode() != MainMode_Song) return;
  stopMidiSong();
  stopAudioSong();
}

// The page's flag and the player's own answer must both say the loop is on.
bool isLoopLengthShown() {
  if (isAudioSong()) return songState().m_bTimeLoop && P().getTimeLoopEnabled();
  return isMidiSong() && songState().m_bLoop && P().getLoopEnabled();
}

bool showLoopLengthText(const char* digits) {
  if (!isLoopLengthShown()) return false;
  // Room for the 13 characters of the label, up to 18 of digits and the terminator; snprintf cuts
  // the rest.
  char text[32];
  std::snprintf(text, sizeof text, "Loop Length: %s", digits);
  api::lcd::clearLcdUpperDispNumber();
  api::lcd::nameDisp(text, 1, 0, 0);
  return true;
}

bool showLoopLength() {
  if (!isLoopLengthShown()) return false;
  // The audio loop is kept in seconds as a float; it is shown in whole seconds.
  const long length = isAudioSong() ? std::lround(P().getTimeLoopLength()) : long(P().getLoopLength());
  char digits[16];
  std::snprintf(digits, sizeof digits, "%ld", length);
  return showLoopLengthText(digits);
}

bool maxLoopLength(int& out) {
  if (!isLoopLengthShown()) return false;
  out = isAudioSong() ? kMaxAudioLoop : P().getMaxLoopLength();
  return true;
}

// For audio, n is held to 1..9 and sent only when it differs from the rounded current length, so
// 12 typed at 9 seconds sends nothing. The sequencer gets n as it is.
bool setLoopLengthValue(int n) {
  if (!isLoopLengthShown()) return false;
  if (isAudioSong()) {
    const int length = std::clamp(n, kMinAudioLoop, kMaxAudioLoop);
    if (std::lround(P().getTimeLoopLength()) != length) P().setTimeLoopLength(float(length));
  } else {
    P().setLoopLength(n);
  }
  return showLoopLength();
}

// An audio loop of 8 seconds stepped by 3 gives 11, which is held to 9. The length is redrawn even
// when it did not move.
bool stepLoopLength(int delta) {
  if (!isLoopLengthShown()) return false;
  if (isAudioSong()) {
    const long length = std::lround(P().getTimeLoopLength()) + delta;
    P().setTimeLoopLength(float(std::clamp<long>(length, kMinAudioLoop, kMaxAudioLoop)));
  } else {
    P().advanceLoopLength(delta);
  }
  showLoopLength();
  return true;
}

void songTransportBarHead(int measure) {
  flashForBeat();
  // The measure counts from 0 and is shown from 1; -1 carries no position and leaves the display
  // alone.
  if (isSongStopped() || measure == -1) return;
  songState().m_nMeasure = measure;
  api::lcd::measure(measure + 1);
  // The bar head draws beat 0 itself, so songTransportBeat takes a beat 0 that follows as a repeat
  // and skips it.
  songState().m_nLastBeat = 0;
  api::lcd::beat(isUserSongSelected() ? getBeatsPerMeasure() - 1 : 0, 0);
}

// Flashing comes before the test, so waiting states flash too. A repeated beat, or one outside
// playing and overdubbing, draws nothing.
void songTransportBeat(int beat) {
  flashForBeat();
  if (beat == songState().m_nLastBeat || !isSongRunning()) return;
  songState().m_nLastBeat = beat;
  api::lcd::beat(getBeatsPerMeasure() - 1, beat);
}

void resetSongTransportForTests() {
  resetSongPlayState();
  clearAudioLoopFlags();
  songState().m_nLastBeat = 0;
}

}  // namespace ui
}  // namespace m52600
