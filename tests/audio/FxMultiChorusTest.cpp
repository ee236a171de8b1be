// The split chorus (17), the four-tap chorus (18) and the ensemble (19): each tap's and voice's
// delay trajectory from phase demodulation of a 1 kHz sine, tap times and pans at the exact sample,
// the split chorus's crossover, the four-tap's feedback loop, and the depth laws under DMod slot 1
// held at or above the current frame.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx017Dsp.h"
#include "audio/fx/CFx018Dsp.h"
#include "audio/fx/CFx019Dsp.h"
#include "audio/fx/FxLfo.h"
#include "audio/fx/FxDelayLaws.h"
#include "tests/audio/FxMeasureKit.h"
#include "tests/audio/FxSpectrumKit.h"

namespace {

using namespace audio;
using namespace fxmeasure;

constexpr float kFs = 32000.0f;
constexpr float kDModSourceCc = 1.5f / 28.0f;  // a controller: the effective value is v
using S = CFx017Dsp;
using Q = CFx018Dsp;
using E = CFx019Dsp;

// ---- Split chorus ----

constexpr float kTinyNegativeFeedback = 0.5f - 1e-6f;  // the wet sign flips, the loop stays open

struct SplitCase {
  float depth, preDelayStep, dmodValue;  // DMod slot 1 at amount -100
  float waveform, phaseDeg;
};
const SplitCase kSplitCases[] = {
    {50, 100, 0, 0, 80}, {90, 40, 0, 1, 180}, {20, 130, 0, 0, 0},
    {90, 100, 1, 0, 80},  // d = 0 on the top segment: a depth of -594 samples
};

// The modulated part alone, as half the difference of the returns with the wet part's two
// signs: it follows the pre-delay plus the depth x the LFO shape (limited to the current
// frame), plus the high band's phase lag.
TEST(FxSplitChorus, ModulatedHighBandFollowsTheLfo) {
  for (const SplitCase& c : kSplitCases) {
    S plus(nullptr, 4), minus(nullptr, 4);
    for (S* d : {&plus, &minus})
      Prepare(*d, {{kParamCmnDryWet, 1.0f},
                   {S::kParamSplitPoint, 0.0f},
                   {S::kParamLowLevel, 0.0f},
                   {S::kParamHighLevel, 1.0f},
                   {S::kParamFeedback, d == &plus ? 0.5f : kTinyNegativeFeedback},
                   {S::kParamDepth, c.depth / 100},
                   {S::kParamPreDelayTime, c.preDelayStep / 140},
                   {S::kParamLFOWaveform, c.waveform},
                   {S::kParamLFOPhase, Norm(c.phaseDeg, -180, 180)},
                   {20, kDModSourceCc},
                   {21, 0.0f},
                   {22, c.dmodValue}});
    const SFx017State& s = plus.state();
    ASSERT_LT(minus.state().wetGain, 0.0f);
    const uint32_t phase0 = s.lfo.phase, inc = s.lfo.increment, offset = s.lfo.offsetR;
    const double pre = fxDelayTimeSamples(c.preDelayStep, kFs), depth = plus.depthSamples();
    if (c.dmodValue > 0) {
      EXPECT_NEAR(-594.2857, depth, 1e-3);
    }
    const double cc = -0.995, w = kOmega1k;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const double lag = -std::arg((1.0 - cc) / 2.0 * (1.0 - z1) / (1.0 + cc * z1)) / w;
    const size_t frames = size_t(kFs * 2.2f);
    const Response a = Process(plus, Sine1k(frames)), b = Process(minus, Sine1k(frames));
    for (int ch = 0; ch < 2; ++ch) {
      std::vector<float> mod(frames);
      for (size_t n = 0; n < frames; ++n)
        mod[n] = ch ? (a.right[n] - b.right[n]) / 2 : (a.left[n] - b.left[n]) / 2;
      auto model = [&](size_t n) {
        const uint32_t phase = phase0 + uint32_t(n + 1) * inc + (ch ? offset : 0u);
        const double shape = fxLfoShape(fxLfoPhaseValue(phase), c.waveform < 0.5f);
        return std::fmax(0.0, pre + depth * shape) + lag;
      };
      const size_t from = 2400;
      const Swing sw = CompareTrajectory(DelayTrajectory(mod, from, frames - 32), from, model);
      const double span = std::fabs(depth);
      EXPECT_LT(sw.worst, 0.02 * span) << c.depth << (ch ? " right" : " left");
      EXPECT_GE(sw.lo, lag - 0.02 * span) << "a read below the current frame";
      if (c.dmodValue == 0) {
        EXPECT_NEAR(pre + lag, sw.lo, 0.02 * span);
        EXPECT_NEAR(pre + depth + lag, sw.hi, 0.02 * span);
      }
      if (ch == 0) Report(("17 delay error, % of depth, depth " + std::to_string(int(c.depth)) +
                           (c.dmodValue > 0 ? " DMod" : "")).c_str(), 100.0 * sw.worst / span);
    }
  }
}

// Either band alone against the first-order pair with its pole at -c: above the -3 dB
// level 5 % inside the corner, below it 5 % outside. The high band comes with its
// unmodulated copy at zero delay (twice the level).
TEST(FxSplitChorus, BandsCrossOverAtTheSplitPoint) {
  for (float split : {1.0f, 40.0f, 80.0f, 100.0f}) {
    const double c = S::splitCoefficient(split);
    const double corner = std::acos(-2.0 * c / (1.0 + c * c)) * kFs / (2.0 * M_PI);
    for (int high = 0; high < 2; ++high) {
      S d(nullptr, 4);
      fxtest::Prepare(d);
      d.setParam(S::kParamSplitPoint, 0, Norm(split, 1, 100));
      d.setParam(S::kParamLowLevel, 0, high ? 0.0f : 1.0f);
      d.setParam(S::kParamHighLevel, 0, high ? 1.0f : 0.0f);
      d.setParam(S::kParamDepth, 0, 0.0f);
      d.setParam(S::kParamPreDelayTime, 0, 0.0f);
      const double ref = (high ? 2.0 : 1.0) * 0.99996943 / std::sqrt(2.0);
      const double inside =
          std::abs(fxtest::Response(d, corner * (high ? 1.05 : 0.95), 0.01, 8000, 16384));
      const double outside =
          std::abs(fxtest::Response(d, corner * (high ? 0.95 : 1.05), 0.01, 8000, 16384));
      EXPECT_GT(inside, ref) << split << (high ? " high" : " low");
      EXPECT_LT(outside, ref) << split << (high ? " high" : " low");
    }
  }
}

TEST(FxSplitChorus, LevelsZeroSilenceAndNegativeFeedbackInvertsTheModulatedPart) {
  S quiet(nullptr, 4);
  Prepare(quiet, {{kParamCmnDryWet, 1.0f}, {S::kParamLowLevel, 0.0f}, {S::kParamHighLevel, 0.0f},
                  {S::kParamFeedback, 0.2f}});
  fxtest::Noise noise(2);
  std::vector<float> in(4000);
  for (float& x : in) x = noise.sample();
  const Response q = Process(quiet, in);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(0.0f, q.left[i] + std::fabs(q.right[i]));
  double direct[2], echo[2];
  for (int k = 0; k < 2; ++k) {
    S d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {S::kParamLowLevel, 0.0f}, {S::kParamSplitPoint, 0.0f},
                {S::kParamDepth, 0.0f}, {S::kParamFeedback, k ? 0.4f : 0.6f}});  // -20, +20 %
    const Response r = Impulse(d, 1000);
    direct[k] = r.left[0];
    echo[k] = r.left[320];  // the 10 ms pre-delay
  }
  EXPECT_FLOAT_EQ(float(direct[0]), float(direct[1]));
  EXPECT_GT(echo[0], 0.3);
  EXPECT_NEAR(-echo[0], echo[1], 1e-3);
}

