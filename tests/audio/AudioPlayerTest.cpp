// The audio-file players through api::audioPlayer: the formats they take, positions, the end
// of a file, seeks, loops and volume, and calls from another thread while blocks are taken.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/player/AudioPlayer.h"
#include "audio/player/Mp3Player.h"
#include "ui/SongPage.h"

namespace {

namespace ap = api::audioPlayer;

const std::string kMp3s = M52600_SOURCE_DIR "/tests/audio/files/";

// Frame f of a ramp file holds (f mod 100000) × 64 in both channels (24-bit), so a block tells
// where it was read.
int32_t rampValue(int64_t frame) { return int32_t(frame % 100000) * 64; }

// Owns a new temporary directory and deletes it with its contents. The tests declare it ahead of
// the player, so on leaving a test the player is reset before its files go.
class CFolder {
 public:
  CFolder() {
    char pattern[] = "/tmp/m52600-player-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    m_dir = pattern;
  }
  ~CFolder() {
    const std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0) std::printf("cannot remove %s\n", m_dir.c_str());
  }
  // Frames of `channels` channels from value(frame, channel), in the given libsndfile format.
  template <typename F>
  std::string write(const std::string& name, int format, int rate, int channels, int64_t frames, F value) {
    const std::string path = m_dir + "/" + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) std::abort();
    // Samples are interleaved. libsndfile takes integers as 32-bit full scale for PCM files of
    // each width, so callers pass a 24-bit value times 256 and a 16-bit one times 65536.
    std::vector<int32_t> data(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c) data[size_t(i * channels + c)] = value(i, c);
    sf_writef_int(f, data.data(), frames);
    sf_close(f);
    return path;
  }
  std::string ramp(const std::string& name, double seconds) {
    // The largest value, 99999 × 64 × 256 = 1638383616, still fits in an int32_t. The ramp starts
    // again every 100000 frames, about 2.27 s, so a block tells its position only modulo 100000.
    return write(name, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, int64_t(seconds * 44100),
                 [](int64_t f, int) { return rampValue(f) * 256; });
  }

 private:
  std::string m_dir;
};

std::atomic<int> g_ended{0};
void Record(const ui_core::QueueEntry& entry) {
  if (entry.kind == 14 && entry.param == 0 && entry.value == 0) g_ended.fetch_add(1);
}

