// The four-tap chorus (18) and the ensemble (19): each tap's and voice's delay trajectory
// from phase demodulation of a 1 kHz sine, tap times and pans at the exact sample, the
// feedback loop, and the depth laws under DMod slot 1 held at or above the current frame.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx018Dsp.h"
#include "audio/fx/CFx019Dsp.h"
#include "audio/fx/FxLfo.h"
#include "tests/audio/FxMeasureKit.h"

namespace {

using namespace audio;
using namespace fxmeasure;

constexpr float kFs = 32000.0f;
constexpr float kDModSourceCc = 1.5f / 28.0f;  // a controller: the effective value is v
using Q = CFx018Dsp;
using E = CFx019Dsp;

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
      auto phasor = [&](double dl) { return std::complex<double>(0, -a) * std::polar(1.0, -kOmega1k * dl); };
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
