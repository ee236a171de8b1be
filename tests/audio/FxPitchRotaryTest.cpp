// The modulated pitch shifter (39) and the rotary speaker (40): shifts measured as FFT
// peaks of a shifted 1 kHz sine, the unshifted delay and the pan; the rotary's horn and
// rotor rates from the amplitude modulation of tones in their bands, the speed glides, the
// brake, the frozen ratio, the DMod switches and the crossover.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx039Dsp.h"
#include "audio/fx/CFx040Dsp.h"
#include "tests/audio/FxMeasureKit.h"
#include "tests/audio/FxSpectrumKit.h"

namespace {

using namespace audio;
using namespace fxmeasure;
using PS = CFx039Dsp;
using R = CFx040Dsp;

constexpr float kFs = 32000.0f;
constexpr float kDModSourceCc = 1.5f / 28.0f;  // a controller: the effective value is v

double Cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

// The strongest frequency near `around` in x[from, from + n): a 0.25 Hz scan of the
// Hann-windowed spectrum, refined by a parabola through the top three.
double PeakHz(const std::vector<float>& x, size_t from, size_t n, double around, double span) {
  double best = around, bestMag = -1.0;
  for (double f = around - span; f <= around + span; f += 0.25) {
    const double m = std::abs(fxtest::Bin(x, from, n, f));
    if (m > bestMag) {
      bestMag = m;
      best = f;
    }
  }
  const double a = std::log(std::abs(fxtest::Bin(x, from, n, best - 0.25)));
  const double b = std::log(bestMag);
  const double c = std::log(std::abs(fxtest::Bin(x, from, n, best + 0.25)));
  return best + 0.25 * 0.5 * (a - c) / (a - 2.0 * b + c);
}

// ---- Pitch shifter ----

void PreparePitch(PS& d, float cents, float depth, float pan, float extraSquare = -1) {
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {PS::kParamPitchShift, Norm(cents, -100, 100)},
              {PS::kParamDepth, Norm(depth, -100, 100)}, {PS::kParamPan, pan / 100}});
  if (extraSquare >= 0) {
    d.setParam(PS::kParamLFOWaveform, 0, 1.0f);
    d.setParam(PS::kParamLFOFreq, 0, Norm(extraSquare, 1, 230));
  }
}

// Pan 0 puts the shifted signal alone on the left.
TEST(FxPitchShifter, ShiftMovesTheSineByItsCents) {
  for (float cents : {-100.0f, -50.0f, 50.0f, 100.0f, 0.0f}) {
    PS d(nullptr, 4);
    PreparePitch(d, cents, 0, 0);
    const size_t n = 65536;
    const Response r = Process(d, Sine1k(4096 + n));
    const double expect = 1000.0 * std::pow(2.0, cents / 1200.0);
    const double f = PeakHz(r.left, 4096, n, expect, 8.0);
    EXPECT_NEAR(cents, Cents(f, 1000.0), 2.0) << cents;
    Report(("39 shift error, cents, at " + std::to_string(int(cents))).c_str(),
           Cents(f, 1000.0) - cents);
  }
}

// +100 with a square LFO of depth +100 reaches +200 cents: the last cell of the slope table,
// interpolated to its far end and no further.
TEST(FxPitchShifter, TwoHundredCentsStaysInsideTheTable) {
  PS d(nullptr, 4);
  PreparePitch(d, 100, 100, 0, 1);  // 0.02 Hz: the first 25 s in the upper half of the cycle
  EXPECT_FLOAT_EQ(-513643.0f, d.slope(200.0f));
  EXPECT_FLOAT_EQ(-513643.0f, d.slope(260.0f));
  EXPECT_FLOAT_EQ(457603.0f, d.slope(-200.0f));
  EXPECT_FLOAT_EQ(0.0f, d.slope(0.0f));
  EXPECT_FLOAT_EQ(-513643.0f, d.slope(100.0f) + d.state().depthSlope);
  const size_t n = 32768;
  const Response r = Process(d, Sine1k(4096 + n));
  EXPECT_NEAR(200.0, Cents(PeakHz(r.left, 4096, n, 1122.46, 8.0), 1000.0), 2.0);
  // DMod slot 1 drives the swing to its limit with a small amount.
  d.setParam(20, 0, kDModSourceCc);
  d.setParam(21, 0, 0.51f);
  d.setParam(22, 0, 1.0f);
  EXPECT_FLOAT_EQ(100.0f, d.depthCents());
}

