// The test signal measured: pitch by zero crossings, level, spectrum, the sweep's range, the
// byte-lane pattern, the parameter limits and the bounds of a full-scale mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "support/AllocCounter.h"
#include "ui/diag/TestSignalGenerator.h"

namespace {

using Gen = TestSignalGenerator;

struct SRendered {
  std::vector<int32_t> left, right;
};

// Renders whole blocks over a held value (0: silence) and returns both channels.
SRendered Render(Gen& generator, int frames, int32_t held = 0) {
  SRendered out;
  audio::SStereoBuffer buffer;
  // Frames come in whole periods, so a count that is no multiple of kPeriodFrames is rounded up.
  // The buffer is refilled each time because render mixes tones into what it finds there.
  for (int done = 0; done < frames; done += audio::kPeriodFrames) {
    std::fill(std::begin(buffer.left), std::end(buffer.left), held);
    std::fill(std::begin(buffer.right), std::end(buffer.right), held);
    generator.render(buffer.block());
    out.left.insert(out.left.end(), buffer.left, buffer.left + audio::kPeriodFrames);
    out.right.insert(out.right.end(), buffer.right, buffer.right + audio::kPeriodFrames);
  }
  return out;
}

// Counts rising zero crossings between the first and the last one: n crossings enclose n - 1
// cycles, so 101 crossings over 4410 frames give 100 * 44100 / 4410 = 1000 Hz. A count of 0 means
// up to the end; fewer than two crossings, as in silence, give 0.
double Pitch(const std::vector<int32_t>& x, size_t first = 0, size_t count = 0) {
  if (count == 0) count = x.size() - first;
  int crossings = 0;
  size_t a = 0, b = 0;
  for (size_t i = first + 1; i < first + count; ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      if (crossings++ == 0) a = i;
      b = i;
    }
  return crossings < 2 ? 0.0 : (crossings - 1) * 44100.0 / double(b - a);
}

int32_t Peak(const std::vector<int32_t>& x) {
  int32_t peak = 0;
  for (int32_t v : x) peak = std::max(peak, v < 0 ? -v : v);
  return peak;
}

// Magnitude of the DFT bin nearest the frequency over a whole number of cycles.
double Bin(const std::vector<int32_t>& x, double hz) {
  // A sine of amplitude A over N samples sums to a magnitude of A * N / 2, so the factor 2 / N in
  // the result gives back its peak level.
  std::complex<double> sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += double(x[i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / 44100.0);
  return std::abs(sum) * 2.0 / double(x.size());
}

// Two limits apply: each parameter's own range, and the two frequencies against each other. A low
// of 400 with the high at 3000 stops at its range's 300; a low of 250 is inside that range but,
// with the high at 200, ends at 200.
TEST(TestSignalGenerator, ParametersClampToTheirRangesAndTheOtherFrequency) {
  struct Case {
    const char* what;
    float high;  // set first
    int index;
    float value, expected;
  } const cases[] = {
      {"low below its range", 3000, 1, 20, 50},
      {"high above its range", 3000, 2, 15000, 10000},
      {"low's range before the high limit", 3000, 1, 400, 300},
      {"low lowered to the high", 200, 1, 250, 200},
      {"high raised to the low", 3000, 2, 100, 200},
      {"volume", 3000, 5, 140, 100},
      {"channels", 3000, 6, -3, 0},
      {"manual frequency", 3000, 7, 20000, 15000},
      {"sweep seconds", 3000, 3, 0, 1},
      {"mode", 3000, 0, 9, 3},
  };
  for (const Case& c : cases) {
    Gen generator;
    generator.setParam(2, c.high);
    generator.setParam(c.index, c.value);
    EXPECT_FLOAT_EQ(c.expected, generator.param(c.index)) << c.what;
  }
  Gen generator;
  // The phase covers a span of 2 per cycle: 44.1 frames of 0.04535 each make one cycle of 1 kHz.
  EXPECT_FLOAT_EQ(2.0f * 1000 / 44100, generator.phaseIncrement()) << "constructed at 1 kHz";
  EXPECT_FLOAT_EQ(0.5f, generator.leftGain());
  generator.setParam(123, 5);  // an unknown index changes nothing
  EXPECT_FLOAT_EQ(0.0f, generator.param(123));
}

TEST(TestSignalGenerator, ChannelsAndVolumeSetTheGainsAndTheVolumeMakesBothSoundAgain) {
  Gen generator;
  generator.setParam(5, 80);
  generator.setParam(6, 1);
  EXPECT_FLOAT_EQ(0.8f, generator.leftGain());
  EXPECT_FLOAT_EQ(0.0f, generator.rightGain());
  generator.setParam(6, 2);
  EXPECT_FLOAT_EQ(0.0f, generator.leftGain());
  EXPECT_FLOAT_EQ(0.8f, generator.rightGain());
  // The right channel alone was chosen just before, yet the volume puts its gain on both. To sound
  // one channel, set the volume first and the channels after it.
  generator.setParam(5, 40);
  EXPECT_FLOAT_EQ(0.4f, generator.leftGain());
  EXPECT_FLOAT_EQ(0.4f, generator.rightGain());
}

TEST(TestSignalGenerator, FixedToneIsAClean1kHzSineAtTheVolumesLevelAndOnlyWhileStarted) {
  Gen generator;
  SRendered silent = Render(generator, 4410);
  EXPECT_EQ(0, Peak(silent.left)) << "nothing before start";
  generator.start();
  const SRendered tone = Render(generator, 44100);
  EXPECT_NEAR(1000.0, Pitch(tone.left), 1.0);
  EXPECT_NEAR(0.5 * 8388608, Peak(tone.left), 0.5 * 8388608 * 0.001) << "volume 50";
  EXPECT_EQ(tone.left, tone.right);
  // Spectrum: the fifth-order sine keeps its odd harmonics far down.
  const std::vector<int32_t> second(tone.left.begin(), tone.left.begin() + 4410);
  // These 4410 frames hold 100 whole cycles of 1 kHz and a whole number of each harmonic's, so the
  // fundamental does not leak into their bins. The limit of -60 dB is a thousandth of its
  // amplitude.
  const double fundamental = Bin(second, 1000);
  for (double harmonic : {2000.0, 3000.0, 5000.0, 7000.0})
    EXPECT_LT(20 * std::log10(Bin(second, harmonic) / fundamental), -60.0) << harmonic << " Hz";
  generator.stop();
  EXPECT_EQ(0, Peak(Render(generator, 640).left));
  generator.resume();
  EXPECT_NEAR(1000.0, Pitch(Render(generator, 4410).left), 2.0) << "resume in mode 0";
}

TEST(TestSignalGenerator, NoteModeFollowsNotesAndBendAndIgnoresStart) {
  Gen generator;
  generator.noteOn(69);
  EXPECT_FALSE(generator.isRunning()) << "a note outside mode 2";
  generator.setParam(0, 2);
  generator.start();
  EXPECT_FALSE(generator.isRunning()) << "start in mode 2";
  generator.noteOn(69);
  EXPECT_NEAR(440.0, Pitch(Render(generator, 44100).left), 440 * 0.003);
  // 8192 is the centre and 2048 steps make 3 semitones: 0 lies 12 semitones below, at 220 Hz, and
  // 16383 almost 12 above, at about 879.9 Hz. The bends act on the note already sounding.
  struct Case {
    int bend;
    double hz;
  } const bends[] = {{16383, 440 * std::exp2(16383.0 * 3 / 2048 / 12 - 1)}, {0, 220}, {8192, 440}};
  for (const Case& c : bends) {
    generator.pitchBend(c.bend);
    EXPECT_NEAR(c.hz, Pitch(Render(generator, 44100).left), c.hz * 0.003) << c.bend;
  }
  generator.noteOff();
  EXPECT_EQ(0, Peak(Render(generator, 640).left));
}

TEST(TestSignalGenerator, OutOfRangeNotesAndBendsStayBoundedAndInTune) {
  Gen generator;
  generator.setParam(0, 2);
  generator.setParam(5, 100);
  for (int note : {1000, -1000, 127}) {
    generator.noteOn(note);
    generator.pitchBend(note * 100);
    const SRendered out = Render(generator, 4410);
    EXPECT_LE(*std::max_element(out.left.begin(), out.left.end()), (1 << 23) - 1) << note;
    EXPECT_GE(*std::min_element(out.left.begin(), out.left.end()), -(1 << 23)) << note;
    EXPECT_GT(Peak(out.left), 0) << note;
  }
  generator.pitchBend(8192);
  generator.noteOn(-5);
  // Note 0 is about 8.18 Hz, so ten seconds are rendered to get some 80 cycles between the
  // crossings.
  EXPECT_NEAR(440.0 * std::exp2(-69.0 / 12), Pitch(Render(generator, 441000).left), 0.1) << "clamped to note 0";
}

TEST(TestSignalGenerator, FullVolumeSaturatesTheMixTo24Bits) {
  Gen generator;
  generator.setParam(5, 100);
  generator.start();
  const SRendered alone = Render(generator, 44100);
  EXPECT_EQ((1 << 23) - 1, *std::max_element(alone.left.begin(), alone.left.end()))
      << "the polynomial's peak is clipped, not wrapped";
  EXPECT_GE(*std::min_element(alone.left.begin(), alone.left.end()), -(1 << 23));
  const SRendered high = Render(generator, 4410, (1 << 23) - 100);
  const SRendered low = Render(generator, 4410, -(1 << 23) + 100);
  EXPECT_EQ((1 << 23) - 1, *std::max_element(high.left.begin(), high.left.end()));
  EXPECT_GE(*std::min_element(low.left.begin(), low.left.end()), -(1 << 23));
  // A crest of 8388607 lifts the held -8388508 to 99, so a correct sum does pass zero, if only
  // just.
  EXPECT_GT(*std::max_element(low.left.begin(), low.left.end()), 0) << "no wrap";
}

TEST(TestSignalGenerator, SweepRunsExponentiallyFromTheLowToTheHighFrequency) {
  Gen generator;
  generator.setParam(0, 1);
  generator.setParam(1, 100);
  generator.setParam(2, 1600);
  generator.setParam(3, 4);
  generator.start();
  const SRendered out = Render(generator, 4 * 44100);
  // Four octaves in 4 s: a second in, the pitch is near 200 Hz; three seconds in, 800 Hz.
  const size_t window = 2205;
  for (const auto& [seconds, hz] : {std::pair{1.0, 200.0}, std::pair{3.0, 800.0}}) {
    // The window is centred on the moment: for 1 s it starts at 44100 - 1102 = 42998. Over its 50
    // ms the pitch rises about 3.5 %, so the average stays near the middle value.
    const size_t first = size_t(seconds * 44100) - window / 2;
    EXPECT_NEAR(hz, Pitch(out.left, first, window), hz * 0.05) << seconds << " s";
  }
  generator.setParam(4, 1);  // down
  // No new start is needed after the change of direction. At an octave a second, 1024 frames lower
  // the pitch by only about 1.6 %.
  EXPECT_NEAR(1600.0, Pitch(Render(generator, 1024).left), 1600 * 0.1);
}

TEST(TestSignalGenerator, BytePatternSetsEachLaneFor5SecondsInTurn) {
  Gen generator;
  generator.setParam(0, 3);
  EXPECT_EQ(0, Peak(Render(generator, 64, 7).left) - 7) << "held block untouched while stopped";
  generator.start();
  const int lane = int(Gen::kPatternFramesPerLane);
  // The held 12345 must vanish: the pattern replaces the block's samples, where the tones are
  // added to them.
  const SRendered out = Render(generator, 4 * lane + 64, 12345);
  for (int k = 0; k < 5; ++k) {
    // k & 3 wraps the lane: 0x55, 0x5500, 0x550000, 0x55000000, then 0x55 again for k = 4.
    const int32_t word = int32_t(0x55u << (8 * (k & 3)));
    // The first and last frames catch a lane that changes early or late. For k = 4 the size check
    // skips frames past the rendered end.
    for (int frame : {k * lane, k * lane + lane / 2, k * lane + lane - 1})
      if (frame < int(out.left.size())) {
        EXPECT_EQ(word, out.left[frame]) << k << " " << frame;
        EXPECT_EQ(word, out.right[frame]);
      }
  }
  generator.stop();
  EXPECT_FALSE(generator.isRunning());
}

TEST(TestSignalGenerator, RenderAllocatesNothing) {
  Gen generator;
  generator.setParam(0, 1);
  generator.start();
  audio::SStereoBuffer buffer;
  // The count is taken after the setup, and render is called directly because the vectors in
  // Render allocate.
  const std::size_t before = test::HeapAllocations();
  for (int i = 0; i < 100; ++i) generator.render(buffer.block());
  EXPECT_EQ(before, test::HeapAllocations());
}

TEST(TestSignalGenerator, ScriptCallsPrintTheirLabelsAndReachTheOneGenerator) {
  testing::internal::CaptureStdout();
  api::test::soundSetParamMode(0);
  api::test::soundSetParamVolume(30);
  api::test::soundStart();
  api::test::soundStop();
  api::test::soundStart1kHz();
  const std::string printed = testing::internal::GetCapturedStdout();
  // The text ends with SoundStop: soundStart1kHz starts the tone without printing, and the volume
  // of 30 set earlier still holds.
  EXPECT_EQ("TestSignal setMode Parameter \nTestSignal setVolume Parameter \nTestSignal SoundStart \n"
            "TestSignal SoundStop \n",
            printed);
  ASSERT_NE(nullptr, testSignalGenerator.load());
  EXPECT_TRUE(testSignalGenerator.load()->isRunning());
  EXPECT_FLOAT_EQ(0.3f, testSignalGenerator.load()->leftGain());
  api::test::soundStop();
}

}  // namespace
