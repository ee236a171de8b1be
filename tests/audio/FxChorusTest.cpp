// Stereo chorus (effect number 16): the delay trajectory of each output, measured by phase
// demodulation of a 1 kHz sine, against the LFO's shape, phase and rate; dry/wet polarity,
// trim, tempo sync and the DMod slots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx016Dsp.h"
#include "audio/fx/FxDelayLaws.h"
#include "tests/audio/FxMeasureKit.h"

namespace {

using namespace audio;
using namespace fxmeasure;

// 1 kHz at this rate is exactly 32 samples a cycle, which the phase unwrapping in the trajectory
// test relies on.
constexpr float kFs = 32000.0f;
using C = CFx016Dsp;

// Inputs for one trajectory run, in display units; the test turns them into 0 to 1 parameters, so
// a phase of 90 becomes (90 + 180) / 360 = 0.75 and a curve step of 25 becomes 25 / 140.
struct ChorusCase {
  const char* what;
  float waveform;   // normalised: 0 triangle, 1 sine
  float phaseDeg;
  float depth;      // %
  float preL, preR; // curve steps
};

// The cases at 0 and at plus or minus 180 degrees also get the left-against-right check at the end
// of the loop; the 90 degree case is held to the model alone.
const ChorusCase kCases[] = {
    {"triangle, opposite", 0.0f, 180, 40, 25, 20},
    {"sine, opposite", 1.0f, 180, 40, 25, 20},
    {"triangle, equal", 0.0f, 0, 40, 25, 20},
    {"sine, quarter", 1.0f, 90, 70, 10, 60},
    {"triangle, longest", 0.0f, -180, 100, 140, 140},
};

// Each output's delay follows pre-delay + depth x the LFO shape at the LFO's own phase, one
// frame later for the equaliser's pipeline; within 2 % of the depth.
TEST(FxChorus, DelayTrajectoryFollowsTheLfo) {
  for (const ChorusCase& c : kCases) {
    C d(nullptr, 4);
    // The LFO rate is left at its default, which the assertion on the increment pins at 1 Hz.
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {C::kParamLFOWaveform, c.waveform},
                {C::kParamLFOPhase, Norm(c.phaseDeg, -180, 180)},
                {C::kParamDepth, c.depth / 100.0f}, {C::kParamLPreDelayTime, c.preL / 140.0f},
                {C::kParamRPreDelayTime, c.preR / 140.0f}});
    const SFx016State& s = d.state();
    // A full LFO cycle is 2^32 phase units, so 1 Hz at 32000 Hz is 134217.7 a sample, cut to
    // 134217.
    ASSERT_EQ(uint32_t(4294967296.0 / 32000.0), s.lfo.increment);  // 1 Hz
    // Copied before processing because s refers to the live state, whose phase moves on as the
    // audio runs; the model needs the starting phase.
    const uint32_t phase0 = s.lfo.phase, inc = s.lfo.increment, offset = s.lfo.offsetR;
    const double depth = fxDepthSamples(c.depth, kFs);
    const double pre[2] = {fxDelayTimeSamples(c.preL, kFs), fxDelayTimeSamples(c.preR, kFs)};
    const Response r = Process(d, Sine1k(size_t(kFs * 2.2f)));
    // Skips the first 0.1 s. The remaining 2.1 s still spans two full LFO cycles, so both ends of
    // the swing occur in the measured range.
    const size_t from = 3200, to = size_t(kFs * 2.2f) - 32;
    const std::vector<double> measured[2] = {DelayTrajectory(r.left, from, to),
                                             DelayTrajectory(r.right, from, to)};
    for (int ch = 0; ch < 2; ++ch) {
      // The sine fixes the delay up to whole cycles: take the cycle nearest the model.
      auto model = [&](size_t n) {
        // Output sample n uses the phase after n + 1 increments. The unsigned sum wraps at 2^32,
        // exactly one LFO cycle, so no explicit modulo is needed.
        const uint32_t phase = phase0 + uint32_t(n + 1) * inc + (ch ? offset : 0u);
        return pre[ch] + 1.0 + depth * fxLfoShape(fxLfoPhaseValue(phase), c.waveform < 0.5f);
      };
      // One shift, taken from the first point, serves the whole trajectory. With a model of 100
      // and a measured 5, 95 / 32 rounds to 3 and the shift is 96, giving 101. A later slip of a
      // cycle is not absorbed and shows up as an error of 32 samples.
      const double shift = 32.0 * std::round((model(from) - measured[ch][0]) / 32.0);
      double worst = 0.0, lo = 1e9, hi = -1e9;
      for (size_t j = 0; j < measured[ch].size(); ++j) {
        const double m = measured[ch][j] + shift;
        worst = std::fmax(worst, std::fabs(m - model(from + j)));
        lo = std::fmin(lo, m);
        hi = std::fmax(hi, m);
      }
      EXPECT_LT(worst, 0.02 * depth) << c.what << (ch ? " right" : " left");
      if (ch == 0) {
        const std::string what = std::string("16 delay error, % of depth, ") + c.what;
        Report(what.c_str(), 100.0 * worst / depth);
      }
      EXPECT_NEAR(pre[ch] + 1.0, lo, 0.02 * depth) << c.what;  // the swing's ends
      EXPECT_NEAR(pre[ch] + 1.0 + depth, hi, 0.02 * depth) << c.what;
    }
    // Phase 0: the same modulation; 180: opposite, the two swings cancel.
    if (c.phaseDeg == 0.0f || std::fabs(c.phaseDeg) == 180.0f) {
      double worst = 0.0;
      // Subtracting each side's first value removes the differing pre-delays and any whole-cycle
      // offset, leaving movement alone. At 180 degrees one side rises as the other falls, so the
      // sum stays near zero.
      for (size_t j = 0; j + 64 < measured[0].size(); j += 7) {
        const double l = measured[0][j] - measured[0][0], rr = measured[1][j] - measured[1][0];
        worst = std::fmax(worst, c.phaseDeg == 0.0f ? std::fabs(l - rr) : std::fabs(l + rr));
      }
      EXPECT_LT(worst, 0.02 * depth) << c.what;
    }
  }
}

