// The flanger (20) and the phaser (23): the flanger's sweep from phase demodulation of a
// 1 kHz sine with its shape bend, its comb at a fixed delay and its polarity; the phaser's
// flat all-pass magnitude, its phase at a static coefficient, the coefficient's sweep and
// the stereo phase offset.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx020Dsp.h"
#include "audio/fx/CFx023Dsp.h"
#include "audio/fx/FxDelayLaws.h"
#include "audio/fx/FxLfo.h"
#include "tests/audio/FxMeasureKit.h"
#include "tests/audio/FxSpectrumKit.h"

namespace {

using namespace audio;
using namespace fxmeasure;
using F = CFx020Dsp;
using P = CFx023Dsp;

constexpr float kFs = 32000.0f;
constexpr float kNoFeedback = 0.5f;  // Feedback 0 on -100..100

// ---- Flanger ----

struct FlangerCase {
  const char* what;
  float waveform, shape, phaseDeg, depth, delayStep, lfoFreq;
};
const FlangerCase kFlangerCases[] = {
    {"triangle, default bend", 0, -50, 180, 50, 0, 25},
    {"triangle, no bend", 0, 0, 90, 100, 20, 25},
    {"sine, bend +100", 1, 100, 0, 80, 50, 40},
    {"sine, bend -100", 1, -100, -90, 30, 100, 60},
    {"triangle, bend +100", 0, 100, 180, 60, 10, 25},
};

// Each channel's delay follows base + depth x the bent shape at its own phase, from zero
// delay up; +100 bends the sweep towards the short delays, -100 towards the long ones.
TEST(FxFlanger, SweepFollowsTheBentLfo) {
  for (const FlangerCase& c : kFlangerCases) {
    F d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f},
                {F::kParamFeedback, kNoFeedback},
                {F::kParamLFOWaveform, c.waveform},
                {F::kParamLFOShape, Norm(c.shape, -100, 100)},
                {F::kParamLFOPhase, Norm(c.phaseDeg, -180, 180)},
                {F::kParamDepth, c.depth / 100},
                {F::kParamDelayTime, c.delayStep / 140},
                {F::kParamLFOFreq, Norm(c.lfoFreq, 1, 230)}});
    const SFx020State& s = d.state();
    const uint32_t phase0 = s.lfo.phase, inc = s.lfo.increment, offset = s.lfo.offsetR;
    EXPECT_EQ(fxLfoIncrement(lfoRateCurve(c.lfoFreq), kFs), inc) << c.what;
    const double base = fxDelayTimeSamples(c.delayStep, kFs), depth = fxDepthSamples(c.depth, kFs);
    const size_t frames = size_t(kFs / lfoRateCurve(c.lfoFreq) * 2.2f);
    const Response r = Process(d, Sine1k(frames));
    for (int ch = 0; ch < 2; ++ch) {
      auto model = [&](size_t n) {
        const uint32_t phase = phase0 + uint32_t(n + 1) * inc + (ch ? offset : 0u);
        return base + depth * fxLfoBend(fxLfoShape(fxLfoPhaseValue(phase), c.waveform < 0.5f),
                                        c.shape / 100.0f);
      };
      const size_t from = size_t(base + depth) + 64;  // the line has filled
      const std::vector<double> m = DelayTrajectory(ch ? r.right : r.left, from, frames - 32);
      const Swing sw = CompareTrajectory(m, from, model);
      const std::string what = std::string(c.what) + (ch ? " right" : " left");
      EXPECT_LT(sw.worst, 0.02 * depth) << what;
      EXPECT_NEAR(base, sw.lo, 0.02 * depth) << what;
      EXPECT_NEAR(base + depth, sw.hi, 0.02 * depth) << what;
      if (ch == 0) Report(("20 delay error, % of depth, " + std::string(c.what)).c_str(),
                          100.0 * sw.worst / depth);
      if (c.waveform < 0.5f && c.shape != 0.0f) {
        // The share of time in the shorter half of the sweep.
        size_t shorter = 0;
        for (size_t j = 0; j < m.size(); ++j) shorter += model(from + j) < base + depth / 2 ? 1 : 0;
        const double share = double(shorter) / double(m.size());
        EXPECT_EQ(c.shape > 0.0f, share > 0.6) << what << " " << share;
        EXPECT_EQ(c.shape < 0.0f, share < 0.4) << what << " " << share;
      }
    }
  }
}