TEST(FxPitchShifter, NoShiftIsTheInputDelayed512AtItsGain) {
  PS d(nullptr, 4);
  PreparePitch(d, 0, 0, 0);
  ASSERT_EQ(0u, d.state().position);
  const Response r = Impulse(d, 2048);
  EXPECT_EQ(512, FirstNonZero(r.left));
  EXPECT_NEAR(1.3125 * 0.5, r.left[512], 1e-5);
  EXPECT_NEAR(0.5, r.right[0], 1e-5);  // the unshifted input on the other side
  for (size_t i = 513; i < r.left.size(); ++i) ASSERT_EQ(0.0f, r.left[i]) << i;
}

// A square LFO at 1 Hz with Depth +50 switches between 0 and +50 cents each half cycle.
TEST(FxPitchShifter, SquareLfoSwitchesBetweenTheTwoShifts) {
  PS d(nullptr, 4);
  PreparePitch(d, 0, 50, 0, 50);
  ASSERT_NEAR(1.0f, d.lfoRateHz(), 1e-5);
  const Response r = Process(d, Sine1k(size_t(kFs) * 3));
  for (int half = 0; half < 6; ++half) {
    const size_t from = size_t(half * 16000 + 2000);
    const double expect = half % 2 == 0 ? 50.0 : 0.0;
    const double f = PeakHz(r.left, from, 12000, 1000.0 * std::pow(2.0, expect / 1200.0), 10.0);
    EXPECT_NEAR(expect, Cents(f, 1000.0), 3.0) << "half cycle " << half;
  }
}

TEST(FxPitchShifter, PanEndsSwapTheSides) {
  PS a(nullptr, 4), b(nullptr, 4);
  PreparePitch(a, -30, 20, 0);
  PreparePitch(b, -30, 20, 100);
  fxtest::Noise noise(6);
  std::vector<float> in(8000);
  for (float& x : in) x = 0.5f * noise.sample();
  const Response ra = Process(a, in), rb = Process(b, in);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(ra.left[i], rb.right[i]) << i;
    ASSERT_EQ(ra.right[i], rb.left[i]) << i;
  }
  EXPECT_FLOAT_EQ(1.0f, a.getDefaultParam(kParamCmnDryWet));
}

// ---- Rotary speaker ----

// The envelope of a return (RMS over 160-sample blocks, one cycle of 200 Hz and 15 of
// 3 kHz) and the frequency of its strongest component between lo and hi.
double AmRateHz(const std::vector<float>& y, size_t from, double lo, double hi) {
  constexpr size_t kBlock = 160;
  std::vector<float> env;
  for (size_t at = from; at + kBlock <= y.size(); at += kBlock) {
    double s = 0.0;
    for (size_t i = at; i < at + kBlock; ++i) s += double(y[i]) * y[i];
    env.push_back(float(std::sqrt(s / kBlock)));
  }
  double mean = 0.0;
  for (float e : env) mean += e;
  mean /= double(env.size());
  for (float& e : env) e -= float(mean);
  const double rate = 32000.0 / kBlock;
  double best = lo, bestMag = -1.0;
  for (double f = lo; f <= hi; f *= 1.0005) {
    std::complex<double> acc;
    for (size_t i = 0; i < env.size(); ++i)
      acc += (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(env.size()))) * double(env[i]) *
             std::polar(1.0, -2.0 * M_PI * f * double(i) / rate);
    if (std::abs(acc) > bestMag) {
      bestMag = std::abs(acc);
      best = f;
    }
  }
  return best;
}

void PrepareRotary(R& d, bool fast, float balance,
                   std::initializer_list<std::pair<int, float>> more = {}) {
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {R::kParamSpeedSwitch, fast ? 1.0f : 0.0f},
              {R::kParamHornAcceleration, 1.0f}, {R::kParamRotorAcceleration, 1.0f},
              {R::kParamHornRotorBalance, balance}});
  for (const auto& s : more) d.setParam(s.first, 0, s.second);
  Process(d, std::vector<float>(size_t(kFs) * 12, 0.0f));  // both speeds glide home
}

struct RateCase {
  bool horn, fast;
  double turns;
};
const RateCase kRateCases[] = {
    {true, false, 0.791}, {true, true, 7.512}, {false, false, 0.751}, {false, true, 7.062}};