TEST(FxChorus, NegativeDryWetInvertsAndTrimActsOnTheReturn) {
  const std::vector<float> in = Sine1k(8000);
  C plus(nullptr, 4), minus(nullptr, 4), trimmed(nullptr, 4), zero(nullptr, 4);
  Prepare(plus, {{kParamCmnDryWet, 0.85f}});   // +70
  Prepare(minus, {{kParamCmnDryWet, 0.15f}});  // -70
  Prepare(trimmed, {{kParamCmnDryWet, 0.85f}, {C::kParamEQTrim, 0.0f}});  // -24 dB
  Prepare(zero, {{kParamCmnDryWet, 0.5f}});
  const Response a = Process(plus, in), b = Process(minus, in), t = Process(trimmed, in),
                 z = Process(zero, in);
  double peak = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(-a.left[i], b.left[i], 1e-6f) << i;
    ASSERT_NEAR(-a.right[i], b.right[i], 1e-6f) << i;
    // -24 dB is 10^(-24/20) = 0.0631. Scaling the whole output by it also shows that no untrimmed
    // dry signal is mixed into the return.
    ASSERT_NEAR(a.left[i] * 0.063095734f, t.left[i], 1e-6f) << i;
    ASSERT_EQ(0.0f, z.left[i]);
    peak = std::fmax(peak, std::fabs(a.left[i]));
  }
  // The comparisons above would also pass on silent outputs; requiring a peak near 0.425 rules
  // that out.
  EXPECT_NEAR(0.5 * 0.85, peak, 0.01);  // wet gain 0.85 at +70
  EXPECT_FLOAT_EQ(0.85f, plus.getDefaultParam(kParamCmnDryWet));
}

