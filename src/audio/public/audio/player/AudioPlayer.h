#pragma once
// api::audioPlayer: one audio file (MP3 or WAV) at a time, played through the audio thread.
// The script and the media pages open it, start, pause and stop it, seek by two seconds and set
// A-B loops or a time loop over the last 1..9 seconds; the audio thread takes one 64-frame
// block per period with fillAudioBuffer. Positions (tell, A, B) count the frames delivered to
// the audio thread.
//
// Threads: the feeder's own thread owns the current player and does every open, seek, loop
// jump and delete (AudioFileFeeder.h); the script and UI threads hand it one command at a
// time and wait for it, so every call but fillAudioBuffer may block briefly. The audio thread
// calls only fillAudioBuffer: it copies a ready block out of the feeder's ring and reads the
// state, volume and loop words (atomics); it never waits, locks or touches a player. The end
// of the file is posted from the audio thread through AudioPlayerPeers (the UI queue, which
// takes no lock). Never call any other function here from the audio thread.
#include <cstdint>

#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "audio/StereoBlock.h"

namespace api {
namespace audioPlayer {

enum State : uint8_t { NoFile = 0, FileLoad = 1, Stop = 2, Pause = 3, Play = 4, Ff = 5, Rew = 6, End = 7 };
enum OpenResult { NoError = 0, FileNotFound = 1, FileOpenError = 2, FileFormatNotSupported = 3, PlayerCreateError = 4 };
enum LoopMode { Mode_Ab = 0, Mode_Time = 1, ModeDefault = 0 };
constexpr int32_t InvalidPoint = -1;

// 0; 4 for an extension other than ".mp3" and ".wav"; -22 for a file the player refuses.
int openFile(const char* path);
void deleteActiveInstance();
uint8_t getState();
uint8_t togglePlayPause();
int stop();
void fastForward();
void rewind();
float getCurrentPositionSec();
void enableSeek();
void setAudioPlayerVolume(int volume);  // 0..127
void setAbLoopStartPoint();
void setAbLoopEndPoint();
void disableAbLoop();
void enableTimeLoop();
void disableTimeLoop();
void setTimeLoopLength(float seconds);  // limited to 1..9; NaN ignored
void advanceTimeLoopLength(float step);
float getTimeLoopLength();
float getMaxTimeLoopLength();
bool getTimeLoopEnabled();
// Audio thread.
void fillAudioBuffer(::audio::StereoBlock block, int frames);

}  // namespace audioPlayer
}  // namespace api

namespace audio {

// The period pipeline's player hook: fillAudioBuffer of 64 frames.
void fillPlayerBlock(StereoBlock block);
// Inspection: the frames delivered (tell), A, B, the Q15 volume gain, the periods without a
// ready block while playing.
int64_t audioPlayerTell();
int32_t audioPlayerLoopA();
int32_t audioPlayerLoopB();
int32_t audioPlayerGain();
uint32_t audioPlayerUnderruns();
// What the player calls above it: the user interface's queue, which takes the playback-ended
// message. Filled by the composition root before any thread starts (tests put a recorder in);
// start-up names an entry left out.
struct AudioPlayerPeers {
  void (*postMessage)(const ui_core::QueueEntry& entry);
};
void installAudioPlayerPeers(const AudioPlayerPeers& rkPeers);
// Prints "[Start] AudioPlayerPeers.<entry> is not installed" for each entry left out; their count.
int reportUninstalledAudioPlayerPeers();
// No player, state NoFile, loops and volume at their start values (tests).
void resetAudioPlayer();

}  // namespace audio