// Horn alone (balance 100) on a 3 kHz tone, the rotor alone (balance 0) on a 200 Hz tone.
TEST(FxRotary, HornAndRotorTurnAtTheirRates) {
  for (const RateCase& c : kRateCases) {
    R d(nullptr, 4);
    PrepareRotary(d, c.fast, c.horn ? 1.0f : 0.0f);
    const double f = c.horn ? 3000.0 : 200.0;
    const size_t frames = size_t(kFs * (c.fast ? 4 : 12));
    std::vector<float> in(frames);
    for (size_t n = 0; n < frames; ++n)
      in[n] = float(0.4 * std::sin(2.0 * M_PI * f * double(n) / kFs));
    const Response r = Process(d, in);
    const double rate = AmRateHz(r.left, 3200, c.turns * 0.7, c.turns * 1.3);
    EXPECT_NEAR(c.turns, rate, 0.02 * c.turns)
        << (c.horn ? "horn" : "rotor") << (c.fast ? " fast" : " slow");
    Report((std::string("40 turns per second, ") + (c.horn ? "horn" : "rotor") +
            (c.fast ? " fast" : " slow"))
               .c_str(),
           rate);
  }
}

struct GlideCase {
  bool horn, braking;
  float acceleration;
  double seconds;
};
const GlideCase kGlideCases[] = {
    {true, false, 0, 0.42},   {true, false, 100, 0.195}, {false, false, 0, 2.73},
    {false, false, 100, 0.95}, {true, true, 0, 1.82},     {true, true, 100, 0.61},
    {false, true, 0, 5.46},   {false, true, 100, 2.43},
};

// The first glide stage from rest to slow (or from slow to rest under the brake) passes
// 1 - 1/e of the way after the time constant.
TEST(FxRotary, SpeedsGlideWithTheirTimeConstants) {
  for (const GlideCase& c : kGlideCases) {
    R d(nullptr, 4);
    const int accel = c.horn ? R::kParamHornAcceleration : R::kParamRotorAcceleration;
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {accel, c.acceleration / 100}});
    d.reset();
    fxtest::DspBlock b;
    auto speed = [&] { return c.horn ? d.state().hornSpeed1 : d.state().rotorSpeed1; };
    const double slow = (c.horn ? 21.0526295 : 21.2765942) / kFs;
    if (c.braking) {
      for (int k = 0; k < 500 * 40; ++k) b.run(d);
      d.setParam(R::kParamModeSwitch, 0, 1.0f);
    }
    int blocks = 0;
    for (; blocks < 500 * 20; ++blocks) {
      const double done = c.braking ? 1.0 - speed() / slow : speed() / slow;
      if (done >= 1.0 - std::exp(-1.0)) break;
      b.run(d);
    }
    EXPECT_NEAR(c.seconds, blocks / 500.0, 0.1 * c.seconds)
        << (c.horn ? "horn" : "rotor") << (c.braking ? " braking" : " running") << " at "
        << c.acceleration;
  }
}

TEST(FxRotary, BrakeEndsAtAStandstillAndRatio49Freezes) {
  R d(nullptr, 4);
  PrepareRotary(d, true, 0.5f);
  d.setParam(R::kParamModeSwitch, 0, 1.0f);
  Process(d, std::vector<float>(size_t(kFs) * 40, 0.0f));
  const float horn = d.state().hornPhase, rotor = d.state().rotorPhase;
  Process(d, std::vector<float>(size_t(kFs), 0.0f));
  EXPECT_NEAR(horn, d.state().hornPhase, 1e-4);  // under a ten-thousandth of a turn a second
  EXPECT_NEAR(rotor, d.state().rotorPhase, 1e-4);
  R frozen(nullptr, 4);
  PrepareRotary(frozen, true, 0.5f, {{R::kParamHornRatio, 0.0f}});
  const float still = frozen.state().hornPhase, turning = frozen.state().rotorPhase;
  Process(frozen, std::vector<float>(size_t(kFs), 0.0f));
  EXPECT_GT(frozen.state().hornSpeed2, 0.5f * 200.0f / kFs);  // it keeps its speed
  EXPECT_EQ(still, frozen.state().hornPhase);
  EXPECT_NE(turning, frozen.state().rotorPhase);
}

