/*
 * Callers' controls become atomics in g_player and commands to the feeder; fillAudioBuffer turns
 * both into sound on the audio thread, one ready block per period scaled by the gain, or silence.
 * At the end of a file that thread posts the event, sets Stop and asks for a rewind. The A-B loop
 * and the time loop share one pair of points and one switch, and the API calls that flip the
 * switch then seek to the heard position, which discards what was decoded ahead.
 * installAudioPlayerPeers must come before playback reaches an end, as post is called unchecked.
 */
#include "audio/player/AudioPlayer.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Utility/EntryTable.h"
#include "audio/player/AudioFileFeeder.h"
#include "audio/player/Mp3Player.h"
#include "audio/player/WavPlayer.h"

namespace audio {
namespace {

constexpr uint32_t kPlaybackEnded = 14;
constexpr int64_t kSeekStep = 88200;  // two seconds
constexpr float kMaxTimeLoop = 9.0f;
constexpr float kMinTimeLoop = 1.0f;

// The player: what the callers set and the audio thread reads (atomics), where the end of a
// file is posted, and the feeder, made by the first caller that needs it and kept for the run
// (its thread serves every later call; the audio thread only looks whether it exists).
struct SAudioPlayer {
  std::atomic<uint8_t> state{api::audioPlayer::NoFile};
  std::atomic<float> timeLoopLength{1.0f};
  // A factor with 15 fraction bits: 32767 is just under one.
  std::atomic<int32_t> gain{32767};
  std::atomic<void (*)(const ui_core::QueueEntry&)> post{nullptr};
  SLoopPoints loop;
  std::atomic<CAudioFileFeeder*> feeder{nullptr};
};
SAudioPlayer g_player;

CAudioFileFeeder* existingFeeder() { return g_player.feeder.load(std::memory_order_acquire); }
CAudioFileFeeder& useFeeder() {
  // A local static is initialized once even when two callers arrive together, so there is one
  // feeder and one thread. Making it allocates and may block, so the audio thread goes through
  // existingFeeder instead.
  static CAudioFileFeeder* s_made = [] {
    CAudioFileFeeder* made = new CAudioFileFeeder(g_player.loop);  // never destroyed
    g_player.feeder.store(made, std::memory_order_release);
    return made;
  }();
  return *s_made;
}

void postEnded() {
  ui_core::QueueEntry entry;
  entry.setKind(kPlaybackEnded);
  g_player.post.load(std::memory_order_relaxed)(entry);
}

// Without a dot the whole path comes back, and a dot in a directory name counts too: "/a.b/song"
// gives ".b/song". Neither matches a known type. The cast matters because tolower is undefined for
// negative char values.
std::string lowerExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  std::string extension(dot ? dot : path);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// B at 441000 with 2 s at 44100 Hz gives 352800; B at 44100 would give -44100 and is held at 0.
int32_t timeLoopStart(int32_t b) {
  const double length = g_player.timeLoopLength.load(std::memory_order_relaxed);
  const double a = double(b) - length * useFeeder().sampleRate();
  return a <= 0.0 ? 0 : int32_t(a);
}

// The loop points are 32-bit; the limit is about 13.5 hours at 44.1 kHz.
int32_t tellPoint() {
  const int64_t t = useFeeder().tell();
  return t > INT32_MAX ? INT32_MAX : int32_t(t);
}

// A loop change takes effect from what is heard now: decoding ahead restarts there.
void restartDecodingHere() { useFeeder().seekTo(useFeeder().tell()); }

}  // namespace

void fillPlayerBlock(StereoBlock block) { api::audioPlayer::fillAudioBuffer(block, kPeriodFrames); }
int64_t audioPlayerTell() { return existingFeeder() ? existingFeeder()->tell() : 0; }
int32_t audioPlayerLoopA() { return g_player.loop.a.load(); }
int32_t audioPlayerLoopB() { return g_player.loop.b.load(); }
int32_t audioPlayerGain() { return g_player.gain.load(); }
uint32_t audioPlayerUnderruns() { return existingFeeder() ? existingFeeder()->underruns() : 0; }
void installAudioPlayerPeers(const AudioPlayerPeers& rkPeers) { g_player.post.store(rkPeers.postMessage); }

int reportUninstalledAudioPlayerPeers() {
  const AudioPlayerPeers kInstalled{g_player.post.load()};
  const SEntryName kNames[] = {ENTRY_NAME(AudioPlayerPeers, postMessage)};
  return reportMissingEntries("AudioPlayerPeers", kInstalled, kNames);
}

void resetAudioPlayer() {
  // Removes the player but keeps the feeder and its thread for the next file.
  if (existingFeeder()) existingFeeder()->remove();
  g_player.state.store(api::audioPlayer::NoFile);
  g_player.timeLoopLength.store(1.0f);
  g_player.gain.store(32767);
  g_player.loop.on.store(0);
  g_player.loop.a.store(-1);
  g_player.loop.b.store(-1);
}

}  // namespace audio

