// The reverbs (effect numbers 52 to 55) and the reverbs with early reflections (56, 57):
// their lengths and gains, decay measured from impulse responses, damping, decorrelation,
// pre-delay and reflections, and the limits that keep them inside their lines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx052Dsp.h"
#include "audio/fx/CFx053Dsp.h"
#include "audio/fx/CFx054Dsp.h"
#include "audio/fx/CFx055Dsp.h"
#include "audio/fx/CFx056Dsp.h"
#include "audio/fx/CFx057Dsp.h"
#include "audio/fx/FxDspTable.h"
#include "tests/audio/FxMeasureKit.h"

namespace {

using namespace audio;
using namespace fxmeasure;

constexpr float kFs = 32000.0f;

struct ReverbCase {
  int effect;
  uint32_t combs48[4], allPasses48[4], leftTaps48[4], rightTaps48[4];
  float rtMax;
  float highDampMin;
  float rtTimes[3];  // seconds measured
};

const ReverbCase kCases[] = {
    {52, {5451, 5279, 4847, 4799}, {1247, 1631, 1104, 1824}, {2730, 954, 474, 1914},
     {234, 2634, 3834, 2874}, 10, 20, {1, 2.5f, 5}},
    {53, {7103, 6623, 5951, 5519}, {1395, 2603, 1850, 1135}, {2778, 2634, 1914, 1194},
     {3594, 1674, 1434, 714}, 10, 0, {1, 2.5f, 5}},
    {54, {5451, 5279, 4847, 4799}, {1247, 1631, 1104, 1824}, {2730, 954, 474, 1914},
     {234, 2634, 3834, 2874}, 10, 0, {1, 2.5f, 5}},
    {55, {7199, 6479, 6095, 5039}, {1247, 1727, 2784, 2880}, {1914, 474, 1434, 954},
     {234, 1194, 1194, 2874}, 10, 0, {1, 2.5f, 5}},
    {56, {4319, 3455, 2927, 2015}, {695, 431, 480, 672}, {767, 1405, 1064, 992}, {0, 0, 0, 0},
     3, 20, {0.5f, 1.5f, 3}},
    {57, {3119, 2639, 2495, 2111}, {695, 431, 480, 672}, {2, 234, 138, 992}, {0, 0, 0, 0}, 3,
     20, {0.5f, 1.5f, 3}},
};

bool HasReflections(const ReverbCase& c) { return c.effect >= 56; }

std::unique_ptr<CFxReverbDsp> Make(const ReverbCase& c) {
  std::unique_ptr<CFxDsp> d = createFxDsp(getFxDspIndex(c.effect), nullptr);
  return std::unique_ptr<CFxReverbDsp>(static_cast<CFxReverbDsp*>(d.release()));
}

// Class IDs by role: the reverbs with reflections insert ERLevel and ReverbLevel at 36, 37.
struct Ids {
  int time = 32, damp = 33, preDelay = 34, thru = 35, erLevel = -1, reverbLevel = -1, trim = 36;
  explicit Ids(const ReverbCase& c) {
    if (HasReflections(c)) { erLevel = 36; reverbLevel = 37; trim = 38; }
  }
};

float RtValue(const ReverbCase& c, float seconds) { return Norm(seconds, 0.1f, c.rtMax); }
float DampValue(const ReverbCase& c, float hz) { return Norm(hz, c.highDampMin, 20001.0f); }

// Fully wet, no thru, no damping, reflections off: the plain tail.
void PrepareTail(CFxReverbDsp& d, const ReverbCase& c, float rt, float damp = 20001.0f,
                 float preDelayMs = 0.0f) {
  const Ids id(c);
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {id.time, RtValue(c, rt)}, {id.damp, DampValue(c, damp)},
              {id.preDelay, preDelayMs / 200.0f}, {id.thru, 0.0f}});
  if (HasReflections(c)) {
    d.setParam(id.erLevel, 0, 0.0f);
    d.setParam(id.reverbLevel, 0, 1.0f);
  }
}

