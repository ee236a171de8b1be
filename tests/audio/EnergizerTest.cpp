// The energizer measured: off it passes the block, with mix 0 it is a 20 Hz high-pass, with
// mix 1 it adds the harmonics of the bass, low-passed at 250 Hz; and its settings.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "audio/Energizer.h"
#include "audio/fx/FxFilters.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 44100.0;

// Runs a signal (engine scale ±1 per sample) through the state, period by period.
std::vector<double> run(audio::EnergizerState& state, const std::vector<double>& x) {
  std::vector<double> y;
  audio::SStereoBuffer in, out;
  // Only whole periods are processed and a remainder is dropped, so the result can be shorter than
  // the input: 44100 samples give 689 periods, which is 44096 samples.
  for (size_t at = 0; at + audio::kPeriodFrames <= x.size(); at += audio::kPeriodFrames) {
    // Both channels get the same signal, so the outputs must agree exactly and one of them is
    // enough for the result.
    for (int i = 0; i < audio::kPeriodFrames; ++i)
      in.left[i] = in.right[i] = int32_t(x[at + size_t(i)] * 8388608.0);
    audio::processEnergizer(state, in.block(), out.block());
    for (int i = 0; i < audio::kPeriodFrames; ++i) {
      EXPECT_EQ(out.left[i], out.right[i]);
      y.push_back(out.left[i] / 8388608.0);
    }
  }
  return y;
}

std::vector<double> sine(double hz, double amplitude, double seconds) {
  std::vector<double> x(size_t(seconds * kRate));
  for (size_t i = 0; i < x.size(); ++i) x[i] = amplitude * std::sin(2 * kPi * hz * double(i) / kRate);
  return x;
}

// The start index must lie below the size, otherwise the division is by zero. Callers use it to
// leave out the filters' settling time.
double rms(const std::vector<double>& y, size_t from) {
  double sum = 0;
  for (size_t i = from; i < y.size(); ++i) sum += y[i] * y[i];
  return std::sqrt(sum / double(y.size() - from));
}

// Amplitude of one frequency over whole seconds from `from`.
double amplitudeAt(const std::vector<double>& y, size_t from, double hz) {
  // Correlates the signal with a rotating phasor. A sine of amplitude A over N samples sums to
  // about A * N / 2, hence the factor 2 in the result. Other frequencies cancel out when the span
  // holds whole cycles of them.
  std::complex<double> sum = 0;
  for (size_t i = from; i < y.size(); ++i) sum += y[i] * std::polar(1.0, -2 * kPi * hz * double(i - from) / kRate);
  return 2 * std::abs(sum) / double(y.size() - from);
}

// The settings are global and initEnergizer reads them into the state, so they have to be set
// before that call. The reset comes first, to clear what an earlier test left.
audio::EnergizerState made(int on, int gain, int mix) {
  audio::resetEnergizerSettings();
  api::energizer::setSw(on);
  api::energizer::setGain(gain);
  api::energizer::setMix(mix);
  audio::EnergizerState state;
  audio::initEnergizer(state);
  return state;
}

TEST(Energizer, OffPassesTheBlockAsItIs) {
  // Gain and mix are at their maximum, so any processing despite the switch would show in the
  // exact comparison.
  audio::EnergizerState state = made(0, 127, 127);
  audio::SStereoBuffer in, out;
  for (int i = 0; i < audio::kPeriodFrames; ++i) in.left[i] = i * 131071 - 4000000, in.right[i] = -i * 9999 + 8388607;
  audio::processEnergizer(state, in.block(), out.block());
  for (int i = 0; i < audio::kPeriodFrames; ++i) {
    ASSERT_EQ(in.left[i], out.left[i]);
    ASSERT_EQ(in.right[i], out.right[i]);
  }
}

TEST(Energizer, WithMixZeroItIsATwentyHertzHighPass) {
  audio::EnergizerState state = made(1, 127, 0);
  const std::vector<double> x = sine(1000, 0.5, 1.0);
  const std::vector<double> y = run(state, x);
  // At 1000 Hz a first-order 20 Hz high-pass loses about 0.0017 dB, and four of them about 0.007
  // dB, just inside the tolerance. The first half second is left out as settling time.
  EXPECT_NEAR(0.0, 20 * std::log10(rms(y, 22050) / rms(x, 22050)), 0.01);
  audio::EnergizerState dc = made(1, 127, 0);
  const std::vector<double> z = run(dc, std::vector<double>(size_t(kRate), 0.5));
  // A step passes a high-pass at first and then decays. After 10 samples four stages still leave
  // about 0.45 of the 0.5, and by the end of the second nothing noticeable is left.
  EXPECT_GT(z[10], 0.4);
  EXPECT_LT(std::fabs(z.back()), 1e-4);
}

