#pragma once
// The song page's transport: a MIDI song (demo song, user song or an SMF on USB media) on the
// song sequencer with overdub, erase, loop and A-B loop, or an audio file on the audio-file
// player with its time loop and A-B loop; their LEDs and the loop-length display. UI thread,
// apart from the state readers (any thread: tap tempo and the auto power-off tick read them).
#include <cstdint>

namespace m52600 {
namespace ui {

enum SongPlayState : int {
  SongPlay_Stopped = 0,
  SongPlay_Playing = 1,
  SongPlay_OverdubStandby = 2,
  SongPlay_Overdubbing = 3,
  SongPlay_Paused = 4,
  SongPlay_OverdubStandbyFromPause = 5,
  SongPlay_Erasing = 6,
};

int songPlayState();
bool isSongStopped();
bool isSongRunning();      // playing or overdubbing
bool isSongOverdubbing();
bool isSongEditing();      // overdub standby, overdubbing, standby from pause, erasing
bool isSongWaiting();      // overdub standby, paused, standby from pause
bool isSongModified();
bool isSongLoopOn();
bool isSongAbLoopMarked();  // point A set
bool isSongAbLoopActive();  // looping between A and B
int songMeasure();
bool isAudioTimeLoopOn();
bool isAudioAbLoopMarked();
bool isAudioPaused();
bool isAudioFileBusy();    // playing, winding forward or back

void resetSongPlayState();
void clearAudioLoopFlags();
// Both resets, the sequencer located, the marks (MIDI song) or LEDs (audio file) shown.
void refreshSongState();
void showSongTransportMarks();
void showAudioTransportLeds();

void songStartStop();
void songRec();
void songPause();
void songErase();
void toggleSongLoop();
void stepSongAbLoop();
void songRewind();
void songFastForward();
void stopMidiSong();
void haltSongForDemo();

void audioStartStop();
void audioPause();
void toggleAudioTimeLoop();
void stepAudioAbLoop();
void audioRewind();
void audioFastForward();
void stopAudioSong();

// Only on the song page: both players stopped.
void stopSongPlayback();

// The loop of the current song kind (the audio time loop in seconds, the sequencer loop in
// measures). Each is false, and does nothing, when no loop is on.
bool isLoopLengthShown();
bool showLoopLength();
bool showLoopLengthText(const char* digits);  // typed digits in place of the length
bool maxLoopLength(int& out);
bool setLoopLengthValue(int n);
bool stepLoopLength(int delta);

// The song page's bar and beat operations (the song player's source only).
void songTransportBarHead(int measure);
void songTransportBeat(int beat);

// What the transport calls of the song sequencer, the audio-file player, the beat clock and
// the LEDs: the composition root installs the program's, tests their recorders; an install
// takes the table as it is given. Install before the threads start.
struct SongTransportPeers {
  void (*led)(int command, int index);
  // Song sequencer.
  void (*start)();
  void (*stop)();
  void (*pause)();
  void (*locate)();
  void (*rewind)();
  void (*fastForward)();
  void (*startLoop)();
  void (*stopLoop)();
  void (*setLoopLength)(int measures);
  int (*getLoopLength)();
  int (*getMaxLoopLength)();
  void (*advanceLoopLength)(int delta);
  bool (*getLoopEnabled)();
  void (*markA)();
  void (*markB)();
  void (*startAbLoop)();
  void (*stopAbLoop)();
  void (*recstop)(uint16_t tracks);
  void (*overdubStart)(uint16_t tracks);
  void (*overdubStop)();
  void (*eraseStart)(uint16_t tracks);
  void (*eraseStop)();
  void (*flushMidiBuffer)();
  void (*beatClockRestart)();
  // Audio-file player.
  int (*playerState)();
  void (*togglePlayPause)();
  void (*playerStop)();
  void (*playerRewind)();
  void (*playerFastForward)();
  void (*enableTimeLoop)();
  void (*disableTimeLoop)();
  void (*setTimeLoopLength)(float seconds);
  float (*getTimeLoopLength)();
  bool (*getTimeLoopEnabled)();
  void (*setAbLoopStartPoint)();
  void (*setAbLoopEndPoint)();
  void (*disableAbLoop)();
};
void installSongTransportPeers(const SongTransportPeers& peers);
const SongTransportPeers& songTransportPeers();
// Prints "[Start] SongTransportPeers.<entry> is not installed" for each entry left null; their count.
int reportMissingSongTransportPeers();
// Every state back to its start; the peers stay as installed (tests).
void resetSongTransportForTests();

}  // namespace ui
}  // namespace m52600