TEST(FxReverb, LengthsAt32kHzAreScaledFrom48kHz) {
  for (const ReverbCase& c : kCases) {
    auto d = Make(c);
    d->setSampleRate(kFs);
    const SFxReverbState& s = d->state();
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(c.combs48[k] * 2 / 3, s.comb[k]) << c.effect << " comb " << k;
      EXPECT_EQ(c.allPasses48[k] * 2 / 3, s.allPass[k]) << c.effect << " all-pass " << k;
      EXPECT_EQ(c.leftTaps48[k] * 2 / 3, s.leftTap[k]) << c.effect << " tap " << k;
      EXPECT_EQ(c.rightTaps48[k] * 2 / 3, s.rightTap[k]) << c.effect << " tap " << k;
    }
    if (HasReflections(c)) {
      const uint32_t kReflections48[4] = {585, 768, 1936, 2048};
      for (int k = 0; k < 4; ++k) EXPECT_EQ(kReflections48[k] * 2 / 3, s.reflection[k]);
    }
  }
  // The 2-sample output tap of 57 becomes one sample.
  auto d57 = Make(kCases[5]);
  d57->setSampleRate(kFs);
  EXPECT_EQ(1u, d57->state().leftTap[0]);
}

// Above 32 kHz the lines are too short for the longest settings: every length stays inside
// its line, and the output stays finite.
TEST(FxReverb, LengthsStayInsideTheirLines) {
  for (const ReverbCase& c : kCases) {
    for (float fs : {96000.0f, 192000.0f, 1.0e6f}) {
      auto d = Make(c);
      const Ids id(c);
      Prepare(*d, {{kParamCmnDryWet, 1.0f}, {id.preDelay, 1.0f}, {id.thru, 0.5f}}, fs);
      const SFxReverbState& s = d->state();
      EXPECT_EQ(8192u, s.preDelay) << c.effect << " at " << fs;
      for (int k = 0; k < 4; ++k) {
        EXPECT_LE(s.comb[k], 8192u);
        EXPECT_GE(s.comb[k], 1u);
        EXPECT_LE(s.allPass[k], 4096u);
        EXPECT_LE(s.leftTap[k], 8191u);
        EXPECT_LE(s.rightTap[k], 8191u);
        EXPECT_LE(s.reflection[k], 8192u - 64u);
        EXPECT_GE(s.damp[0], s.damp[k]);
      }
      std::vector<float> in(16384);
      for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.37f * float(i)) * 0.9f;
      const Response r = Process(*d, in);
      for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE(std::isfinite(r.left[i]) && std::isfinite(r.right[i])) << c.effect;
    }
  }
}

TEST(FxReverb, CombGainsFollowTheReverbTime) {
  auto d = Make(kCases[0]);
  d->setSampleRate(kFs);
  const struct { float v; float g1; float tolerance; } kGolden[] = {{1.0f, 0.9246f, 1e-4f},
                                                                    {0.0f, 0.00039f, 5e-6f}};
  for (const auto& g : kGolden) {
    d->setParam(32, 0, g.v);
    EXPECT_NEAR(g.g1, d->state().combGain[0], g.tolerance) << g.v;
    EXPECT_LT(d->state().combGain[1], 0.0f);  // alternating signs
    EXPECT_GT(d->state().combGain[2], 0.0f);
    EXPECT_LT(d->state().combGain[3], 0.0f);
  }
  // Out-of-range programs: the time is limited at use, the gains stay finite and below 1.
  for (const ReverbCase& c : kCases) {
    auto r = Make(c);
    r->setSampleRate(kFs);
    for (float v : {-1.0f, -0.0101f, 5.0f, 1e30f, -1e30f}) {
      r->setParam(32, 0, v);
      for (int k = 0; k < 4; ++k) {
        const float g = std::fabs(r->state().combGain[k]);
        EXPECT_TRUE(std::isfinite(g) && g > 0.0f && g < 1.0f) << c.effect << " v " << v;
      }
    }
  }
}

// Decay time of an all-pass's own echo train: its coefficient per pass.
double AllPassRt60(const SFxReverbState& s, int k) {
  return double(s.allPass[k]) / kFs * 60.0 / (-20.0 * std::log10(std::fabs(s.allPassCoeff[k])));
}