// A 50 Hz bass at -20 dBFS: the saturation's harmonics appear at 100 and 150 Hz, and the
// output keeps the bass.
TEST(Energizer, WithMixOneTheBassGainsItsHarmonics) {
  const std::vector<double> x = sine(50, 0.1, 2.0);
  audio::EnergizerState plain = made(1, 127, 0);
  const std::vector<double> base = run(plain, x);
  audio::EnergizerState full = made(1, 127, 127);
  const std::vector<double> y = run(full, x);
  std::vector<double> added(y.size());
  // Both runs differ only in the mix, so the difference is what the harmonics path adds, without
  // the bass itself.
  for (size_t i = 0; i < y.size(); ++i) added[i] = y[i] - base[i];
  const size_t from = size_t(kRate);
  const double a100 = amplitudeAt(added, from, 100), a150 = amplitudeAt(added, from, 150);
  EXPECT_GT(a100, 1e-3);
  EXPECT_GT(a150, 1e-3);
  // 125 Hz lies between the second and third harmonic, so noise or other distortion products would
  // show up there.
  EXPECT_LT(amplitudeAt(added, from, 125), a100 / 100) << "only harmonics";
  // The bass through four first-order 20 Hz high-pass stages.
  EXPECT_NEAR(0.1 * std::pow(50 / std::hypot(50.0, 20.0), 4), amplitudeAt(base, from, 50), 0.001);
  EXPECT_EQ(16.0f, full.gain);
}

// The harmonics' last stage: a second-order 250 Hz low-pass, 12 dB an octave above it.
TEST(Energizer, TheHarmonicsFallTwelveDecibelsAnOctaveAbove250Hz) {
  audio::EnergizerState state = made(1, 127, 127);
  // Runs the coefficients with a filter state of its own, fresh for each frequency, so the
  // measurements do not affect one another. The input has amplitude 1, so the measured amplitude
  // is the gain itself.
  const auto gainAt = [&](double hz) {
    audio::SBiquadState s{};
    std::vector<double> y;
    for (int i = 0; i < 44100; ++i) y.push_back(audio::biquadTick(state.lpb, s, float(std::sin(2 * kPi * hz * i / kRate))));
    return 20 * std::log10(amplitudeAt(y, 22050, hz));
  };
  EXPECT_NEAR(-3.0, gainAt(250), 0.3);
  // Both frequencies lie well above the corner, where a second-order slope has reached its full
  // steepness.
  EXPECT_NEAR(-12.0, gainAt(2000) - gainAt(1000), 0.5);
  EXPECT_NEAR(-12.0, gainAt(4000) - gainAt(2000), 0.6);
}

TEST(Energizer, SettingsAreLimitedAndApplyBeforeTheStateExists) {
  audio::resetEnergizerSettings();
  api::energizer::setGain(64);
  api::energizer::setMix(64);
  api::energizer::setSw(0);
  audio::EnergizerState state;
  audio::initEnergizer(state);
  // The settings 0 to 127 map linearly to gains 0 to 16: 64 * 16 / 127 is 8.062992. The mix is
  // scaled by 1 / 127 in the same way.
  EXPECT_FLOAT_EQ(8.062992f, state.gain);
  EXPECT_FLOAT_EQ(64 * 0.007874016f, state.mix);
  EXPECT_EQ(0, state.on);
  // 200 is limited to 127 and -5 to 0, so each gives the same result as the end of the range.
  const struct {
    int in;
    float gain, mix;
  } kCases[] = {{127, 16.0f, 127 * 0.007874016f}, {200, 16.0f, 127 * 0.007874016f}, {-5, 0.0f, 0.0f}, {0, 0.0f, 0.0f}};
  audio::SStereoBuffer in, out;
  for (const auto& c : kCases) {
    api::energizer::setGain(c.in);
    api::energizer::setMix(c.in);
    api::energizer::setSw(1);
    audio::processEnergizer(state, in.block(), out.block());  // a period takes the settings
    EXPECT_FLOAT_EQ(c.gain, state.gain) << c.in;
    EXPECT_FLOAT_EQ(c.mix, state.mix) << c.in;
    EXPECT_EQ(1, state.on);
  }
  // Puts the global settings back, so that later tests do not inherit the last case.
  audio::resetEnergizerSettings();
}

}  // namespace