// The player is process-wide state behind free functions. This object resets it before and after
// use and installs Record with the count at zero.
struct SPlayer {
  SPlayer() {
    audio::resetAudioPlayer();
    audio::installAudioPlayerPeers({&Record});
    g_ended.store(0);
  }
  ~SPlayer() { audio::resetAudioPlayer(); }
  // The next period's block, waiting for the feeder instead of taking silence.
  audio::SStereoBuffer next() {
    audio::SStereoBuffer b;
    for (int attempt = 0; attempt < 20000; ++attempt) {
      // A block counts only if the underrun count stayed the same over the call; otherwise it is
      // dropped and asked for again. Tests can then compare positions block by block, however
      // slowly the feeder runs.
      const uint32_t underruns = audio::audioPlayerUnderruns();
      ap::fillAudioBuffer(b.block(), 64);
      if (audio::audioPlayerUnderruns() == underruns) return b;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ADD_FAILURE() << "no block";
    return b;
  }
  // Stops at the first block boundary at or past the target, such as 66176 (1034 × 64) for 66150
  // when started from 0. It also ends when the state leaves Play, as the target might then never
  // be reached.
  void playUntil(int64_t frames) {
    while (audio::audioPlayerTell() < frames && ap::getState() == ap::Play) next();
  }
};

// Where a ramp block was read (its first frame), at volume 127.
int64_t rampPosition(const audio::SStereoBuffer& b) {
  const int32_t v = b.left[0];
  // Undoes the volume by applying gain 32766 to each ramp value in turn. Neighbouring values lie
  // 64 apart, so no two frames give the same result; -1 means the sample is not on the ramp.
  for (int64_t f = 0; f < 100000; ++f)
    if (((int64_t(32766) * rampValue(f)) >> 15) == v) return f;
  return -1;
}

TEST(AudioPlayer, OpensTheFormatsItPlaysAndRefusesTheOthers) {
  CFolder folder;
  const std::string wav16 = folder.write("s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 4410,
                                         [](int64_t, int c) { return (c ? -2000 : 1000) * 65536; });
  // The upper-case extension has to be accepted too.
  const std::string wav24 = folder.write("s24.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 4410,
                                         [](int64_t, int c) { return (c ? -0x123456 : 0x123456) * 256; });
  // Both levels are powers of two, which a float holds exactly. Their top 24 bits, 0x200000 and
  // -0x100000, are what the volume is applied to.
  const std::string wavFloat = folder.write("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 4410,
                                            [](int64_t, int c) { return c ? -0x10000000 : 0x20000000; });
  // The level changes from frame to frame and starts at 0, so the table holds no level for this
  // file; its equal channels are checked instead.
  const std::string mono = folder.write("mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410,
                                        [](int64_t f, int) { return int32_t(f * 7) << 16; });
  const std::string rate48 = folder.write("r48.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 4800,
                                          [](int64_t, int) { return 1 << 20; });
  const std::string three = folder.write("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 3, 4410,
                                         [](int64_t, int) { return 1 << 20; });
  // The extension decides, not the content: WAV data named .aif gives PlayerCreateError, while a
  // .wav or .mp3 that is missing or has an unsupported rate or channel count gives -22.
  const std::string named = folder.write("named.aif", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 4410,
                                         [](int64_t, int) { return 1 << 20; });
  const std::string aiff = folder.write("real.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, 4410,
                                        [](int64_t, int) { return 1 << 20; });
  const struct {
    std::string path;
    int result;
    // The 16-bit 1000 becomes 1000 << 8 = 256000 in 24 bits, and gain 32766 turns that into
    // 255984. A left value of 0 skips the comparison.
    int32_t left, right;  // the first frame at volume 127; mono: right = left
  } kCases[] = {{wav16, 0, (32766LL * (1000 << 8)) >> 15, (32766LL * -2000 * 256) >> 15},
                {wav24, 0, (32766LL * 0x123456) >> 15, (32766LL * -0x123456) >> 15},
                {wavFloat, 0, (32766LL * 0x200000) >> 15, (32766LL * -0x100000) >> 15},
                {mono, 0, 0, 0},
                {rate48, -22, 0, 0},
                {three, -22, 0, 0},
                {named, ap::PlayerCreateError, 0, 0},
                {aiff, ap::PlayerCreateError, 0, 0},
                {folder.write("x.txt", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 10, [](int64_t, int) { return 0; }),
                 ap::PlayerCreateError, 0, 0},
                {kMp3s + "tone-stereo-44k.mp3", 0, 0, 0},
                {kMp3s + "tone-mono-44k.mp3", 0, 0, 0},
                {kMp3s + "tone-mono-48k.mp3", -22, 0, 0},
                {kMp3s + "missing.mp3", -22, 0, 0},
                {kMp3s + "missing.wav", -22, 0, 0}};
  for (const auto& c : kCases) {
    SPlayer player;
    ASSERT_EQ(c.result, ap::openFile(c.path.c_str())) << c.path;
    // Opening does not start playback, and a refused file leaves the player stopped as well.
    EXPECT_EQ(ap::Stop, ap::getState());
    if (c.result != 0) continue;
    ap::setAudioPlayerVolume(127);
    ap::togglePlayPause();
    int64_t leftEnergy = 0, difference = 0;
    // 40 blocks are 2560 frames, within the 4410 of the generated files, so their end is not
    // reached.
    for (int b = 0; b < 40; ++b) {
      const audio::SStereoBuffer block = player.next();
      if (b == 1 && c.left != 0) {
        EXPECT_NEAR(c.left, block.left[0], 1) << c.path;
        EXPECT_NEAR(c.right, block.right[0], 1) << c.path;
      }
      // Summed over all the blocks, so an MP3 that begins with silence still passes.
      for (int i = 0; i < 64; ++i) {
        leftEnergy += std::abs(int64_t(block.left[i]));
        difference += std::abs(int64_t(block.left[i]) - block.right[i]);
      }
    }
    EXPECT_GT(leftEnergy, 0) << c.path;
    const bool monoFile = c.path == mono || c.path.find("mono") != std::string::npos;
    // Checked in both directions: a mono file must give equal channels, and a stereo file must
    // not.
    EXPECT_EQ(monoFile, difference == 0) << c.path;
  }
}

// An MPEG-1 Layer III frame holds 1152 samples per channel, and tell() moves in such steps
// although read() hands out 64 frames at a time, so 18 full reads go by for each step.
TEST(AudioPlayer, AnMp3TellsWholeFramesAndACutFileEndsCleanly) {
  helper::audioFilePlayer::Mp3Player mp3;
  ASSERT_EQ(0, mp3.open((kMp3s + "tone-stereo-44k.mp3").c_str()));
  EXPECT_EQ(44100, mp3.getSampleRate());
  EXPECT_EQ(2, mp3.getChannels());
  audio::SStereoBuffer b;
  int64_t frames = 0, last = mp3.tell();
  std::vector<int64_t> tells;
  for (int r; (r = mp3.read(b.block(), 64)) > 0;) {
    frames += r;
    const int64_t t = mp3.tell();
    ASSERT_EQ(0, t % 1152);
    ASSERT_GE(t, last);
    if (t != last) tells.push_back(t - last);
    last = t;
  }
  EXPECT_GT(tells.size(), 20u);
  for (int64_t step : tells) EXPECT_EQ(1152, step);
  EXPECT_NEAR(44100, frames, 2 * 1152);
  EXPECT_EQ(0, mp3.read(b.block(), 64));
  EXPECT_EQ(last, mp3.seek(0, 0)) << "after the end a seek reports the position";
  mp3.enableSeek();

  SPlayer player;
  ASSERT_EQ(0, ap::openFile((kMp3s + "tone-stereo-44k-cut.mp3").c_str()));
  ap::togglePlayPause();
  int blocks = 0;
  // Text printed while the cut file plays is captured and dropped. The limit of 2000 blocks ends
  // the loop if the player does not stop by itself.
  testing::internal::CaptureStdout();
  while (ap::getState() == ap::Play && blocks < 2000) player.next(), ++blocks;
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ap::Stop, ap::getState());
  EXPECT_GT(blocks, 200);
  EXPECT_EQ(2, g_ended.load());
}