// The impulse response's energy decay is a straight line in dB whose slope is the reverb
// time, measured from the -5..-35 dB part (T30). An output all-pass that rings longer than
// a short reverb time (055's, 1.4 s and 1.7 s) sets the decay itself.
TEST(FxReverb, DecayMatchesTheReverbTime) {
  for (const ReverbCase& c : kCases) {
    for (float rt : c.rtTimes) {
      auto d = Make(c);
      PrepareTail(*d, c, rt);
      const Response r = Impulse(*d, size_t(kFs * std::fmax(rt, 1.7f) * 1.3f));
      for (const auto* x : {&r.left, &r.right}) {
        const Decay decay = T30(*x, kFs);
        const double expected = std::fmax(rt, AllPassRt60(d->state(), x == &r.left ? 2 : 3));
        EXPECT_NEAR(expected, decay.rt60, 0.1 * expected) << c.effect << " RT " << rt;
        EXPECT_LT(decay.maxDeviationDb, 3.0) << c.effect << " RT " << rt;
        if (x == &r.left) {
          char what[64];
          std::snprintf(what, sizeof what, "%d RT60 at %.1f s", c.effect, rt);
          Report(what, decay.rt60);
        }
      }
    }
  }
}

// High damping makes the top of the spectrum die away faster than the middle.
TEST(FxReverb, DampingShortensTheHighBand) {
  for (const ReverbCase& c : kCases) {
    const float rt = c.rtMax >= 5.0f ? 2.5f : 1.5f;
    double ratio[2];
    for (int damped = 0; damped < 2; ++damped) {
      auto d = Make(c);
      PrepareTail(*d, c, rt, damped ? 1500.0f : 20001.0f);
      const Response r = Impulse(*d, size_t(kFs * rt * 1.3f));
      const double high = T30(BandPass(r.left, 8000.0, 2.0, kFs), kFs).rt60;
      const double mid = T30(BandPass(r.left, 500.0, 2.0, kFs), kFs).rt60;
      ratio[damped] = high / mid;
    }
    EXPECT_GT(ratio[0], 0.8) << c.effect;
    EXPECT_LT(ratio[1], 0.7 * ratio[0]) << c.effect;
    char what[64];
    std::snprintf(what, sizeof what, "%d decay 8 kHz / 500 Hz, undamped", c.effect);
    Report(what, ratio[0]);
    std::snprintf(what, sizeof what, "%d decay 8 kHz / 500 Hz, damped at 1500 Hz", c.effect);
    Report(what, ratio[1]);
  }
}

TEST(FxReverb, OutputsAreDecorrelated) {
  for (const ReverbCase& c : kCases) {
    auto d = Make(c);
    PrepareTail(*d, c, c.rtTimes[1]);
    const Response r = Impulse(*d, size_t(kFs));
    const double corr = Correlation(r.left, r.right, size_t(kFs * 0.1f), size_t(kFs));
    EXPECT_LT(std::fabs(corr), 0.5) << c.effect;
    char what[64];
    std::snprintf(what, sizeof what, "%d L/R correlation of the tail", c.effect);
    Report(what, corr);
  }
}

// The onset moves by exactly the pre-delay; 0 ms still delays by one sample. The network's
// own latency: three frames of equaliser pipeline, then the shortest output tap.
TEST(FxReverb, OnsetMovesByThePreDelay) {
  for (const ReverbCase& c : kCases) {
    long onset0[2] = {0, 0};
    for (float ms : {0.0f, 1.0f, 37.5f, 100.0f, 200.0f}) {
      auto d = Make(c);
      PrepareTail(*d, c, 1.0f, 20001.0f, ms);
      const uint32_t length = uint32_t(ms * kFs * 0.001f + 1.0f);
      EXPECT_EQ(length, d->state().preDelay);
      const Response r = Impulse(*d, 8192);
      const long onset[2] = {FirstNonZero(r.left), FirstNonZero(r.right)};
      if (ms == 0.0f) {
        EXPECT_EQ(1u, d->state().preDelay);
        onset0[0] = onset[0];
        onset0[1] = onset[1];
        if (!HasReflections(c)) {
          uint32_t minL = 8192, minR = 8192;
          for (int k = 0; k < 4; ++k) {
            minL = std::min(minL, d->state().leftTap[k]);
            minR = std::min(minR, d->state().rightTap[k]);
          }
          EXPECT_EQ(long(3 + 1 + minL), onset[0]) << c.effect;
          EXPECT_EQ(long(3 + 1 + minR), onset[1]) << c.effect;
        } else {
          EXPECT_EQ(4, onset[0]) << c.effect;  // the comb's own output joins at once
        }
      }
      EXPECT_EQ(onset0[0] + long(length) - 1, onset[0]) << c.effect << " " << ms << " ms";
      EXPECT_EQ(onset0[1] + long(length) - 1, onset[1]) << c.effect << " " << ms << " ms";
    }
  }
}