// ---- Four-tap chorus ----

struct TapCase {
  int tap;
  float timeStep, depthStep, lfoFreq;
  double expectHz;
};
const TapCase kTapCases[] = {
    {0, 0, 30, 41, 1.0},  {1, 20, 15, 41, 1.0}, {2, 48, 30, 45, 1.4},
    {3, 10, 6, 30, 0.62}, {0, 99, 30, 52, 3.0},
};

void OnlyTap(Q& d, int tap, float timeStep, float depthStep, float extraLevel = 0.0f) {
  for (int n = 0; n < 4; ++n) d.setParam(Q::tapLevel(n), 0, n == tap ? 1.0f : extraLevel);
  d.setParam(Q::tapTime(tap), 0, timeStep / 126.0f);
  d.setParam(Q::tapDepth(tap), 0, depthStep / 30.0f);
  d.setParam(Q::tapPan(tap), 0, 0.5f);
}

TEST(FxFourTapChorus, EachTapSwingsBetweenItsTimeAndItsDepthAtTheRate) {
  for (const TapCase& c : kTapCases) {
    Q d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {Q::kParamTap1Feedback, 0.5f},
                {Q::kParamLFOFreq, c.lfoFreq / 62.0f}});
    OnlyTap(d, c.tap, c.timeStep, c.depthStep);
    d.clearQueue();
    EXPECT_NEAR(c.expectHz, d.rateHz(), 1e-5);
    const SFx018State& s = d.state();
    const uint32_t phase0 = s.phase, inc = s.increment;
    const double base = 1.0 + 32.0 * Q::tapMs(c.timeStep), depth = Q::tapDepthSamples(c.depthStep);
    const size_t frames = size_t(kFs * 2.2f);
    const Response r = Process(d, Sine1k(frames));
    const size_t from = size_t(base + depth) + 64, to = frames - 32;
    const Swing sw = CompareTrajectory(DelayTrajectory(r.left, from, to), from, [&](size_t n) {
      return base + depth * std::fabs(double(fxLfoPhaseValue(phase0 + uint32_t(n + 1) * inc)));
    });
    const std::string what = "tap " + std::to_string(c.tap + 1) + " time step " +
                             std::to_string(int(c.timeStep));
    EXPECT_LT(sw.worst, 0.02 * depth) << what;
    EXPECT_NEAR(base, sw.lo, 0.02 * depth) << what;
    EXPECT_NEAR(base + depth, sw.hi, 0.02 * depth) << what;
    if (c.depthStep == 30) {
      EXPECT_NEAR(480.0, depth, 1e-3);
    }
  }
}