// At Depth 0 the loop of base delay plus the frame of the feedback path is a comb: peaks at
// multiples of fs over the loop for positive feedback, halfway between for negative.
TEST(FxFlanger, DepthZeroIsAFixedComb) {
  const double loop = 160.0 + 1.0;  // DelayTime 50: 5 ms
  for (float fb : {50.0f, -50.0f, 90.0f}) {
    F d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {F::kParamDepth, 0.0f}, {F::kParamDelayTime, 50.0f / 140},
                {F::kParamFeedback, Norm(fb, -100, 100)}});
    const double g = std::fabs(fb) * 0.01 * 0.99996943;
    for (int k : {3, 10, 25}) {
      const double onPeak = std::abs(fxtest::Response(d, k * kFs / loop, 0.01, 16000, 16100));
      const double between =
          std::abs(fxtest::Response(d, (k + 0.5) * kFs / loop, 0.01, 16000, 16100));
      const double hi = 1.0 / (1.0 - g), lo = 1.0 / (1.0 + g);
      EXPECT_NEAR(fb > 0 ? hi : lo, onPeak, 0.02 * hi) << fb << " k " << k;
      EXPECT_NEAR(fb > 0 ? lo : hi, between, 0.02 * hi) << fb << " k " << k;
    }
  }
}

TEST(FxFlanger, FullNegativeFeedbackStaysBoundedAndDecays) {
  F d(nullptr, 4);
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {F::kParamFeedback, 0.0f}, {F::kParamDepth, 1.0f},
              {F::kParamDelayTime, 30.0f / 140}});
  fxtest::Noise noise(4);
  std::vector<float> in(size_t(kFs) * 5, 0.0f);
  for (size_t i = 0; i < 6400; ++i) in[i] = noise.sample();
  const Response r = Process(d, in);
  double early = 0.0, late = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_TRUE(std::isfinite(r.left[i]) && std::fabs(r.left[i]) <= 1.0f) << i;
    if (i >= 6400 && i < 6400 + 16000) early = std::fmax(early, std::fabs(r.left[i]));
    if (i >= in.size() - 16000) late = std::fmax(late, std::fabs(r.left[i]));
  }
  EXPECT_LT(late, early);
}

TEST(FxFlanger, NegativeDryWetInvertsPositiveDoesNot) {
  const std::vector<float> in = Sine1k(6000);
  F minus(nullptr, 4), plus(nullptr, 4);
  Prepare(minus, {{kParamCmnDryWet, 0.25f}});  // -50, the default
  Prepare(plus, {{kParamCmnDryWet, 0.75f}});
  const Response a = Process(minus, in), b = Process(plus, in);
  double peak = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(-a.left[i], b.left[i], 1e-6f) << i;
    peak = std::fmax(peak, double(b.left[i]));
  }
  EXPECT_GT(peak, 0.3);  // wet 0.75 with the default feedback's comb
  EXPECT_FLOAT_EQ(0.25f, minus.getDefaultParam(kParamCmnDryWet));
}

// ---- Phaser ----

// A static coefficient: Depth 0 leaves a = -Manual.
void StaticPhaser(P& d, float manual, float feedback = 0.5f) {
  fxtest::Prepare(d);
  d.setParam(P::kParamDepth, 0, 0.0f);
  d.setParam(P::kParamManual, 0, manual);
  d.setParam(P::kParamFeedback, 0, feedback);
  fxtest::DspBlock b;
  for (int k = 0; k < 20; ++k) b.run(d);  // the sweep lane settles at 0
}