// Thru 100 % adds the undelayed signal at full level: until the delayed copy arrives, the
// response is the 0 ms response one sample early.
TEST(FxReverb, PreDelayThruPassesTheUndelayedSignal) {
  for (const ReverbCase& c : kCases) {
    const Ids id(c);
    auto direct = Make(c);
    PrepareTail(*direct, c, 1.0f, 20001.0f, 0.0f);
    auto thru = Make(c);
    PrepareTail(*thru, c, 1.0f, 20001.0f, 200.0f);
    thru->setParam(id.thru, 0, 1.0f);
    const Response a = Impulse(*direct, 8000);
    const Response b = Impulse(*thru, 8000);
    const long first = FirstNonZero(b.left);
    EXPECT_EQ(FirstNonZero(a.left) - 1, first) << c.effect;
    for (size_t i = 0; i + 1 < 6400; ++i) {
      ASSERT_NEAR(a.left[i + 1], b.left[i], 1e-6f) << c.effect << " at " << i;
      ASSERT_NEAR(a.right[i + 1], b.right[i], 1e-6f) << c.effect << " at " << i;
    }
  }
}

// HighDamp 0 Hz (where the range allows it): comb 1 takes in nothing, the others pass only
// 1 - D_k / D_1 of theirs. Set while the reverb rings, it clears comb 1 instead of freezing
// its state as an offset that never decays.
TEST(FxReverb, HighDampAtZeroClosesTheFirstComb) {
  flushDenormalsOnThisThread();
  for (const ReverbCase& c : kCases) {
    if (c.highDampMin != 0.0f) continue;
    auto d = Make(c);
    PrepareTail(*d, c, 1.0f, 9000.0f);
    Impulse(*d, 4096);
    const SFxReverbState& s = d->state();
    ASSERT_NE(0.0f, s.lp[0]);
    d->setParam(33, 10, 0.0f);
    Process(*d, std::vector<float>(64, 0.0f));
    EXPECT_EQ(1.0f, s.damp[0]);
    for (int k = 1; k < 4; ++k) EXPECT_FLOAT_EQ(float(s.comb[k]) / float(s.comb[0]), s.damp[k]);
    const Response r = Process(*d, std::vector<float>(size_t(kFs * d->tailSeconds()), 0.0f));
    EXPECT_EQ(0.0f, s.lp[0]);
    EXPECT_EQ(0.0f, r.left.back()) << c.effect;
    EXPECT_EQ(0.0f, r.right.back()) << c.effect;
  }
}

// A loud input saturates inside the comb loop, not only at the output.
TEST(FxReverb, LoudInputSaturatesInTheLoop) {
  for (const ReverbCase& c : kCases) {
    auto d = Make(c);
    PrepareTail(*d, c, c.rtMax);
    std::vector<float> in(size_t(kFs * 2), 0.0f);
    for (size_t i = 0; i < in.size(); ++i) in[i] = (i / 40) % 2 ? 1.0f : -1.0f;
    const Response r = Process(*d, in);
    for (float lp : d->state().lp) EXPECT_LE(std::fabs(lp), 1.0f) << c.effect;
    for (size_t i = 0; i < in.size(); ++i) ASSERT_LE(std::fabs(r.left[i]), 1.0f);
  }
}