// A file of 1000 frames: fifteen full blocks, a short last one with silence after its 40
// frames, then the end: two playback-ended messages and the state Stop.
TEST(AudioPlayer, TheEndOfAFileSilencesTheShortBlockAndStops) {
  CFolder folder;
  SPlayer player;
  const std::string path = folder.write("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1000,
                                        [](int64_t, int) { return 3000 << 16; });
  ASSERT_EQ(0, ap::openFile(path.c_str()));
  ap::setAudioPlayerVolume(127);
  // Cleared first, so a direct change by the player would show in the check after playback.
  m52600::ui::setSongNeedsLoad(false);
  EXPECT_EQ(ap::Play, ap::togglePlayPause());
  std::vector<audio::SStereoBuffer> blocks;
  while (ap::getState() == ap::Play && blocks.size() < 100) blocks.push_back(player.next());
  // After the short sixteenth block the state is still Play; it takes one more call, which yields
  // a block of silence, to reach Stop.
  ASSERT_EQ(17u, blocks.size());
  EXPECT_FALSE(m52600::ui::songNeedsLoad());  // the page's state is the UI's: it was posted
  const int32_t v = int32_t((32766LL * (3000 << 8)) >> 15);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(v, blocks[14].left[i]);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(i < 40 ? v : 0, blocks[15].right[i]) << i;
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0, blocks[16].left[i]);
  EXPECT_EQ(2, g_ended.load());
  EXPECT_EQ(ap::Stop, ap::getState());
  // The position counts frames of the file, not frames delivered, which would be 17 × 64 = 1088.
  EXPECT_EQ(1000, audio::audioPlayerTell());
  // A finished file can be played again: the first toggle starts it and the second, whose result
  // is compared, pauses it.
  EXPECT_EQ(ap::Pause, [] { ap::togglePlayPause(); return ap::togglePlayPause(); }());
}

