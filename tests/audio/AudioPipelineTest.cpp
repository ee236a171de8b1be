// The period pipeline without devices: the block operations, api::audio, and both period
// callbacks (output polarity and volume, saturation, the meter, the diagnosis gain flag).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/AudioApi.h"
#include "audio/AudioThread.h"
#include "support/app/AudioThreadStandIns.h"
#include "audio/StereoBlock.h"

namespace {

using namespace audio;

SStereoBuffer Filled(int32_t left, int32_t right) {
  SStereoBuffer b;
  for (int i = 0; i < kPeriodFrames; ++i) b.left[i] = left, b.right[i] = right;
  return b;
}

TEST(AudioBlocks, InputLevelCaptureAndInterleaving) {
  // The level is a Q7 factor with 128 as unity: 1000000 × 255 >> 7 = 1992187. The scaling does not
  // saturate, so -8388608 at level 255 gives -16711680, which is beyond 24 bits.
  struct {
    uint8_t level;
    int32_t in, out;
  } const kLevels[] = {{0, 1000000, 0}, {128, 1000000, 1000000}, {255, 1000000, 1992187},
                       {128, -8388608, -8388608}, {255, -8388608, -16711680}};
  for (const auto& c : kLevels) {
    SStereoBuffer in = Filled(c.in, c.in), out;
    scaleInputLevel(in.block(), out.block(), c.level);
    EXPECT_EQ(c.out, out.left[0]) << int(c.level) << " " << c.in;
    EXPECT_EQ(c.out, out.right[63]);
  }
  // Capture: the low 24 bits, sign-extended; frames past the count are silent.
  int32_t words[2 * kPeriodFrames];
  // The left word carries 0x7F in its top byte, which has to be dropped: the remaining 0x800000
  // then reads as -8388608. Bit 23 of the right word is clear, so it stays positive.
  for (int i = 0; i < kPeriodFrames; ++i) words[2 * i] = 0x7F800000, words[2 * i + 1] = 0x00123456;
  // The block starts out filled with 99, so a frame the call leaves untouched would show. A count
  // of -5 has to act like 0 and silence the whole period.
  for (int frames : {-5, 0, 10, 64}) {
    SStereoBuffer in = Filled(99, 99);
    deinterleaveCapture(words, in.block(), frames);
    for (int i = 0; i < kPeriodFrames; ++i) {
      ASSERT_EQ(i < frames ? -8388608 : 0, in.left[i]) << frames;
      ASSERT_EQ(i < frames ? 0x123456 : 0, in.right[i]);
    }
  }
  // Interleaving saturates at both ends instead of keeping the low 24 bits.
  const struct {
    int32_t in, out;
  } kSaturation[] = {{8388607, 8388607}, {8388608, 8388607}, {20000000, 8388607}, {INT32_MAX, 8388607},
                     {-8388608, -8388608}, {-8388609, -8388608}, {INT32_MIN, -8388608}, {-5, -5}};
  for (const auto& c : kSaturation) {
    SStereoBuffer b = Filled(c.in, -c.in / 2);
    int32_t out[2 * kPeriodFrames];
    interleaveBlock(b.block(), out);
    EXPECT_EQ(c.out, out[0]) << c.in;
    // Word 126 is the left word of the last frame, 2 × 63.
    EXPECT_EQ(c.out, out[126]);
  }
}

TEST(AudioApi, MasterVolumeMeterAndThru) {
  resetAudioApi();
  EXPECT_EQ(32767, masterGain()) << "before the first call";
  // The Q15 gain follows the square of the volume: 0.5 gives a quarter of 32766, rounded to 8192.
  // Volumes outside 0 to 1 are clamped for the gain.
  const struct {
    float x;
    int32_t gain;
  } kVolumes[] = {{1.0f, 32766}, {0.5f, 8192}, {1.5f, 32766}, {100.0f, 32766}, {-0.25f, 0}, {0.0f, 0}};
  for (const auto& c : kVolumes) {
    api::audio::setMasterVolume(c.x);
    EXPECT_EQ(c.gain, masterGain()) << c.x;
    // The getter returns the volume as it was set: 100.0 and -0.25 read back unclamped, although
    // their gains are 32766 and 0.
    EXPECT_EQ(c.x, api::audio::getMasterVolume());
  }
  api::audio::setMasterVolume(0.5f);
  api::audio::setMasterVolume(std::nanf(""));
  EXPECT_EQ(8192, masterGain()) << "NaN is ignored";
  EXPECT_EQ(0.5f, api::audio::getMasterVolume());

  // The meter keeps magnitudes, so -300 on the left reads as 300.
  SStereoBuffer b = Filled(-300, 200);
  updateLevelMeter(b.block());
  EXPECT_EQ(300, api::audio::getMaxAmplitude(0));
  EXPECT_EQ(200, api::audio::getMaxAmplitude(1));
  // Channels 2 and 3 are accepted but a stereo block does not feed them, so they read 0; a number
  // outside 0 to 3 gives -1.
  for (int channel : {2, 3}) EXPECT_EQ(0, api::audio::getMaxAmplitude(channel));
  for (int channel : {4, -1, 1000}) EXPECT_EQ(-1, api::audio::getMaxAmplitude(channel));
  // A block without buffers leaves the earlier peaks standing.
  updateLevelMeter({nullptr, nullptr});
  EXPECT_EQ(300, api::audio::getMaxAmplitude(0));
  api::audio::resetLevelMeter();
  EXPECT_EQ(0, api::audio::getMaxAmplitude(0));
  EXPECT_TRUE(api::audio::isInputLevelOk());
  EXPECT_TRUE(api::audio::isAudioInThruEnabled());
  api::audio::setAudioInThru(false);
  EXPECT_FALSE(api::audio::isAudioInThruEnabled());
  // The volume and the thru switch outlive a test, so they are put back before the next one.
  resetAudioApi();
}

// The render hook's block: a constant test signal on top of the (silent) engine.
int32_t g_testLevel = 0;
// Adds to the block instead of overwriting it, with half the level on the right, so the two
// channels have different sums.
void TestSignal(StereoBlock out) {
  for (int i = 0; i < kPeriodFrames; ++i) out.left[i] += g_testLevel, out.right[i] += g_testLevel / 2;
}
// Writes zeros to the engine's buses, which leaves the test signal and the input as the only parts
// of the expected sum.
class CSilence final : public IEngineBlockSource {
 public:
  void renderBuses(float* const* buses, int frames) override {
    for (int b = 0; b < kEngineBusCount; ++b)
      for (int i = 0; i < frames; ++i) buses[b][i] = 0.0f;
  }
};
uint8_t g_level = 128;
uint8_t Level() { return g_level; }
bool g_gainOn = false;
bool GainOn() { return g_gainOn; }

// Fills a whole period of interleaved words, left first, then sets how many frames count as read.
void Capture(CAudioThread& thread, int32_t left, int32_t right, int frames) {
  for (int i = 0; i < kPeriodFrames; ++i)
    thread.captureWords()[2 * i] = left, thread.captureWords()[2 * i + 1] = right;
  thread.setFramesRead(frames);
}

TEST(AudioPeriod, FirstOutputIsTheNegatedScaledSumAndSecondTheScaledSum) {
  resetAudioApi();
  CSilence silence;
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.source = &silence;
  options.testSignal = TestSignal;
  options.audioInLevel = Level;
  CAudioThread thread(options);
  thread.buildPipeline();
  // First case: 1000 + 500 = 1500 and 32766 × 1500 >> 15 = 1499, so the outputs hold -1499 and
  // 1499. In the last case the sum is 24711678, beyond 24 bits, but half volume brings it down to
  // 6177919; clipping the sum before the volume would break this.
  const struct {
    float volume;
    uint8_t level;
    int32_t test, input;
  } kCases[] = {{1.0f, 128, 1000, 500}, {0.5f, 128, 1000, 500}, {1.0f, 0, 1000, 500},
                {1.0f, 255, 0, 4000}, {0.5f, 255, 8000000, 8388607}};
  for (const auto& c : kCases) {
    api::audio::setMasterVolume(c.volume);
    g_level = c.level;
    g_testLevel = c.test;
    Capture(thread, c.input, c.input, 64);
    thread.runPeriodCallback();
    const int64_t sum = c.test + ((int64_t(c.level) * c.input) >> 7);
    const int32_t scaled = int32_t((int64_t(masterGain()) * sum) >> 15);
    const auto saturate = [](int64_t v) { return int32_t(std::max<int64_t>(-8388608, std::min<int64_t>(8388607, v))); };
    for (int i = 0; i < kPeriodFrames; ++i) {
      // Only left words are compared: the right channel carries half the test signal, so its sum
      // is another one.
      ASSERT_EQ(saturate(-int64_t(scaled)), thread.writeWords(0)[2 * i]) << c.volume << " " << int(c.level);
      ASSERT_EQ(saturate(scaled), thread.writeWords(1)[2 * i]);
    }
  }
  // Saturation at both ends: a sum beyond 24 bits clips instead of flipping sign.
  api::audio::setMasterVolume(1.0f);
  g_level = 255;
  g_testLevel = 8388607;
  // The left sum, 8388607 + 16711678, is above the 24-bit range, and the right one, 4194303 -
  // 16711680 = -12517377, is below it.
  Capture(thread, 8388607, -8388608, 64);
  thread.runPeriodCallback();
  EXPECT_EQ(-8388608, thread.writeWords(0)[0]);
  EXPECT_EQ(8388607, thread.writeWords(1)[0]);
  EXPECT_EQ(8388607, thread.writeWords(0)[1]) << "right: the negated large negative sum";
  EXPECT_EQ(-8388608, thread.writeWords(1)[1]);
  EXPECT_EQ(0, api::audio::getMaxAmplitude(0)) << "the normal callback leaves the meter alone";
  resetAudioApi();
  g_level = 128;
  g_testLevel = 0;
}

TEST(AudioPeriod, DiagnosisPassesTheInputWithTheMeterAndTheGainFlag) {
  resetAudioApi();
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.specialBootMode = true;
  options.diagnosisOutputGainOn = GainOn;
  CAudioThread thread(options);
  thread.buildPipeline();
  EXPECT_EQ(nullptr, thread.engine()) << "no engine in the special boot modes";
  // Half volume makes the gain flag visible: with it set, 40000 × 8192 >> 15 = 10000; without it
  // the volume is not applied.
  api::audio::setMasterVolume(0.5f);
  for (bool gain : {false, true}) {
    g_gainOn = gain;
    Capture(thread, 40000, -20000, 64);
    thread.runPeriodCallback();
    EXPECT_EQ(gain ? 10000 : 40000, thread.writeWords(0)[0]) << "no negation, no level";
    EXPECT_EQ(gain ? 10000 : 40000, thread.writeWords(1)[0]);
    EXPECT_EQ(gain ? -5000 : -20000, thread.writeWords(1)[1]);
  }
  EXPECT_EQ(40000, api::audio::getMaxAmplitude(0));
  EXPECT_EQ(20000, api::audio::getMaxAmplitude(1));
  api::audio::setAudioInThru(false);
  thread.runPeriodCallback();
  EXPECT_EQ(0, thread.writeWords(0)[0]) << "thru off";
  resetAudioApi();
  g_gainOn = false;
}

}  // namespace