// Calls of any length give the same result as 64-frame blocks: longer ones run in chunks,
// shorter ones advance every line by exactly their length. Counters wrap without a trace.
TEST(FxReverb, CallLengthsAndCounterWrap) {
  for (const ReverbCase& c : kCases) {
    std::vector<float> in(4096);
    for (size_t i = 0; i < in.size(); ++i) in[i] = i < 600 ? std::sin(0.05f * float(i)) : 0.0f;
    Response ref;
    for (int block : {64, 13, 1000, 4096}) {
      auto d = Make(c);
      PrepareTail(*d, c, 2.0f, 5000.0f, 10.0f);
      if (block == 1000) d->advanceCounters(0xFFFFFFFFu - 1500u);
      const Response r = Process(*d, in, block);
      if (block == 64) { ref = r; continue; }
      for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(ref.left[i], r.left[i]) << c.effect << " block " << block << " at " << i;
        ASSERT_EQ(ref.right[i], r.right[i]) << c.effect << " block " << block << " at " << i;
      }
    }
  }
}

// With denormals flushed the tail reaches exact silence within the time the class states.
TEST(FxReverb, TailEndsInSilence) {
  flushDenormalsOnThisThread();
  for (const ReverbCase& c : kCases) {
    auto d = Make(c);
    PrepareTail(*d, c, 0.5f, 9000.0f);
    std::vector<float> loud(size_t(kFs * 0.3f));
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = std::sin(0.3f * float(i) + 0.001f * i * i);
    Process(*d, loud);
    const float tail = d->tailSeconds();
    EXPECT_LT(tail, 120.0f) << c.effect;
    const Response r = Process(*d, std::vector<float>(size_t(kFs * tail), 0.0f));
    const size_t end = r.left.size();
    for (size_t i = end - 64; i < end; ++i) {
      ASSERT_EQ(0.0f, r.left[i]) << c.effect;
      ASSERT_EQ(0.0f, r.right[i]) << c.effect;
    }
  }
}

// Reflections: four taps of the equalised input at the variant's times with gains
// e0..e3 x ERLevel, measured from the input (they stay when the pre-delay moves the tail).
TEST(FxReverbWithReflections, ReflectionTapsAndGains) {
  const float kPerPercent[4] = {0.0075f, 0.009999694f, 0.00375f, 0.0056249998f};
  for (const ReverbCase& c : {kCases[4], kCases[5]}) {
    for (float ms : {0.0f, 200.0f}) {
      for (float level : {100.0f, 40.0f}) {
        auto d = Make(c);
        const Ids id(c);
        PrepareTail(*d, c, 1.0f, 20001.0f, ms);
        d->setParam(id.erLevel, 0, level / 100.0f);
        d->setParam(id.reverbLevel, 0, 0.0f);
        const Response r = Impulse(*d, 4096, 0.5f);
        const SFxReverbState& s = d->state();
        const float b0 = s.stageA.b0;  // first sample of the equaliser's response
        EXPECT_EQ(long(3 + s.reflection[0]), FirstNonZero(r.left)) << c.effect;
        EXPECT_EQ(long(3 + s.reflection[1]), FirstNonZero(r.right)) << c.effect;
        for (int k = 0; k < 4; ++k) {
          const std::vector<float>& x = k % 2 ? r.right : r.left;
          const float expected = 0.5f * b0 * level * kPerPercent[k];
          EXPECT_NEAR(expected, x[3 + s.reflection[k]], 2e-4f * level / 100.0f)
              << c.effect << " reflection " << k << " at " << ms << " ms";
        }
        if (level == 100.0f && ms == 0.0f) {
          EXPECT_NEAR(0.75f, s.reflectionGain[0], 1e-6f);
          EXPECT_NEAR(0.9999694f, s.reflectionGain[1], 1e-6f);
          EXPECT_NEAR(0.375f, s.reflectionGain[2], 1e-6f);
          EXPECT_NEAR(0.5625f, s.reflectionGain[3], 1e-6f);
        }
      }
    }
  }
}

