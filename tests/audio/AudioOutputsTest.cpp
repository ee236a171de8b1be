// The program's period pipeline on the host board's sound card: a file from the USB folder
// through api::audioPlayer, the metronome click, and the energizer on the second output.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioApi.h"
#include "audio/AudioSinkKit.h"
#include "audio/AudioThread.h"
#include "support/app/AudioThreadStandIns.h"
#include "audio/Energizer.h"
#include "audio/MetronomeApi.h"
#include "audio/player/AudioPlayer.h"
#include "support/AllocCounter.h"

namespace {

using sinkkit::CRunning;
using sinkkit::CSinkBoard;

// Half a second at 44100 Hz is about 344 periods of 64 frames, so the file is still playing at the
// 220th period, where CountWhilePlaying takes its second count.
constexpr int kFileFrames = 22050;

// A half-second 1 kHz cosine (so its first frame is not 0) of a quarter of full scale.
int16_t fileSample(int frame) { return int16_t(std::lround(8192 * std::cos(2 * M_PI * 1000.0 * frame / 44100.0))); }

std::string writeUsbWav(const CSinkBoard& board) {
  std::string dir = board.root() + "/home/root/usb";
  mkdir(dir.c_str(), 0755);
  dir += "/TM-62";
  mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/tone.wav";
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) std::abort();
  std::vector<int16_t> data;
  // Both channels get the same sample, so one expected value serves for left and right. The write
  // below counts frames, not single samples.
  for (int i = 0; i < kFileFrames; ++i) data.push_back(fileSample(i)), data.push_back(fileSample(i));
  sf_writef_short(f, data.data(), kFileFrames);
  sf_close(f);
  return path;
}

audio::SAudioThreadOptions programOptions(const CSinkBoard& board) {
  audio::SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.boardRoot = board.root();
  options.fillPlayer = &audio::fillPlayerBlock;
  options.energizer = &audio::energizerPeriod;
  return options;
}

double rms(const std::vector<int32_t>& words, size_t firstFrame, size_t frames) {
  double sum = 0;
  // Only the left word of each interleaved pair is summed. The conversion to double comes before
  // the product, since the square of a 32-bit word would overflow an int32_t.
  for (size_t i = firstFrame; i < firstFrame + frames; ++i) sum += double(words[2 * i]) * words[2 * i];
  return std::sqrt(sum / double(frames));
}

// While a file plays: the heap counted 20 and 220 periods after its first period.
struct SPlayingHeap {
  std::atomic<uint32_t> playing{0};
  std::atomic<size_t> before{0}, after{0};
};
void CountWhilePlaying(void* context) {
  SPlayingHeap& h = *static_cast<SPlayingHeap*>(context);
  // Periods before the start and after the end of the file are not counted, so the 20th and the
  // 220th both fall within playback and the work of starting it stays out of the comparison.
  if (api::audioPlayer::getState() != api::audioPlayer::Play) return;
  const uint32_t n = ++h.playing;
  if (n == 20) h.before = test::HeapAllocations();
  if (n == 220) h.after = test::HeapAllocations();
}