TEST(FxChorus, RateParametersAndTempo) {
  C d(nullptr, 4);
  d.setSampleRate(kFs);
  // The note and multiplier values sit mid-slot, away from rounding edges: 4.5 / 8 falls in slot 4
  // and comes back as 4 / 7, 3.5 / 16 in slot 3 and comes back as 3 / 15.
  const float kBpm120 = Norm(120, 39, 240), kQuarter = 4.5f / 8.0f, kFour = 3.5f / 16.0f;
  d.setParam(C::kParamLFOFreq, 0, 0.0f);
  EXPECT_FLOAT_EQ(0.02f, d.lfoRateHz());
  d.setParam(C::kParamLFOFreq, 0, 1.0f);
  EXPECT_FLOAT_EQ(20.0f, d.lfoRateHz());
  EXPECT_EQ(fxLfoIncrement(20.0f, kFs), d.state().lfo.increment);
  EXPECT_EQ(1.0f, d.setParam(C::kParamBPMMIDISync, 0, 0.7f));
  d.setParam(C::kParamBPM, 0, kBpm120);
  EXPECT_FLOAT_EQ(4.0f / 7.0f, d.setParam(C::kParamBPMBaseNote, 0, kQuarter));  // index 6
  EXPECT_FLOAT_EQ(3.0f / 15.0f, d.setParam(C::kParamBPMTimes, 0, kFour));       // 4
  // 120 BPM is 2 quarter notes a second, and a cycle of four quarters gives 120 / 240 = 0.5 Hz.
  EXPECT_FLOAT_EQ(0.5f, d.lfoRateHz());
  const uint32_t locked = d.state().lfo.increment;
  EXPECT_EQ(fxLfoIncrement(0.5f, kFs), locked);
  d.setTempo(0, 90.0f);  // BPM above 39 ignores the tempo
  EXPECT_EQ(locked, d.state().lfo.increment);
  // The 90 BPM sent while it was being ignored was still stored, so it takes effect here without
  // another tempo call.
  d.setParam(C::kParamBPM, 0, 0.0f);  // 39: the system tempo
  EXPECT_EQ(fxLfoIncrement(90.0f / 240.0f, kFs), d.state().lfo.increment);
  d.setTempo(0, 150.0f);
  EXPECT_EQ(fxLfoIncrement(150.0f / 240.0f, kFs), d.state().lfo.increment);
  // DMod slot 0 moves the free rate (and only that); slot 1 changes nothing.
  d.setParam(C::kParamBPMMIDISync, 0, 0.0f);
  // No audio is processed in this test: parameter writes alone must update both the reported rate
  // and the increment.
  d.setParam(C::kParamLFOFreq, 0, Norm(50, 1, 230));
  d.setParam(kParamCmnDMod0Source, 0, 9.5f / 28.0f);
  d.setParam(kParamCmnDMod0Amount, 0, 1.0f);
  d.setParam(kParamCmnDMod0Value, 0, 0.5f);
  EXPECT_NEAR(1.0f + 2.75f, d.lfoRateHz(), 1e-4);  // the signed curve at 115 x 0.5
  EXPECT_EQ(fxLfoIncrement(d.lfoRateHz(), kFs), d.state().lfo.increment);
}

TEST(FxChorus, DModSlotOneIsSilent) {
  const std::vector<float> in = Sine1k(6000);
  C a(nullptr, 4), b(nullptr, 4);
  Prepare(a, {{kParamCmnDryWet, 1.0f}});
  Prepare(b, {{kParamCmnDryWet, 1.0f}, {20, 9.5f / 28.0f}, {21, 1.0f}, {22, 0.9f}});
  const Response ra = Process(a, in), rb = Process(b, in);
  // Exact equality, since even a slight modulation of the sound would change some sample.
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(ra.left[i], rb.left[i]);
}