namespace api {
namespace audioPlayer {

using audio::g_player;
using audio::useFeeder;

// The old file is gone and the state is Stop before the extension is looked at, so this also holds
// when the call fails. An unknown extension returns without handing the feeder a player.
int openFile(const char* path) {
  if (!path) path = "";
  useFeeder().remove();
  g_player.state.store(Stop, std::memory_order_relaxed);
  const std::string extension = audio::lowerExtension(path);
  std::unique_ptr<helper::audioFilePlayer::Player> player;
  if (extension == ".mp3")
    player = std::make_unique<helper::audioFilePlayer::Mp3Player>();
  else if (extension == ".wav")
    player = std::make_unique<helper::audioFilePlayer::WavPlayer>();
  else
    return PlayerCreateError;
  return useFeeder().open(std::move(player), path);
}

void deleteActiveInstance() { useFeeder().remove(); }
uint8_t getState() { return g_player.state.load(std::memory_order_relaxed); }

uint8_t togglePlayPause() {
  const uint8_t state = g_player.state.load(std::memory_order_relaxed);
  // Any other state, such as NoFile, is returned unchanged.
  const uint8_t next = state == Stop || state == Pause ? uint8_t(Play) : (state == Play ? uint8_t(Pause) : state);
  g_player.state.store(next, std::memory_order_relaxed);
  return next;
}

int stop() {
  // Set before the seek, which waits for the feeder, so the output falls silent without that
  // delay.
  g_player.state.store(Stop, std::memory_order_relaxed);
  if (useFeeder().hasPlayer()) useFeeder().seekTo(0);
  return 0;
}

void fastForward() {
  if (useFeeder().hasPlayer()) useFeeder().seekTo(useFeeder().tell() + audio::kSeekStep);
}

void rewind() {
  if (!useFeeder().hasPlayer()) return;
  const int64_t p = useFeeder().tell();
  // Steps back by at most the position itself: from 100000 to 11800, from 30000 to 0.
  useFeeder().seekTo(p - (p < audio::kSeekStep ? p : audio::kSeekStep));
}

float getCurrentPositionSec() {
  if (!useFeeder().hasPlayer()) return 0.0f;
  return float(useFeeder().tell()) / float(useFeeder().sampleRate());
}

void enableSeek() { useFeeder().enableSeek(); }

void setAudioPlayerVolume(int volume) {
  const double scaled = double(volume) * 258.01575;
  // Limited before squaring, so g * g stays below 2^30 and fits 32 bits. The square makes a
  // gentler curve: 127 reaches the limit and gives 32766, 64 gives 16513 and then 8321, about a
  // quarter. Negative volumes give 0.
  const int32_t g = scaled <= 0.0 ? 0 : (scaled >= 32767.0 ? 32767 : int32_t(scaled));
  g_player.gain.store((g * g) >> 15, std::memory_order_relaxed);
}

void setAbLoopStartPoint() {
  if (!useFeeder().hasPlayer()) return;
  // Off until an end point is set, so the new A is not paired with an old B.
  g_player.loop.on.store(0, std::memory_order_relaxed);
  g_player.loop.a.store(audio::tellPoint(), std::memory_order_relaxed);
  audio::restartDecodingHere();
}

void setAbLoopEndPoint() {
  if (!useFeeder().hasPlayer()) return;
  int32_t a = g_player.loop.a.load(std::memory_order_relaxed), b = audio::tellPoint();
  // Points set in reverse are exchanged: A at 50000 and an end at 20000 loop 20000 to 50000. An
  // unset A is -1, stays below B and makes the feeder loop from the start of the file.
  if (b < a) std::swap(a, b);
  g_player.loop.a.store(a, std::memory_order_relaxed);
  g_player.loop.b.store(b, std::memory_order_relaxed);
  g_player.loop.on.store(1, std::memory_order_relaxed);
  // The seek passes through the feeder's mutex, so decoding from here on sees the relaxed stores
  // above; blocks decoded with a mix of old and new points are dropped as stale.
  audio::restartDecodingHere();
}

void disableAbLoop() {
  g_player.loop.on.store(0, std::memory_order_relaxed);
  g_player.loop.a.store(InvalidPoint, std::memory_order_relaxed);
  g_player.loop.b.store(InvalidPoint, std::memory_order_relaxed);
  if (useFeeder().hasPlayer()) audio::restartDecodingHere();
}

void enableTimeLoop() {
  if (!useFeeder().hasPlayer()) return;
  // The loop is the stretch just heard: B is the current position and A lies the loop length
  // before it.
  const int32_t b = audio::tellPoint();
  g_player.loop.b.store(b, std::memory_order_relaxed);
  g_player.loop.a.store(audio::timeLoopStart(b), std::memory_order_relaxed);
  g_player.loop.on.store(1, std::memory_order_relaxed);
  audio::restartDecodingHere();
}

void disableTimeLoop() {
  // The points stay, unlike in disableAbLoop; enableTimeLoop overwrites both.
  g_player.loop.on.store(0, std::memory_order_relaxed);
  if (useFeeder().hasPlayer()) audio::restartDecodingHere();
}

void setTimeLoopLength(float seconds) {
  // NaN would pass both limits below, and converting it to a frame number is undefined.
  if (std::isnan(seconds)) return;
  const float length = seconds < audio::kMinTimeLoop ? audio::kMinTimeLoop
                                                     : (seconds > audio::kMaxTimeLoop ? audio::kMaxTimeLoop : seconds);
  g_player.timeLoopLength.store(length, std::memory_order_relaxed);
  // B stays and A moves. Nothing is decoded again, so the new length applies from the feeder's
  // next jump.
  if (useFeeder().hasPlayer())
    g_player.loop.a.store(audio::timeLoopStart(g_player.loop.b.load(std::memory_order_relaxed)),
                          std::memory_order_relaxed);
}

void advanceTimeLoopLength(float step) {
  if (std::isnan(step)) return;
  setTimeLoopLength(g_player.timeLoopLength.load(std::memory_order_relaxed) + step);
}

float getTimeLoopLength() { return g_player.timeLoopLength.load(std::memory_order_relaxed); }
float getMaxTimeLoopLength() { return audio::kMaxTimeLoop; }
bool getTimeLoopEnabled() {
  return g_player.state.load(std::memory_order_relaxed) == Play &&
         g_player.loop.on.load(std::memory_order_relaxed) != 0;
}

void fillAudioBuffer(audio::StereoBlock block, int frames) {
  if (frames > audio::kPeriodFrames) frames = audio::kPeriodFrames;
  audio::CAudioFileFeeder* feeder = audio::existingFeeder();
  // Looked at even when not playing: this thread alone empties the ring, and after a seek while
  // paused the stale blocks would leave the feeder no room for new ones.
  const audio::SFileBlock* ready = feeder ? feeder->peekBlock() : nullptr;  // drops stale blocks
  const bool playing = g_player.state.load(std::memory_order_relaxed) == Play;
  if (!playing || !feeder || (!ready && !feeder->ended())) {
    // Silence counts as an underrun only while playing with a file loaded, not when paused or
    // between files.
    if (playing && feeder && feeder->hasPlayer()) feeder->countUnderrun();
    for (int i = 0; i < frames; ++i) block.left[i] = block.right[i] = 0;
    return;
  }
  if (!ready || ready->frames == 0) {  // the end of the file
    // Releasing the empty block moves tell to the end of the file.
    if (ready) feeder->releaseBlock(*ready);
    for (int i = 0; i < frames; ++i) block.left[i] = block.right[i] = 0;
    audio::postEnded();  // the player's (the song page then opens the file again before it plays)
    audio::postEnded();  // and the API's
    // With Stop set, the next period takes the silent path and the end is not posted again. The
    // rewind is only a flag, because seekTo would make this thread wait.
    g_player.state.store(Stop, std::memory_order_relaxed);
    feeder->requestRewind();
    return;
  }
  // 64 bits, since a 24-bit sample times the gain needs up to 39: 8388607 at 32767 becomes
  // 8388351. A short last block is copied whole, as the player fills the frames it did not decode
  // with silence.
  const int64_t gain = g_player.gain.load(std::memory_order_relaxed);
  for (int i = 0; i < frames; ++i) {
    block.left[i] = int32_t((gain * ready->left[i]) >> 15);
    block.right[i] = int32_t((gain * ready->right[i]) >> 15);
  }
  feeder->releaseBlock(*ready);
}

}  // namespace audioPlayer
}  // namespace api
