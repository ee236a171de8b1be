// The audio thread end to end through ALSA and the host board's sound card: start-up with the
// fixture sounds, pacing, both outputs, the capture path, device faults and stopping.
#include <gtest/gtest.h>
#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "audio/AudioApi.h"
#include "audio/AudioDiagnostics.h"
#include "audio/AudioSinkKit.h"
#include "audio/AudioThread.h"
#include "support/app/AudioThreadStandIns.h"
#include "audio/FlushDenormals.h"
#include "support/AllocCounter.h"
#include "tonegen/ToneGenerator.h"

namespace {

using namespace audio;
using sinkkit::CRunning;
using sinkkit::CSinkBoard;
using sinkkit::Count;
using sinkkit::Drained;
using sinkkit::Pitch;

// A 441 Hz test tone of a quarter of full scale on both channels.
std::atomic<uint32_t> g_toneFrames{0};
// Adds to the block instead of overwriting it, so whatever is already there stays. The amplitude
// 2097152 is 2^21, a quarter of 2^23. At 44100 frames per second one cycle of 441 Hz is exactly
// 100 frames, and the frame counter carries over from call to call so that the sine has no jump
// between periods. The counter is not reset between tests, so a test may start at any phase.
void Tone(StereoBlock out) {
  uint32_t n = g_toneFrames.load(std::memory_order_relaxed);
  for (int i = 0; i < kPeriodFrames; ++i, ++n) {
    const int32_t v = int32_t(2097152.0 * std::sin(2 * M_PI * 441.0 * n / 44100.0));
    out.left[i] += v;
    out.right[i] += v;
  }
  g_toneFrames.store(n, std::memory_order_relaxed);
}

SAudioThreadOptions Options(const CSinkBoard& board) {
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.boardRoot = board.root();
  return options;
}

// Measures the pace first and checks the recorded words only after the thread has stopped, when
// the count of periods no longer moves.
TEST(AudioThread, PlaysBothDevicesPacedAtTheDeviceRateAndStopsWithinAPeriod) {
  CSinkBoard board;
  SAudioThreadOptions options = Options(board);
  options.testSignal = Tone;
  sinkkit::CPeriodStamps stamps(options);
  CAudioThread thread(options);
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  ASSERT_NE(nullptr, thread.engine());
  EXPECT_TRUE(tonegen::g_pToneGenerator.load()->isLoaded()) << "the fixture sounds";
  EXPECT_TRUE(thread.hasPlayback(0) && thread.hasPlayback(1) && thread.hasCapture());
  running.waitPeriods(10);
  // 1034 periods of 64 frames are 66176 frames, which last 1.5 s at 44100. The tolerance of 441
  // below is one per cent.
  const double rate = stamps.rate(1034);  // 1.5 s
  std::printf("periods at %.1f frames per second\n", rate);
  EXPECT_NEAR(44100.0, rate, 441.0);

  thread.stopAudioThread();
  // Read while the thread may still be inside a period, so the final count can be one higher but
  // no more.
  const uint32_t atStop = thread.periods();
  running.stop();
  EXPECT_TRUE(thread.isAudioThreadStopped());
  EXPECT_LE(thread.periods(), atStop + 1) << "the period under way is the last";

  const std::vector<int32_t> out0 = board.played(0), out1 = board.played(1);
  ASSERT_EQ(out0.size(), out1.size());
  // A period is 64 stereo frames, hence 128 words for each device.
  EXPECT_EQ(out0.size(), size_t(thread.periods()) * 128) << "every period written whole";
  // The first device gets the negated words of the second. The fatal assertion ends the test at
  // the first wrong word instead of reporting thousands.
  for (size_t i = 0; i < out0.size(); ++i) ASSERT_EQ(-out1[i], out0[i]) << "word " << i;
  // Leaves out the first 4410 frames, a tenth of a second, so that the start-up does not disturb
  // the measured pitch.
  EXPECT_NEAR(441.0, Pitch(out1, 4410, 44100), 1.0);
  EXPECT_EQ(0, audioCounters().writeErrors[0].load());
  const std::string printed = Drained();
  EXPECT_EQ(0, Count(printed, "write failed")) << printed;
}

TEST(AudioThread, ANoteOnInTheRingSoundsAtItsPitchOnBothDevices) {
  CSinkBoard board;
  CAudioThread thread(Options(board));
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  tonegen::CToneGenerator* tg = tonegen::g_pToneGenerator.load();
  ASSERT_NE(nullptr, tg);
  running.waitPeriods(20);
  tg->putMidiMessage(0x90, 0, 69, 100, 0);  // A4 on the first part's sine program
  // waitPeriods takes a total count, not a number of further periods, so the current count is
  // added. 700 periods are 44800 frames, a little over a second.
  running.waitPeriods(thread.periods() + 700);
  running.stop();
  const std::vector<int32_t> out0 = board.played(0), out1 = board.played(1);
  // Looks for any sound first: on a silent output the pitch checks below would fail without
  // telling why.
  int32_t peak = 0;
  for (int32_t w : out1) peak = std::max(peak, std::abs(w));
  ASSERT_GT(peak, 0) << "the note reached neither device";
  const size_t last = out1.size() / 2;
  // Measures only the last half second, well after the note's start. The tolerance of 4 Hz is
  // about 16 cents at 440 Hz, far less than a semitone.
  EXPECT_NEAR(440.0, Pitch(out1, last - 22050, 22050), 4.0);
  EXPECT_NEAR(440.0, Pitch(out0, last - 22050, 22050), 4.0);
  for (size_t i = 0; i < out0.size(); ++i) ASSERT_EQ(-out1[i], out0[i]);
}

// Voices that sound at once: a constant on the dry pair while a key is held.
class CStepVoices final : public tonegen::ITgVoices {
 public:
  // Any note sets the one flag and any note-off clears it, whatever the key. There is no envelope,
  // so the level steps at once.
  void reset() override { held = 0; }
  void noteOn(int, int, int) override { held = 1; }
  void noteOff(int, int) override { held = 0; }
  void damper(int, int) override {}
  void sostenuto(int, int) override {}
  void releaseKeys(int) override {}
  void endVoices(int) override { held = 0; }
  // Overwrites only the frames from first up to first + count. Buses 0 to 3 are always zeroed and
  // those from 4 up carry the level, so sound on the outputs can come only from the dry pair.
  void render(float* const* buses, int first, int count) override {
    for (int b = 0; b < tonegen::kTgBusCount; ++b)
      std::fill(buses[b] + first, buses[b] + first + count, b >= 4 && held ? 0.5f : 0.0f);
  }
  // Atomic, so that note calls and rendering may come from different threads without a data race.
  std::atomic<int> held{0};
};

TEST(AudioThread, ANoteOnInTheRingReachesBothDevicesThroughTheEngine) {
  CSinkBoard board;
  CStepVoices voices;
  SAudioThreadOptions options = Options(board);
  options.engine.voices = &voices;
  CAudioThread thread(options);
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  running.waitPeriods(20);
  // Taken before the note is sent: the periods counted here were finished without it, and the
  // check for silence relies on that.
  const uint32_t before = thread.periods();
  tonegen::g_pToneGenerator.load()->putMidiMessage(0x90, 0, 60, 100, 0);
  running.waitPeriods(before + 200);
  running.stop();
  const std::vector<int32_t> out0 = board.played(0), out1 = board.played(1);
  ASSERT_EQ(out0.size(), out1.size());
  // The left word of the last frame before the note. With 20 periods done it is word 2558, which
  // belongs to frame 1279.
  EXPECT_EQ(0, out1[2 * 64 * before - 2]) << "silent before the note";
  // The words are interleaved, so the last but one is the final left word and the last is the
  // final right word. 200 periods after the note both must have settled to the same level.
  const int32_t held = out1[out1.size() - 2];
  // Half of full scale is 4194304, so the bound leaves a little under five per cent for losses on
  // the way.
  EXPECT_GT(held, 4000000) << "about half of full scale through the effects processor's dry path";
  EXPECT_EQ(held, out1[out1.size() - 1]);
  for (size_t i = 0; i < out0.size(); ++i) ASSERT_EQ(-out1[i], out0[i]);
}

// The level is applied as a multiplication followed by a shift of 7 bits, so 128 would be unity
// and 255 almost doubles the input.
uint8_t Level255() { return 255; }

TEST(AudioThread, CapturedInputReachesTheOutputsScaledOnePeriodLate) {
  CSinkBoard board("  unpaced true");
  // 40 periods of input while only 20 are compared, so the end of the recording stays out of the
  // checked range.
  std::vector<int32_t> input(2 * 64 * 40);
  for (size_t i = 0; i < input.size(); i += 2) input[i] = 100000, input[i + 1] = -0x10000 | 0x7F000000;
  board.writeCapture(input);
  SAudioThreadOptions options = Options(board);
  options.audioInLevel = Level255;
  CAudioThread thread(options);
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  running.waitPeriods(20);
  running.stop();
  const std::vector<int32_t> out1 = board.played(1);
  ASSERT_GE(out1.size(), size_t(128 * 20));
  // The input is constant, so only these silent frames show the delay of one period.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0, out1[2 * i]) << "the first period sees no input";
  for (int i = 64; i < 64 * 20; ++i) {
    // Scaled by the level byte, then by the initial master gain 32767.
    ASSERT_EQ((32767LL * ((255 * 100000) >> 7)) >> 15, out1[2 * i]) << "frame " << i;
    // Traced through: 255 * -65536 is -16711680, shifted by 7 gives -130560, and the master gain
    // makes it -130557, because the shift rounds negative values down. On the left 100000 becomes
    // 199218 and then 199211.
    ASSERT_EQ((32767LL * ((255 * -65536) >> 7)) >> 15, out1[2 * i + 1]) << "sign-extended low 24 bits";
  }
}

TEST(AudioThread, AFailedWriteIsRecoveredWithinItsPeriodWithOneDiagnostic) {
  CSinkBoard board("  unpaced true\n  epipe_at 10\n  knob_card \"0\"");
  CAudioThread thread(Options(board));
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  running.waitPeriods(40);
  running.stop();
  EXPECT_EQ(1u, audioCounters().writeErrors[0].load());
  // The full word count shows that the period whose write failed was written again and not
  // dropped.
  EXPECT_EQ(board.played(0).size(), size_t(thread.periods()) * 128) << "nothing lost";
  const std::string printed = Drained();
  EXPECT_EQ(1, Count(printed, "[Audio] plughw:0,0 playback: write failed (Broken pipe), recovered")) << printed;
  // Counting the bare prefix as well proves that no other audio message was printed beside the
  // expected one.
  EXPECT_EQ(1, Count(printed, "[Audio]")) << printed;
}

TEST(AudioThread, AVanishedFirstDeviceIsClosedAndTheClockPacesTheEngine) {
  CSinkBoard board("  vanish_at 20\n  knob_card \"0\"");
  SAudioThreadOptions options = Options(board);
  sinkkit::CPeriodStamps stamps(options);
  CAudioThread thread(options);
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  // Well past period 20, where the device vanishes, so the change to the clock has already
  // happened when the flags are read.
  running.waitPeriods(60);
  EXPECT_FALSE(thread.hasPlayback(0));
  EXPECT_TRUE(thread.pacedOnClock());
  const uint32_t p0 = thread.periods();
  // 689 periods of 64 frames are 44096 frames, as close to one second as whole periods come.
  const double rate = stamps.rate(689);  // 1 s
  running.stop();
  EXPECT_NEAR(44100.0, rate, 441.0);
  // Allows the second device to be two periods, 256 words, short of the count taken before the
  // rate was measured.
  EXPECT_GT(board.played(1).size(), size_t(p0) * 128 - 256) << "the second device plays on";
  const std::string printed = Drained();
  EXPECT_EQ(1, Count(printed, "[Audio] plughw:0,0 playback: device gone")) << printed;
  EXPECT_EQ(1, Count(printed, "paced on the monotonic clock")) << printed;
}

TEST(AudioThread, AMissingDeviceLeavesTheOthersRunningWithOneDiagnostic) {
  CSinkBoard board("  cards \"0\"");
  CAudioThread thread(Options(board));
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  running.waitPeriods(30);
  running.stop();
  EXPECT_TRUE(thread.hasPlayback(0));
  EXPECT_FALSE(thread.hasPlayback(1));
  EXPECT_GE(board.played(0).size(), size_t(30 * 128));
  const std::string printed = Drained();
  EXPECT_EQ(1, Count(printed, "[Audio] plughw:1,0 playback: cannot open")) << printed;
  EXPECT_EQ(1, Count(printed, "[Audio]")) << printed;
}

TEST(AudioThread, WithoutAnyDeviceTheClockPacesThePeriods) {
  CSinkBoard board("  cards \"\"");
  SAudioThreadOptions options = Options(board);
  sinkkit::CPeriodStamps stamps(options);
  CAudioThread thread(options);
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  // With no device at all the clock must already be chosen at start-up, not only after a failed
  // write.
  EXPECT_TRUE(thread.pacedOnClock());
  running.waitPeriods(10);
  const double rate = stamps.rate(689);  // 1 s
  running.stop();
  EXPECT_NEAR(44100.0, rate, 441.0);
  EXPECT_EQ(1, Count(Drained(), "paced on the monotonic clock"));
}

// Returns the error number as its result and does not touch errno. The diagnostic checked below
// carries the text for EPERM.
int Refused(int, int) { return EPERM; }

TEST(AudioThread, RefusedRealTimeSchedulingRunsAtNormalPolicyWithOneDiagnosticAndFlushesDenormals) {
  CSinkBoard board;
  // -1 means that the hook never ran, 0 that it ran without flushing and 1 that denormals are
  // flushed. It is declared before the thread and so outlives it.
  std::atomic<int> flushed{-1};
  SAudioThreadOptions options = Options(board);
  options.setScheduling = Refused;
  options.afterPeriodContext = &flushed;
  // The floating-point mode belongs to each thread, so it has to be read here, on the audio
  // thread. Asking from the test's own thread would say nothing about it.
  options.afterPeriod = [](void* context) {
    static_cast<std::atomic<int>*>(context)->store(denormalsFlushedOnThisThread() ? 1 : 0);
  };
  CAudioThread thread(options);
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  running.waitPeriods(20);
  running.stop();
  EXPECT_GE(thread.periods(), 20u);
  EXPECT_EQ(1, flushed.load()) << "FTZ/DAZ on the audio thread";
  const std::string printed = Drained();
  EXPECT_EQ(1, Count(printed, "[Audio] real-time scheduling refused (Operation not permitted)")) << printed;
  EXPECT_EQ(1, Count(printed, "[Audio]")) << printed;
}

TEST(AudioThread, AStopBeforeReadySkipsTheLoop) {
  CSinkBoard board;
  CAudioThread thread(Options(board));
  thread.stopAudioThread();
  // Runs the thread's main function on the test's own thread, with the stop already requested. It
  // must still report ready, so that a caller waiting for that is released, and then return
  // without a period.
  thread.audioThreadMain();
  EXPECT_TRUE(thread.isAudioThreadReady());
  EXPECT_TRUE(thread.isAudioThreadStopped());
  EXPECT_EQ(0u, thread.periods());
  EXPECT_TRUE(board.played(0).empty());
}

struct SHeap {
  std::atomic<size_t> at100{0}, at400{0};
};
// Samples the allocation count at exactly two period numbers. The first 100 periods are left as
// warm-up, and the 300 after them must not allocate.
void CountHeap(void* context) {
  SHeap& heap = *static_cast<SHeap*>(context);
  const uint32_t period = audioCounters().periods.load();
  if (period == 100) heap.at100 = test::HeapAllocations();
  if (period == 400) heap.at400 = test::HeapAllocations();
}

TEST(AudioThread, PeriodsAllocateNothingAfterStart) {
  CSinkBoard board;
  SHeap heap;
  SAudioThreadOptions options = Options(board);
  options.testSignal = Tone;
  options.afterPeriod = CountHeap;
  options.afterPeriodContext = &heap;
  // The hook compares the global period counter for equality, so the counter has to start below
  // 100 or the samples would be missed.
  resetAudioCounters();
  CAudioThread thread(options);
  CRunning running(thread);
  ASSERT_TRUE(running.waitReady());
  // One period more than the last sample needs, so that the hook has run for period 400 before the
  // stop.
  running.waitPeriods(401);
  running.stop();
  // Without this check two samples that were never taken would compare equal as 0 and 0.
  ASSERT_NE(0u, heap.at100.load());
  EXPECT_EQ(heap.at100.load(), heap.at400.load());
}

}  // namespace