// ERLevel 0 leaves the tail scaled by ReverbLevel; ReverbLevel 0 only the reflections.
TEST(FxReverbWithReflections, LevelsSplitReflectionsAndTail) {
  for (const ReverbCase& c : {kCases[4], kCases[5]}) {
    const Ids id(c);
    auto full = Make(c), half = Make(c), reflections = Make(c);
    PrepareTail(*full, c, 1.0f);
    PrepareTail(*half, c, 1.0f);
    half->setParam(id.reverbLevel, 0, 0.5f);
    PrepareTail(*reflections, c, 1.0f);
    reflections->setParam(id.reverbLevel, 0, 0.0f);
    reflections->setParam(id.erLevel, 0, 1.0f);
    const Response a = Impulse(*full, 16000), b = Impulse(*half, 16000);
    const Response e = Impulse(*reflections, 16000);
    double tailEnergy = 0, earlyEnergy = 0;
    for (size_t i = 0; i < a.left.size(); ++i) {
      ASSERT_NEAR(0.5f * a.left[i], b.left[i], 1e-6f) << c.effect << " at " << i;
      ASSERT_NEAR(0.5f * a.right[i], b.right[i], 1e-6f) << c.effect << " at " << i;
      (i < 3000 ? earlyEnergy : tailEnergy) += double(e.left[i]) * e.left[i];
    }
    EXPECT_GT(earlyEnergy, 0.01);
    EXPECT_LT(tailEnergy, 1e-9 * earlyEnergy) << c.effect;
  }
}

TEST(FxReverb, ParametersAndDefaults) {
  const struct { int effect; float dryWet; float rt; float damp; float thru; } kDefaults[] = {
      {52, 0.2f, 3, 9198, 20}, {53, 0.2f, 3, 14493, 20}, {54, 0.2f, 2.5f, 9198, 20},
      {55, 0.2f, 2.5f, 9198, 20}, {56, 0.3f, 3, 20001, 0}, {57, 0.3f, 3, 20001, 0}};
  for (const auto& k : kDefaults) {
    const ReverbCase& c = kCases[k.effect - 52];
    auto d = Make(c);
    EXPECT_FLOAT_EQ(k.dryWet, d->getDefaultParam(kParamCmnDryWet)) << k.effect;
    EXPECT_FLOAT_EQ(RtValue(c, k.rt), d->getDefaultParam(32)) << k.effect;
    EXPECT_FLOAT_EQ(DampValue(c, k.damp), d->getDefaultParam(33)) << k.effect;
    EXPECT_FLOAT_EQ(k.thru / 100.0f, d->getDefaultParam(35)) << k.effect;
    EXPECT_FLOAT_EQ(0.3f, d->setParam(34, 0, 0.3f));
    EXPECT_FLOAT_EQ(0.3f, d->getParam(34));
    const int last = HasReflections(c) ? 40 : 38;
    EXPECT_EQ(0.0f, d->getParam(last + 1));
    EXPECT_EQ(0.0f, d->getDefaultParam(last + 1));
    EXPECT_NE(0.0f, d->getDefaultParam(last - 1));  // the shelves sit mid-range
  }
}

// Packed settings: reverb time in tenths of a second, damping as 100 minus the byte, the
// shelves as signed dB.
TEST(FxReverb, PackedSettings) {
  SPackedFxSetting p{};
  p.bytes[0] = 30;   // 3.0 s
  p.bytes[1] = 40;   // high damping 60 %
  p.bytes[2] = 100;  // 100 ms
  p.bytes[7] = 256 - 6;  // -6 dB low shelf
  p.bytes[9] = 25;
  float program[64] = {};
  auto d = Make(kCases[0]);
  ASSERT_EQ(0, d->convParam(p, program));
  EXPECT_FLOAT_EQ(29.0f / 99.0f, program[32]);
  EXPECT_FLOAT_EQ(0.6f, program[33]);
  EXPECT_FLOAT_EQ(0.5f, program[34]);
  EXPECT_FLOAT_EQ(9.0f / 30.0f, program[37]);
  EXPECT_FLOAT_EQ(0.25f, program[1]);
  auto e = Make(kCases[4]);
  p.bytes[4] = 70;
  ASSERT_EQ(0, e->convParam(p, program));
  EXPECT_FLOAT_EQ(29.0f / 29.0f, program[32]);
  EXPECT_FLOAT_EQ(0.7f, program[36]);
}

}  // namespace