TEST(AudioPlayer, SeeksByTwoSecondsAndRewindsNoFurtherThanTheStart) {
  CFolder folder;
  SPlayer player;
  ASSERT_EQ(0, ap::openFile(folder.ramp("ramp.wav", 5.0).c_str()));
  ap::setAudioPlayerVolume(127);
  ap::togglePlayPause();
  EXPECT_EQ(0, rampPosition(player.next()));
  player.playUntil(66150);  // 1.5 s
  // Less than the 2 s step has been played, so the position is held at 0.
  ap::rewind();
  EXPECT_EQ(0, audio::audioPlayerTell());
  EXPECT_EQ(0, rampPosition(player.next()));
  player.playUntil(132300);  // 3 s
  // This is 132352, the first multiple of 64 past 132300. The rewind therefore lands on 44152, or
  // 1.001 s, which the tolerance below allows for.
  const int64_t p = audio::audioPlayerTell();
  ap::rewind();
  EXPECT_EQ(p - 88200, audio::audioPlayerTell());
  EXPECT_NEAR(1.0f, ap::getCurrentPositionSec(), 0.002f);
  // The very next block comes from the new place, so blocks prepared before the seek must not be
  // played.
  EXPECT_EQ(p - 88200, rampPosition(player.next()));
  ap::fastForward();
  // The 64 is the block just taken. The target, 132416, lies past the ramp's first restart, so it
  // reads back as 32416.
  EXPECT_EQ(p - 88200 + 64 + 88200, audio::audioPlayerTell());
  EXPECT_EQ((p + 64) % 100000, rampPosition(player.next()));
  EXPECT_EQ(0, ap::stop());
  EXPECT_EQ(ap::Stop, ap::getState());
  EXPECT_EQ(0, audio::audioPlayerTell());
}

TEST(AudioPlayer, ATimeLoopReturnsToItsStartAndAnAbLoopWithoutAStartToFrameZero) {
  CFolder folder;
  SPlayer player;
  ASSERT_EQ(0, ap::openFile(folder.ramp("ramp.wav", 6.0).c_str()));
  ap::setAudioPlayerVolume(127);
  ap::togglePlayPause();
  ap::setTimeLoopLength(9.0f);
  ap::fastForward();
  ap::fastForward();
  EXPECT_EQ(176400, audio::audioPlayerTell());
  // B becomes the current position and A lies one loop length before it; 176400 - 9 × 44100 is
  // negative, so A is held at 0.
  ap::enableTimeLoop();
  EXPECT_EQ(0, audio::audioPlayerLoopA());
  EXPECT_EQ(176400, audio::audioPlayerLoopB());
  EXPECT_TRUE(ap::getTimeLoopEnabled());
  EXPECT_EQ(0, rampPosition(player.next())) << "the block after B is the block at A";
  // 176400 / 64 = 2756.25, and the jump happens between blocks: block 2756 starts at 176384, still
  // before B, and the one after it comes from A. One pass is thus 2757 blocks.
  for (int b = 1; b < 2757; ++b) ASSERT_EQ(b * 64 % 100000, rampPosition(player.next()));
  EXPECT_EQ(0, rampPosition(player.next())) << "and again at each pass";

  // The length stays within 1..9 s; A follows it.
  ap::setTimeLoopLength(20.0f);
  EXPECT_EQ(9.0f, ap::getTimeLoopLength());
  ap::setTimeLoopLength(NAN);
  EXPECT_EQ(9.0f, ap::getTimeLoopLength());
  // 9 - 8.5 = 0.5 is raised to the minimum of 1 s, and A moves at once to 132300.
  ap::advanceTimeLoopLength(-8.5f);
  EXPECT_EQ(1.0f, ap::getTimeLoopLength());
  EXPECT_EQ(176400 - 44100, audio::audioPlayerLoopA());
  ap::disableTimeLoop();
  EXPECT_FALSE(ap::getTimeLoopEnabled());

  // Clears the points the time loop set, so A is unset when the end point is placed.
  ap::disableAbLoop();
  ap::stop();
  ap::togglePlayPause();
  ap::fastForward();
  ap::setAbLoopEndPoint();
  EXPECT_EQ(-1, audio::audioPlayerLoopA());
  EXPECT_EQ(88200, audio::audioPlayerLoopB());
  EXPECT_EQ(0, rampPosition(player.next())) << "an unset A loops from frame 0";
  // An end point before the start point swaps them.
  ap::disableAbLoop();
  player.playUntil(100000);
  ap::setAbLoopStartPoint();
  const int32_t start = audio::audioPlayerLoopA();
  // A is 100032 here and the rewind goes to 11832, so the end point falls before the start.
  ap::rewind();
  ap::setAbLoopEndPoint();
  EXPECT_EQ(start - 88200, audio::audioPlayerLoopA());
  EXPECT_EQ(start, audio::audioPlayerLoopB());
}