TEST(FxChorus, ParametersAndPackedSettings) {
  C d(nullptr, 4);
  EXPECT_EQ(0.0f, d.setParam(C::kParamLFOWaveform, 0, 0.3f));
  // The triangle flag is -1 when set, not 1.
  EXPECT_EQ(-1, d.state().triangle);
  EXPECT_EQ(1.0f, d.setParam(C::kParamLFOWaveform, 0, 0.6f));
  EXPECT_EQ(0, d.state().triangle);
  // Setting returns the snapped value, 1, while reading gives back the raw 0.6 that was written.
  EXPECT_FLOAT_EQ(0.6f, d.getParam(C::kParamLFOWaveform));
  EXPECT_FLOAT_EQ(1.0f, d.getDefaultParam(C::kParamLFOPhase));
  EXPECT_FLOAT_EQ(40.0f / 100.0f, d.getDefaultParam(C::kParamDepth));
  EXPECT_EQ(0.0f, d.getParam(C::kParamLast + 1));
  SPackedFxSetting p{};
  p.bytes[0] = 51;            // LFOFreq 50
  p.bytes[7] = 70;            // DryWet +70
  // The upper seven bits hold the phase in signed steps of 10 degrees, so 9 becomes (9 + 18) / 36
  // = 0.75; the lowest bit picks the waveform.
  p.bytes[12] = (9 << 1) | 1;  // LFOPhase +90 degrees, sine
  p.bytes[13] = (50 << 1) | 1; // EQTrim half-way, BPM sync
  p.bytes[14] = 120;
  // The byte is split 3 and 6: the upper part becomes 3 / 15, while the low three bits, 6, come
  // out as 4 / 7, the value the tempo test gets for a quarter note.
  p.bytes[15] = (3 << 3) | 6;  // times 4, base note 6... as the index itself
  float program[64] = {};
  ASSERT_EQ(0, d.convParam(p, program));
  EXPECT_FLOAT_EQ(50.0f / 229.0f, program[C::kParamLFOFreq]);
  EXPECT_FLOAT_EQ(170.0f / 200.0f, program[kParamCmnDryWet]);
  EXPECT_FLOAT_EQ(27.0f / 36.0f, program[C::kParamLFOPhase]);
  EXPECT_EQ(1.0f, program[C::kParamLFOWaveform]);
  EXPECT_EQ(1.0f, program[C::kParamBPMMIDISync]);
  EXPECT_FLOAT_EQ(0.5f, program[C::kParamEQTrim]);
  EXPECT_FLOAT_EQ(81.0f / 201.0f, program[C::kParamBPM]);
  EXPECT_FLOAT_EQ(3.0f / 15.0f, program[C::kParamBPMTimes]);
  EXPECT_FLOAT_EQ(4.0f / 7.0f, program[C::kParamBPMBaseNote]);
}

TEST(FxChorus, TailEndsInSilence) {
  // Needed for the exact zero checks: a decaying filter can otherwise linger in denormal values
  // instead of reaching 0.
  flushDenormalsOnThisThread();
  C d(nullptr, 4);
  // Full depth, the longest left pre-delay and top EQ gain stretch the tail that tailSeconds has
  // to cover.
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {C::kParamDepth, 1.0f}, {C::kParamLPreDelayTime, 1.0f},
              {C::kParamLEQGain, 1.0f}});
  Process(d, Sine1k(4000));
  const Response r = Process(d, std::vector<float>(size_t(kFs * d.tailSeconds()), 0.0f));
  // The subtraction is unsigned, so the tail must be at least 64 samples, 2 ms, or the start index
  // wraps.
  for (size_t i = r.left.size() - 64; i < r.left.size(); ++i) {
    ASSERT_EQ(0.0f, r.left[i]);
    ASSERT_EQ(0.0f, r.right[i]);
  }
}

}  // namespace