TEST(AudioOutputs, AFileFromTheUsbFolderReachesBothOutputs) {
  CSinkBoard board;
  audio::resetAudioApi();
  audio::resetEnergizerSettings();
  audio::resetAudioPlayer();
  const std::string path = writeUsbWav(board);
  api::audio::setMasterVolume(0.5f);  // Q15 8192
  api::audioPlayer::setAudioPlayerVolume(64);  // Q15 8321
  SPlayingHeap heap;
  audio::SAudioThreadOptions options = programOptions(board);
  options.afterPeriod = CountWhilePlaying;
  options.afterPeriodContext = &heap;
  audio::CAudioThread thread(options);
  {
    CRunning running(thread);
    ASSERT_TRUE(running.waitReady());
    ASSERT_EQ(0, api::audioPlayer::openFile(path.c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the feeder decodes ahead
    api::audioPlayer::togglePlayPause();
    for (int i = 0; i < 3000 && api::audioPlayer::getState() == api::audioPlayer::Play; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(api::audioPlayer::Stop, api::audioPlayer::getState());
    // Further periods run after the stop so that the recording holds a silent tail for the check
    // below.
    running.waitPeriods(thread.periods() + 20);
  }
  const std::vector<int32_t> first = board.played(0), second = board.played(1);
  ASSERT_EQ(first.size(), second.size());
  // The delay before the first sample is not fixed, so the file is located by its first word that
  // is not 0. This works because the cosine begins at its peak of 8192.
  size_t start = 0;
  while (start < first.size() / 2 && first[2 * start] == 0) ++start;
  ASSERT_GT(first.size() / 2, start + kFileFrames);
  EXPECT_EQ(0u, audio::audioPlayerUnderruns());
  for (int i = 0; i < kFileFrames; ++i) {
    // The peak sample 8192 times 256 is 2097152; the player's gain 8321/32768 makes it 532544 and
    // the master gain 8192/32768 makes it 133136, which leaves negated. The products need 64 bits,
    // and the sign changes after the shift because shifting a negative value rounds down.
    const int64_t player = (8321LL * (int32_t(fileSample(i)) * 256)) >> 15;
    const int32_t out = int32_t(-((8192 * player) >> 15));
    ASSERT_EQ(out, first[2 * (start + size_t(i))]) << i;
    ASSERT_EQ(out, first[2 * (start + size_t(i)) + 1]) << i;
  }
  for (size_t i = start + kFileFrames; i < first.size() / 2; ++i) ASSERT_EQ(0, first[2 * i]) << "silent after the end";
  // The second output through the energizer (mix 0): the tone's level kept, not negated.
  EXPECT_NEAR(1.0, rms(second, start + 4410, 8820) / rms(first, start + 4410, 8820), 0.002);
  double correlation = 0;
  for (size_t i = start + 4410; i < start + 13230; ++i) correlation += double(first[2 * i]) * second[2 * i];
  EXPECT_LT(correlation, 0.0);
  bool differs = false;
  for (size_t i = start; i < start + 64; ++i) differs = differs || second[2 * i] != -first[2 * i];
  EXPECT_TRUE(differs) << "the energizer shapes the second output";
  // A count that is not 0 shows that the 20th period was reached; the equality that follows then
  // shows the same for the 220th, as both start at 0.
  EXPECT_NE(0u, heap.before.load());
  EXPECT_EQ(heap.before.load(), heap.after.load()) << "nothing allocated while the file plays";
  // The master volume of 0.5 is shared state, so it is reset for the tests that follow.
  audio::resetAudioApi();
}

struct SClickPeriods {
  std::atomic<uint32_t> periods{0};
  std::atomic<size_t> heapBefore{0}, heapAfter{0};
};
// On the audio thread: a click at period 200, the heap counted at 150 and 450.
void ClickAndCount(void* context) {
  SClickPeriods& c = *static_cast<SClickPeriods*>(context);
  // The two counts lie on either side of the trigger at period 200, so they cover both the start
  // of the click and its sound.
  const uint32_t period = ++c.periods;
  if (period == 150) c.heapBefore = test::HeapAllocations();
  if (period == 200) api::metronome::lowTrigger();
  if (period == 450) c.heapAfter = test::HeapAllocations();
}

TEST(AudioOutputs, AClickShowsInBothOutputsWithoutAllocating) {
  CSinkBoard board;
  audio::resetAudioApi();
  audio::resetEnergizerSettings();
  SClickPeriods periods;
  audio::SAudioThreadOptions options = programOptions(board);
  options.afterPeriod = ClickAndCount;
  options.afterPeriodContext = &periods;
  audio::CAudioThread thread(options);
  {
    CRunning running(thread);
    ASSERT_TRUE(running.waitReady());
    // The wait goes beyond period 450 so that the second heap count has been taken before the
    // thread ends.
    running.waitPeriods(460);
  }
  const std::vector<int32_t> first = board.played(0), second = board.played(1);
  ASSERT_GE(first.size(), 2u * 64 * 450);
  int32_t before = 0, after0 = 0, after1 = 0;
  // The silent stretch stops ten periods short of the trigger, which leaves a margin between the
  // periods counted here and the frames recorded by the board.
  for (size_t i = 0; i < 64 * 190; ++i) before = std::max(before, std::abs(first[2 * i]));
  for (size_t i = 64 * 200; i < 64 * 440; ++i) {
    after0 = std::max(after0, std::abs(first[2 * i]));
    after1 = std::max(after1, std::abs(second[2 * i]));
  }
  EXPECT_EQ(0, before);
  EXPECT_GT(after0, 100000);
  EXPECT_GT(after1, 100000);
  EXPECT_NE(0u, periods.heapBefore.load());
  EXPECT_EQ(periods.heapBefore.load(), periods.heapAfter.load());
}

}  // namespace