TEST(AudioPlayer, VolumeIsASquaredQ15Gain) {
  CFolder folder;
  SPlayer player;
  // Volume 64 gives 32766 × (64 / 127)² = 8321; values outside 0 to 127 are clamped.
  const struct {
    int volume;
    int32_t gain;
  } kCases[] = {{127, 32766}, {64, 8321}, {0, 0}, {200, 32766}, {-3, 0}};
  for (const auto& c : kCases) {
    ap::setAudioPlayerVolume(c.volume);
    EXPECT_EQ(c.gain, audio::audioPlayerGain()) << c.volume;
  }
  // The last case left the gain at 0 and opening a file does not raise it, so the ramp, non-zero
  // from its second frame, must come out silent.
  ASSERT_EQ(0, ap::openFile(folder.ramp("ramp.wav", 1.0).c_str()));
  ap::togglePlayPause();
  for (int b = 0; b < 10; ++b) {
    const audio::SStereoBuffer block = player.next();
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0, block.left[i]);
  }
}

// Opens, deletes, seeks, loops and transport from another thread while blocks are taken.
TEST(AudioPlayer, CallsFromAnotherThreadDuringPlayback) {
  CFolder folder;
  SPlayer player;
  const std::string files[] = {folder.ramp("a.wav", 2.0), kMp3s + "tone-stereo-44k.mp3", kMp3s + "tone-mono-44k.mp3"};
  std::atomic<bool> done{false};
  std::atomic<int> calls{0};
  std::thread caller([&] {
    // Nine steps make a round, and each round opens the next of the three files. The delete step
    // runs only when i is also a multiple of 4, such as 16 and 52, so the player survives the
    // other rounds.
    for (int i = 0; !done.load(); ++i, calls.fetch_add(1)) {
      switch (i % 9) {
        case 0: ap::openFile(files[(i / 9) % 3].c_str()); break;
        case 1: ap::togglePlayPause(); break;
        case 2: ap::fastForward(); break;
        case 3: ap::rewind(); break;
        case 4: ap::enableTimeLoop(); break;
        case 5: ap::setAbLoopEndPoint(); break;
        case 6: ap::disableAbLoop(); break;
        case 7: if (i % 4 == 0) ap::deleteActiveInstance(); break;
        default: ap::stop(); ap::togglePlayPause(); break;
      }
    }
  });
  audio::SStereoBuffer b;
  // Runs at least 2000 periods and goes on until the other thread has made 500 calls, with 20000
  // periods as the limit.
  for (int period = 0; period < 20000 && (period < 2000 || calls.load() < 500); ++period) {
    // Called directly rather than through next(), because silence is a valid result while the
    // other thread stops and deletes the player.
    ap::fillAudioBuffer(b.block(), 64);
    // 8388608 is the magnitude of the lowest 24-bit value, so this holds for every sample within
    // 24 bits.
    for (int i = 0; i < 64; ++i) ASSERT_LE(std::abs(b.left[i]), 8388608);
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  done.store(true);
  caller.join();
  EXPECT_GE(calls.load(), 500);
}

}  // namespace