TEST(FxFourTapChorus, TapTimesLandOnTheExactSample) {
  const float kSteps[] = {0, 48, 49, 98, 99, 126};
  const float kMs[] = {1, 49, 50, 295, 300, 570};
  for (int k = 0; k < 6; ++k) {
    Q d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {Q::kParamTap1Feedback, 0.5f}});
    OnlyTap(d, k % 4, kSteps[k], 0);
    const Response r = Impulse(d, 19000);
    const long at = long(1.0f + 32.0f * kMs[k]);
    long peak = 0;
    for (size_t i = 0; i < r.left.size(); ++i)
      if (std::fabs(r.left[i]) > std::fabs(r.left[size_t(peak)])) peak = long(i);
    EXPECT_EQ(at, peak) << kMs[k] << " ms";
    EXPECT_EQ(at, FirstNonZero(r.left)) << kMs[k] << " ms";
    EXPECT_NEAR(0.5 * 0.375, r.left[size_t(at)], 1e-4) << kMs[k] << " ms";
  }
}

TEST(FxFourTapChorus, PanSplitsTheTapLevel) {
  const struct { float pan, left, right; } kPans[] = {{-6, 0.75f, 0}, {0, 0.375f, 0.375f},
                                                       {6, 0, 0.75f}};
  for (const auto& p : kPans) {
    Q d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {Q::kParamTap1Feedback, 0.5f}});
    OnlyTap(d, 2, 0, 0);
    d.setParam(Q::tapLevel(2), 0, 20.0f / 30.0f);
    d.setParam(Q::tapPan(2), 0, Norm(p.pan, -6, 6));
    const Response r = Impulse(d, 64, 0.6f);
    EXPECT_NEAR(0.6 * p.left * 2.0 / 3.0, r.left[33], 1e-5) << p.pan;
    EXPECT_NEAR(0.6 * p.right * 2.0 / 3.0, r.right[33], 1e-5) << p.pan;
  }
}