// Without feedback the return is the four all-pass stages one frame late: flat magnitude,
// and at 1 kHz the phase of z^-1 ((a + z^-1) / (1 + a z^-1))^4.
TEST(FxPhaser, StaticCascadeIsAnAllPassWithItsPhase) {
  for (float manual : {0.0f, 0.5f, 0.9f, 1.0f}) {
    P d(nullptr, 4);
    StaticPhaser(d, manual);
    for (double f : {60.0, 440.0, 1000.0, 3000.0, 9000.0, 14000.0}) {
      const std::complex<double> h = fxtest::Response(d, f, 0.1, 4000, 8192);
      EXPECT_NEAR(0.0, fxtest::Db(std::abs(h)), 0.1) << "manual " << manual << " at " << f;
      if (f == 1000.0) {
        const double a = -manual;
        const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / 32000.0);
        const std::complex<double> model = z1 * std::pow((a + z1) / (1.0 + a * z1), 4);
        EXPECT_NEAR(0.0, std::arg(h / model), 0.01) << "manual " << manual;
      }
    }
  }
}

// Swept at the defaults (and at full depth) without feedback the return keeps the level of
// a sine at any frequency.
TEST(FxPhaser, SweptCascadeKeepsTheLevel) {
  for (float depth : {0.3f, 1.0f}) {
    for (double f : {200.0, 1000.0, 5000.0}) {
      P d(nullptr, 4);
      fxtest::Prepare(d);
      d.setParam(P::kParamFeedback, 0, 0.5f);
      d.setParam(P::kParamDepth, 0, depth);
      const std::vector<float> in = fxtest::Sine(f, 0.1, 64000);
      const fxtest::Stereo r = fxtest::Run(d, in);
      const double ratio = fxtest::Rms(r.left, 8000, 48000) / fxtest::Rms(in, 8000, 48000);
      EXPECT_NEAR(0.0, fxtest::Db(ratio), 0.1) << "depth " << depth << " at " << f;
    }
  }
}

// At the defaults (Manual 90, Depth 30: L = 0.214) the coefficient sweeps -0.9..-0.686.
TEST(FxPhaser, DefaultSweepSpansItsCoefficients) {
  P d(nullptr, 4);
  fxtest::Prepare(d);
  EXPECT_NEAR(0.3f * 5.0f / 7.0f, d.sweepDepth(), 1e-6);
  fxtest::DspBlock b;
  for (int k = 0; k < 100; ++k) b.run(d);
  double lo = 1.0, hi = -1.0;
  const int blocks = int(32000.0 / 64.0 / d.lfoRateHz() * 1.1);
  for (int k = 0; k < blocks; ++k) {
    b.run(d);
    lo = std::fmin(lo, d.state().coef[0]);
    hi = std::fmax(hi, d.state().coef[0]);
  }
  EXPECT_NEAR(-0.9, lo, 2e-3);
  EXPECT_NEAR(-0.9 + 0.3 * 5.0 / 7.0, hi, 2e-3);
}

TEST(FxPhaser, PhaseZeroGivesEqualChannels) {
  for (float phase : {0.0f, 90.0f}) {
    P d(nullptr, 4);
    fxtest::Prepare(d);
    d.setParam(P::kParamLFOPhase, 0, Norm(phase, -180, 180));
    d.setParam(P::kParamLFOFreq, 0, Norm(150, 1, 230));
    fxtest::Noise noise(8);
    std::vector<float> in(20000);
    for (float& x : in) x = 0.5f * noise.sample();
    const fxtest::Stereo r = fxtest::Run(d, in);
    size_t differ = 0;
    for (size_t i = 0; i < in.size(); ++i) differ += r.left[i] != r.right[i] ? 1 : 0;
    EXPECT_EQ(phase == 0.0f, differ == 0) << phase;
  }
}

}  // namespace
