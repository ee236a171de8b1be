#pragma once
// The song page's transport: a MIDI song (demo song, user song or an SMF on USB media) on the
// song sequencer with overdub, erase, loop and A-B loop, or an audio file on the audio-file
// player with its time loop and A-B loop; their LEDs and the loop-length display. UI thread,
// apart from the state readers (any thread: tap tempo and the auto power-off tick read them).
// What it calls of the program is FrontCalls.songTransport (ui/FrontCalls.h).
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

// Every state back to its start; the front calls stay as installed (tests).
void resetSongTransportForTests();

}  // namespace ui
}  // namespace m52600