// Tap 1 silent in the mix still feeds the line: tap 2 repeats at tap 1's loop.
TEST(FxFourTapChorus, SilentFirstTapStillFeedsBack) {
  Q d(nullptr, 4);
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {Q::kParamTap1Feedback, 0.75f}});  // +50 %
  OnlyTap(d, 1, 9, 0);  // tap 2 at 10 ms
  d.setParam(Q::tapLevel(0), 0, 0.0f);
  d.setParam(Q::tapTime(0), 0, 0.0f);  // 1 ms: a loop of 34 frames
  d.setParam(Q::tapDepth(0), 0, 0.0f);
  d.clearQueue();
  const Response r = Impulse(d, 2000);
  EXPECT_NEAR(0.5 * 0.375, r.left[321], 1e-4);
  EXPECT_NEAR(0.5 * 0.375 * 0.5 * 0.99996948, r.left[321 + 34], 1e-4);
  EXPECT_NEAR(0.5 * 0.375 * 0.25 * 0.99993896, r.left[321 + 68], 1e-4);
}

// Full feedback with DMod slot 0 at its positive extreme is limited below unity: the loop
// of tap 1 decays.
TEST(FxFourTapChorus, FullFeedbackWithDModDecays) {
  Q d(nullptr, 4);
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {Q::kParamTap1Feedback, 1.0f},
              {kParamCmnDMod0Source, kDModSourceCc}, {kParamCmnDMod0Amount, 1.0f},
              {kParamCmnDMod0Value, 1.0f}});
  OnlyTap(d, 0, 0, 0);
  Process(d, std::vector<float>(32000, 0.0f));  // the feedback lane settles
  EXPECT_FLOAT_EQ(0.999969482f, d.feedbackGain());
  std::vector<float> in(size_t(kFs) * 4, 0.0f);
  in[0] = 0.9f;
  const Response r = Process(d, in);
  double first = 0.0, last = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_LE(std::fabs(r.left[i]), 1.0f);
    if (i < 32000) first = std::fmax(first, std::fabs(r.left[i]));
    if (i >= 3 * 32000) last = std::fmax(last, std::fabs(r.left[i]));
  }
  EXPECT_LT(last, first * 0.95);
  EXPECT_GT(last, first * 0.5);
  Report("18 loop gain over three seconds at full feedback", last / first);
}

// ---- Ensemble ----

struct VoiceModel {
  uint32_t slow0, fast0, slowInc, fastInc;
  double base, depth, fastWeight;
  double delay(size_t n, uint32_t offset) const {
    const uint32_t k = uint32_t(n + 1);
    const double m = 0.5 * std::fabs(double(fxLfoPhaseValue(slow0 + k * slowInc + offset))) +
                     fastWeight * std::fabs(double(fxLfoPhaseValue(fast0 + k * fastInc + offset)));
    return std::fmax(0.0, base + depth * m);
  }
};

struct EnsembleCase {
  float speed, depth, shimmer;
  float dmodValue;  // DMod slot 1 at amount -100: lowers the depth by 100 x the value
  double slowHz, fastHz;
};
const EnsembleCase kEnsembleCases[] = {
    {50, 50, 50, 0.0f, 0.25, 5.8333},
    {50, 50, 0, 0.0f, 0.25, 5.8333},  // the slow LFO alone
    {90, 100, 100, 0.0f, 0.45, 10.5},
    {20, 30, 80, 0.0f, 0.10, 2.3333},
    {50, 80, 50, 1.0f, 0.25, 5.8333},  // d' = 0 on the steep segment: depth about -1486
};

