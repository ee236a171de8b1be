// The building blocks of the modulation and delay effects: LFO shapes, phases, increments and
// the rate law; depth, delay-time and chain laws; dry/wet laws; damping; the modulated read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDampedFeedback.h"
#include "audio/fx/FxDelayLaws.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxLfo.h"
#include "audio/fx/FxModulatedRead.h"
#include "audio/fx/FxShelvingEq.h"
#include "audio/fx/FxWorkBuffer.h"

namespace {

using namespace audio;

// Pins the small numeric functions behind the effects to worked values, mostly from tables of
// inputs and expected results. Settings go in as parameter steps or normalized amounts and come
// out as phase increments, sample delays or gains; the later tests run audio samples through a
// feedback write, a ring read and a filter pair. Limits, joins, NaN and infinity get their own
// rows. Sequences that reuse one struct depend on the values set before them. At this rate one
// millisecond is 32 samples.
constexpr float kFs = 32000.0f;

TEST(FxLfo, ShapesAndBend) {
  // The sine is a parabola, not a true sine: at p = 0.25 it gives 0.5 - 2 x 0.25 x 0.75 = 0.125,
  // where a real sine would give about 0.146.
  const struct { float p; bool triangle; float k; float expected; } kCases[] = {
      {0.0f, false, 0, 0.5f},  {0.5f, false, 0, 0.0f},  {-0.5f, false, 0, 1.0f},
      {-1.0f, false, 0, 0.5f}, {0.25f, false, 0, 0.125f}, {0.0f, true, 0, 0.0f},
      {0.5f, true, 0, 0.5f},   {-0.5f, true, 0, 0.5f},  {-1.0f, true, 0, 1.0f},
      {0.5f, true, 1, 0.25f},  {0.5f, true, -1, 0.75f}, {-0.5f, false, 1, 1.0f},
      {0.0f, false, -1, 0.75f}, {0.5f, false, 1, 0.0f}};
  for (const auto& c : kCases)
    EXPECT_FLOAT_EQ(c.expected, fxLfoBend(fxLfoShape(c.p, c.triangle), c.k))
        << "p " << c.p << (c.triangle ? " triangle" : " sine") << " k " << c.k;
  // The unsigned phase is read as a signed fraction of half a cycle, so the top bit alone means
  // -1.
  EXPECT_EQ(-1.0f, fxLfoPhaseValue(0x80000000u));
  EXPECT_EQ(0.5f, fxLfoPhaseValue(0x40000000u));
  EXPECT_EQ(0.0f, fxLfoPhaseValue(0u));
  // The accumulator wraps: a full cycle of increments comes back to the start.
  SFxLfo lfo{0x40000000u, 0, 0xC0000000u};
  fxLfoStep(lfo);
  EXPECT_EQ(0u, lfo.phase);
}

TEST(FxLfo, PhaseOffsetsAndIncrements) {
  // The offset is minus the degrees times 11930465. 180 x 11930465 = 2147483700 exceeds 2^31 by
  // 52, so each end is limited to the signed 32-bit range instead of wrapping.
  EXPECT_EQ(0x80000000u, fxLfoPhaseOffset(180.0f));  // both ends are half a cycle
  EXPECT_EQ(0x7FFFFFFFu, fxLfoPhaseOffset(-180.0f));
  EXPECT_EQ(0u, fxLfoPhaseOffset(0.0f));
  EXPECT_EQ(uint32_t(-90 * 11930465), fxLfoPhaseOffset(90.0f));
  EXPECT_FLOAT_EQ(0.5f, fxLfoShape(fxLfoPhaseValue(0u + fxLfoPhaseOffset(180.0f)), true) - 0.5f);
  // Increments are truncated: 2^32 / 32000 = 134217.7 gives 134217. Half the sample rate and above
  // stop at 0x7FFFFFFF, while negative and NaN rates stand still.
  const struct { float hz; uint32_t inc; } kCases[] = {
      {1.0f, 134217u}, {20.0f, 2684354u}, {0.0f, 0u}, {-3.0f, 0u}, {16000.0f, 0x7FFFFFFFu},
      {1e9f, 0x7FFFFFFFu}, {std::numeric_limits<float>::quiet_NaN(), 0u},
      {std::numeric_limits<float>::infinity(), 0x7FFFFFFFu}};
  for (const auto& c : kCases) EXPECT_EQ(c.inc, fxLfoIncrement(c.hz, kFs)) << c.hz;
}

TEST(FxLfo, RateLaw) {
  SFxCommonArea a = fxDefaultCommonArea();
  SFxLfoRate r;
  const struct { float freq; float expected; } kFree[] = {{1, 0.02f}, {50, 1.0f}, {100, 2.0f},
                                                          {160, 5.0f}, {210, 10.0f}, {230, 20.0f}};
  for (const auto& c : kFree) {
    r.lfoFreq = c.freq;
    EXPECT_FLOAT_EQ(c.expected, fxLfoRateHz(r, a)) << c.freq;
  }
  // DMod slot 0 moves the free rate along the signed curve, never past 0.02..20 Hz.
  a.dmodAmount[0] = 1.0f;  // +115 steps
  a.dmodEffective[0] = 1.0f;
  r.lfoFreq = 230;
  EXPECT_FLOAT_EQ(20.0f, fxLfoRateHz(r, a));
  r.lfoFreq = 50;
  EXPECT_FLOAT_EQ(20.0f, fxLfoRateHz(r, a));  // 1 + 20
  a.dmodEffective[0] = -1.0f;
  EXPECT_FLOAT_EQ(0.02f, fxLfoRateHz(r, a));
  // An amount of 0.5 is neutral, so the rate returns to its own 1 Hz although the effective value
  // is still -1.
  a.dmodAmount[0] = 0.5f;
  EXPECT_FLOAT_EQ(1.0f, fxLfoRateHz(r, a));
  // Synced: the BPM parameter from 40 up, the system tempo at 39; DMod has no say.
  r.bpmSync = true;
  r.bpm = 120;
  // Base note 6 counts as a quarter: 120 BPM is two a second, and four of them per cycle give 0.5
  // Hz.
  r.baseNote = 6;
  r.times = 4;
  // With the effective value still at -1, this would pull a free rate down to 0.02 Hz.
  a.dmodAmount[0] = 1.0f;
  EXPECT_FLOAT_EQ(0.5f, fxLfoRateHz(r, a));
  r.bpm = 39;
  a.tempo = 90;
  EXPECT_FLOAT_EQ(90.0f / 240.0f, fxLfoRateHz(r, a));
  r.bpm = 40;
  EXPECT_FLOAT_EQ(40.0f / 240.0f, fxLfoRateHz(r, a));
  r.baseNote = 2;  // sixteenths
  r.times = 1;
  r.bpm = 240;
  EXPECT_FLOAT_EQ(16.0f, fxLfoRateHz(r, a));
  // An extreme system tempo saturates the increment instead of wrapping it.
  r.bpm = 39;
  a.tempo = 3e38f;
  EXPECT_EQ(0x7FFFFFFFu, fxLfoIncrement(fxLfoRateHz(r, a), kFs));
}

TEST(FxDelayLaws, SegmentJoins) {
  // Three linear segments, each steeper than the last: about 1.14 samples per step up to 40, 2.29
  // up to 80 and 9.14 up to 100.
  const struct { float depth; float samples; } kDepth[] = {
      {0, 0}, {20, 320 * 0.2f * 5 / 14}, {40, 320.0f / 7}, {80, 320.0f * 3 / 7}, {100, 320}};
  for (const auto& c : kDepth)
    EXPECT_NEAR(c.samples, fxDepthSamples(c.depth, kFs), 1e-3) << c.depth;
  for (float join : {40.0f, 80.0f})  // continuous across the joins
    EXPECT_NEAR(fxDepthSamples(join, kFs), fxDepthSamples(join - 0.001f, kFs), 0.01f);
  const struct { float step; float ms; } kTime[] = {
      {0, 0}, {25, 2.5f}, {99, 9.9f}, {100, 10}, {140, 50}};
  for (const auto& c : kTime)
    EXPECT_NEAR(c.ms * 32, fxDelayTimeSamples(c.step, kFs), 1e-3) << c.step;
  // Unlike the delay time, this law jumps: step 74 is 7.4 ms and step 75 is 10 ms, after which it
  // again gains 0.1 ms per step.
  const struct { float step; float ms; } kChain[] = {
      {0, 0}, {49, 4.9f}, {50, 5}, {74, 7.4f}, {75, 10}, {115, 14}};
  for (const auto& c : kChain)
    EXPECT_NEAR(c.ms * 32, fxChainDelaySamples(c.step, kFs), 1e-3) << c.step;
}

TEST(FxDryWetLaws, UnipolarAndBipolar) {
  // Both gains bend at the middle. Wet rises by 1.5u to 0.75, then by 0.5u; dry falls slowly
  // first, then fast: u = 0.8 gives 0.5 + 0.4 = 0.9 wet and 1.5 x 0.2 = 0.3 dry.
  const struct { float u, wet, dry; } kUni[] = {
      {0, 0, 1}, {0.25f, 0.375f, 0.875f}, {0.5f, 0.75f, 0.75f}, {0.8f, 0.9f, 0.3f}, {1, 1, 0}};
  for (const auto& c : kUni) {
    EXPECT_FLOAT_EQ(c.wet, fxUnipolarDryWet(c.u).wet) << c.u;
    EXPECT_FLOAT_EQ(c.dry, fxUnipolarDryWet(c.u).dry) << c.u;
  }
  // The same law applied to the size of e, with its sign carried by the wet gain alone.
  const struct { float e, wet, dry; } kBi[] = {
      {0, 0, 1},          {0.5f, 0.75f, 0.75f},   {-0.5f, -0.75f, 0.75f}, {1, 1, 0},
      {-1, -1, 0},        {0.7f, 0.85f, 0.45f},   {-0.7f, -0.85f, 0.45f}, {0.2f, 0.3f, 0.9f},
      {-0.2f, -0.3f, 0.9f}};
  for (const auto& c : kBi) {
    EXPECT_NEAR(c.wet, fxBipolarDryWet(c.e).wet, 1e-6) << c.e;
    EXPECT_NEAR(c.dry, fxBipolarDryWet(c.e).dry, 1e-6) << c.e;
  }
  SFxCommonArea a = fxDefaultCommonArea();
  a.dryWet = 0.8f;
  a.dryWetDModAmount = 1.0f;
  a.dryWetDModEffective = 0.5f;
  // Amount 1 maps to +1, so 0.8 + 0.5 = 1.3 is limited to 1; the bipolar law limits 0.6 + 0.5
  // likewise.
  EXPECT_EQ(1.0f, fxEffectiveDryWet(a, EFxDryWetLaw::kUnipolar));
  EXPECT_EQ(1.0f, fxEffectiveDryWet(a, EFxDryWetLaw::kBipolar));
  a.dryWetDModAmount = 0.0f;
  EXPECT_FLOAT_EQ(0.3f, fxEffectiveDryWet(a, EFxDryWetLaw::kUnipolar));
  EXPECT_FLOAT_EQ(0.1f, fxEffectiveDryWet(a, EFxDryWetLaw::kBipolar));  // 1.6 - 1 - 0.5
  a.dryWet = 0.0f;
  EXPECT_EQ(0.0f, fxEffectiveDryWet(a, EFxDryWetLaw::kUnipolar));
  EXPECT_EQ(-1.0f, fxEffectiveDryWet(a, EFxDryWetLaw::kBipolar));
}

TEST(FxDamping, TopValueSwitchesItOff) {
  // Above 20000 the coefficient drops to exactly 0 rather than following the exponential, which
  // still leaves about 0.02 at 20000.
  EXPECT_EQ(0.0f, fxDampCoefficient(20001.0f, kFs));
  EXPECT_NEAR(std::exp(-2 * M_PI * 20000 / 32000), fxDampCoefficient(20000.0f, kFs), 1e-6);
  EXPECT_EQ(1.0f, fxDampCoefficient(0.0f, kFs));
  EXPECT_FLOAT_EQ(0.99996943f, fxFeedbackGain(100.0f));
  float lp = 0.0f;
  // 0.9 + 0.5 overshoots and is limited to the largest float below 1. The negative limit is
  // exactly -1, as in signed fixed point.
  EXPECT_EQ(0.99999994f, fxDampedFeedbackWrite(0.9f, fxFeedbackGain(100), 0.0f, lp, 0.5f));
  EXPECT_EQ(0.5f, lp);  // no damping: the previous read passes unchanged
  EXPECT_EQ(-1.0f, fxDampedFeedbackWrite(-0.9f, fxFeedbackGain(100), 0.0f, lp, -0.5f));
}

TEST(FxModulatedRead, DelayIsLimitedToTheRing) {
  static TDelayRing<1024> ring;  // a whole ring, outside the stack
  ring.writePos = 0xFFFFFF00u;   // positions wrap through zero
  // Writing twice the ring's length overwrites every slot, leaving 1024 to 2047; the position
  // passes zero after 256 writes.
  for (int i = 0; i < 2048; ++i) ring.write(float(i));
  // Newest 2047, oldest kept 1024.
  const struct { float delta; float expected; } kCases[] = {
      {0.0f, 2047}, {1.5f, 2045.5f}, {-3.0f, 2047}, {-1e30f, 2047},
      {1022.0f, 1025}, {1022.5f, 1025}, {5000.0f, 1025}, {1e30f, 1025},
      {std::numeric_limits<float>::quiet_NaN(), 2047}};
  for (const auto& c : kCases)
    EXPECT_FLOAT_EQ(c.expected, fxModulatedRead(ring, c.delta)) << c.delta;
}

TEST(FxShelvingEq, PairIsTransparentAtZeroDbAndPipelined) {
  const SFxShelfPair p = fxShelfPairDesign(0.0f, 0.0f, kFs);
  SFxShelfPairState s{};
  EXPECT_EQ(0.0f, fxShelfPairTick(p, s, 1.0f));  // one frame of pipeline
  EXPECT_NEAR(1.0f, fxShelfPairTick(p, s, 0.0f), 1e-6f);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(0.0f, fxShelfPairTick(p, s, 0.0f), 1e-6f);
  // +15 dB low shelf: DC gain 10^(15/20).
  const SFxShelfPair low = fxShelfPairDesign(15.0f, 0.0f, kFs);
  SFxShelfPairState t{};
  float y = 0.0f;
  // The filter starts from rest, so it runs long enough to settle before its DC level is compared.
  for (int i = 0; i < 4000; ++i) y = fxShelfPairTick(low, t, 0.1f);
  EXPECT_NEAR(0.1f * 5.6234133f, y, 1e-3f);
}

}  // namespace