// Toggle mode: each upward crossing of 0.5 flips the brake, holding changes nothing, and a
// value of exactly 0.5 arms the next crossing. Level mode follows the value; pitch bend
// counts by its size.
TEST(FxRotary, DModSwitchesToggleOnRisingEdges) {
  R d(nullptr, 4);
  Prepare(
      d, {{kParamCmnDryWet, 1.0f}, {R::kParamSwitch, 0.0f}, {kParamCmnDMod0Source, kDModSourceCc}});
  // Choosing the source read its value 0: the first value above 0.5 is a crossing.
  const struct { float value; bool stopped; } kSteps[] = {
      {0.7f, true},  {0.3f, true},  {0.8f, false}, {0.9f, false}, {0.2f, false},
      {0.6f, true},  {0.5f, true},  {0.6f, false}, {0.6f, false}};
  for (const auto& s : kSteps) {
    d.setParam(kParamCmnDMod0Value, 0, s.value);
    d.clearQueue();
    EXPECT_EQ(s.stopped, d.stopped()) << s.value;
    EXPECT_EQ(s.stopped, d.state().hornTarget == 0.0f) << s.value;
  }
  d.setParam(R::kParamSwitch, 0, 1.0f);  // by level
  d.setParam(kParamCmnDMod0Value, 0, 0.4f);
  EXPECT_FALSE(d.stopped());
  d.setParam(kParamCmnDMod0Source, 0, 8.5f / 28.0f);  // pitch bend: 2v - 1
  d.setParam(kParamCmnDMod0Value, 0, 0.0f);
  EXPECT_TRUE(d.stopped());
  // Slot 1 toggles the speed the same way.
  d.setParam(R::kParamModeSwitch, 0, 0.0f);
  d.setParam(20, 0, kDModSourceCc);
  d.setParam(22, 0, 0.5f);
  d.setParam(22, 0, 0.9f);
  d.clearQueue();
  EXPECT_TRUE(d.fast());
  EXPECT_FLOAT_EQ(200.0f / kFs, d.state().rotorTarget);
}

TEST(FxRotary, DModSlotTwoSetsAProportionalSpeed) {
  R d(nullptr, 4);
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {24, kDModSourceCc}});
  const double hornSlow = 21.0526295 / kFs, rotorSlow = 21.2765942 / kFs, fast = 199.999985 / kFs;
  for (float v : {0.0f, 0.25f, 1.0f}) {
    d.setParam(26, 0, v);
    d.clearQueue();
    EXPECT_NEAR(hornSlow + v * (fast - hornSlow), d.state().hornTarget, 1e-9) << v;
    EXPECT_NEAR(rotorSlow + v * (fast - rotorSlow), d.state().rotorTarget, 1e-9) << v;
  }
  EXPECT_FALSE(d.fast());
}

// The crossover: the horn a band-pass with its -3 dB points at 800 Hz and 6 kHz (unity at
// its centre), the rotor a unity-gain 4th-order low-pass at 800 Hz; and through the effect
// with both elements frozen, each path keeps its band.
TEST(FxRotary, CrossoverSplitsNear800Hz) {
  R d(nullptr, 4);
  fxtest::Prepare(d);
  const SFx040State& s = d.state();
  auto horn = [&](double f) { return fxtest::Magnitude(s.hornCoeffs[0], 2.0 * M_PI * f / kFs) *
                                     fxtest::Magnitude(s.hornCoeffs[1], 2.0 * M_PI * f / kFs); };
  auto rotor = [&](double f) { return fxtest::Magnitude(s.rotorCoeffs[0], 2.0 * M_PI * f / kFs) *
                                      fxtest::Magnitude(s.rotorCoeffs[1], 2.0 * M_PI * f / kFs); };
  EXPECT_NEAR(1.0, horn(2296.0), 1e-3);
  EXPECT_NEAR(-3.0, fxtest::Db(horn(800.0)), 0.1);
  EXPECT_NEAR(-3.0, fxtest::Db(horn(6000.0)), 0.1);
  EXPECT_NEAR(1.0, rotor(20.0), 1e-3);
  EXPECT_NEAR(-3.0, fxtest::Db(rotor(800.0)), 0.1);
  EXPECT_LT(fxtest::Db(rotor(3000.0)), -45.0);
  for (float balance : {0.0f, 1.0f}) {
    R f(nullptr, 4);
    PrepareRotary(f, false, balance, {{R::kParamHornRatio, 0.0f}, {R::kParamRotorRatio, 0.0f},
                                      {R::kParamMicSpeed, 1.0f}});
    const double low = std::abs(fxtest::Response(f, 150.0)),
                 high = std::abs(fxtest::Response(f, 3000.0));
    if (balance == 0.0f) {
      EXPECT_GT(fxtest::Db(low / high), 40.0) << "rotor";
    } else {
      EXPECT_GT(fxtest::Db(high / low), 15.0) << "horn";
    }
  }
}

}  // namespace