// The left return is voices 1 and 2, the right voices 2 and 3: compared as the sum of
// their demodulated phasors, the error taken as a delay error of one voice.
TEST(FxEnsemble, VoicesFollowTheSlowAndFastLfosAQuarterCycleApart) {
  for (const EnsembleCase& c : kEnsembleCases) {
    E d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {E::kParamLFOFreq, Norm(c.speed, 1, 100)},
                {E::kParamDepth, c.depth / 100.0f}, {E::kParamShimmer, c.shimmer / 100.0f},
                {20, kDModSourceCc}, {21, 0.0f}, {22, c.dmodValue}});
    const SFx019State& s = d.state();
    EXPECT_NEAR(c.slowHz, double(s.slowIncrement) * kFs / 4294967296.0, 1e-4);
    EXPECT_NEAR(c.fastHz, double(s.fastIncrement) * kFs / 4294967296.0, 1e-3);
    const VoiceModel vm{s.slowPhase, s.fastPhase, s.slowIncrement, s.fastIncrement,
                        640.0, double(d.depthSamples()), c.shimmer * 0.001};
    if (c.dmodValue > 0.0f) {
      EXPECT_NEAR(-1485.71, vm.depth, 0.01);
    }
    const size_t frames = size_t(kFs * 4.1f);
    const Response r = Process(d, Sine1k(frames));
    const double a = 0.5 * 0.7, swing = std::fmax(std::fabs(vm.depth) * 0.55, 1.0);
    double worst = 0.0, lo = 1e9, hi = -1e9;
    for (size_t n = 2000; n + 32 < frames; n += 5) {
      const uint32_t kOffsets[3] = {0, 0u - 0x40000000u, 0x40000000u};
      double dv[3];
      for (int v = 0; v < 3; ++v) {
        dv[v] = vm.delay(n, kOffsets[v]);
        lo = std::fmin(lo, dv[v]);
        hi = std::fmax(hi, dv[v]);
      }
      auto phasor = [&](double dl) {
        return std::complex<double>(0, -a) * std::polar(1.0, -kOmega1k * dl);
      };
      const std::complex<double> left = phasor(dv[0]) + phasor(dv[1]);
      const std::complex<double> right = phasor(dv[1]) + phasor(dv[2]);
      worst = std::fmax(worst, std::abs(Demodulate1k(r.left, n) - left) / (a * kOmega1k));
      worst = std::fmax(worst, std::abs(Demodulate1k(r.right, n) - right) / (a * kOmega1k));
    }
    EXPECT_LT(worst, 0.02 * swing) << "speed " << c.speed << " depth " << c.depth;
    // The voices span 640 samples up to 640 + depth x (0.5 + shimmer / 1000).
    EXPECT_GE(lo, c.dmodValue > 0.0f ? 0.0 : 640.0);
    EXPECT_LE(hi, 640.0 + std::fmax(vm.depth, 0.0) * (0.5 + c.shimmer * 0.001) + 1e-6);
    Report(("19 voice delay error, samples, depth " + std::to_string(int(c.depth))).c_str(), worst);
  }
}

// With the depth pushed below zero the reads stop at the current frame: an impulse comes
// back within the 20 ms of the base delay and never from the far end of the line.
TEST(FxEnsemble, NegativeDepthReadsNoFurtherThanTheCurrentFrame) {
  E d(nullptr, 4);
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {E::kParamDepth, 1.0f}, {20, kDModSourceCc},
              {21, 0.0f}, {22, 1.0f}});
  ASSERT_LT(d.depthSamples(), -1000.0f);
  for (int k = 0; k < 20; ++k) {
    Process(d, std::vector<float>(1597, 0.0f));  // every part of the LFO cycles
    const Response r = Impulse(d, 8192);
    for (size_t i = 642; i < r.left.size(); ++i) {
      ASSERT_EQ(0.0f, r.left[i]) << i;
      ASSERT_EQ(0.0f, r.right[i]) << i;
    }
  }
}

TEST(FxEnsemble, DepthZeroIsTheInputTwentyMillisecondsLateAndTheTempoIsIgnored) {
  E d(nullptr, 4), tempo(nullptr, 4);
  Prepare(d, {{E::kParamDepth, 0.0f}, {kParamCmnDryWet, 0.5f}});  // wet 0.75
  Prepare(tempo, {{E::kParamDepth, 0.0f}, {kParamCmnDryWet, 0.5f}});
  tempo.setTempo(0, 200.0f);
  const Response r = Impulse(d, 1000), t = Impulse(tempo, 1000);
  EXPECT_EQ(640, FirstNonZero(r.left));
  EXPECT_NEAR(0.5 * 1.4 * 0.75, r.left[640], 1e-4);
  for (size_t i = 0; i < r.left.size(); ++i) {
    ASSERT_EQ(r.left[i], r.right[i]);
    ASSERT_EQ(r.left[i], t.left[i]);
  }
  EXPECT_FLOAT_EQ(0.5f, d.getDefaultParam(kParamCmnDryWet));
}

}  // namespace
