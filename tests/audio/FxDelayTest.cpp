// The feedback delays measured through their impulse responses: where each tap's first echo
// lands and how loud it is, how the repeats fall, what the damping does to echoes and
// repeats, routing and spread, the shared laws, and taps that follow the tempo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx.h"
#include "audio/fx/CFx043Dsp.h"
#include "audio/fx/CFx044Dsp.h"
#include "audio/fx/CFx045Dsp.h"
#include "audio/fx/CFx049Dsp.h"
#include "audio/fx/CFx050Dsp.h"
#include "audio/fx/FxDelayLoop.h"
#include "audio/fx/FxDspTable.h"
#include "tests/audio/FxMeasureKit.h"
#include "tests/audio/FxProcessorKit.h"

namespace {

using namespace audio;
using fxmeasure::Response;

constexpr float kFs = 32000.0f;
constexpr float kX0 = 0.5f;  // impulse height
constexpr float kCeil = kFxFeedbackCeiling;
// HighDamping has 19981 steps from 20 Hz, the last of which, value 1, switches it off. 20 kHz is
// therefore 19980/19981, the highest setting that still damps.
constexpr float kOff = 1.0f, kHigh20k = (20000.0f - 20.0f) / 19981.0f;  // HighDamping
constexpr float kLow1 = 0.0f, kLow5300 = 1.0f;                           // LowDamping

// Builds an effect in a known state: defaults first, then the test's own settings over them. A
// test may thus name just the parameters it cares about, but it depends on the defaults of the
// rest.
template <class T>
std::unique_ptr<T> Make(std::initializer_list<std::pair<int, float>> settings) {
  flushDenormalsOnThisThread();
  std::unique_ptr<T> d(new T(nullptr, kFxSlotQueueSets));
  d->applyModulationNow();
  for (int id = 0; id < kFxParamCount; ++id) d->setParam(id, 0, d->getDefaultParam(id));
  fxmeasure::Prepare(*d, settings, kFs);
  // Set after the test's settings, so that echoes can be compared with the impulse height
  // directly.
  d->setParam(kParamCmnDryWet, 0, 1.0f);  // wet gain 1
  // 6400 samples of silence are 0.2 s, time for the smoothed gains to reach their targets before
  // anything is measured.
  fxmeasure::Process(*d, std::vector<float>(6400, 0.0f));
  return d;
}

// 32 samples per millisecond, with the fraction cut off: 350 ms is 11200 samples.
uint32_t Samples(float ms) { return uint32_t(kFs * 0.001f * ms); }
// Maps -100..100 % to the parameter's 0..1, so 50 % is 0.75 and no feedback is 0.5.
float Fb(float percent) { return (percent + 100.0f) / 200.0f; }
// Compares magnitudes without their sign. The wanted level must not be zero, which is why tests
// with zero feedback branch around it.
double DbOff(float got, float want) { return std::fabs(20.0 * std::log10(std::fabs(got / want))); }
// The smoothed gains settle within a few float steps of their targets.
#define EXPECT_LEVEL(want, got) EXPECT_NEAR((want), (got), 1e-5f * std::fabs(want) + 1e-7f)

// Echo k (1 = first) of a loop of d samples: each pass takes one frame more than the tap.
size_t Echo(uint32_t d, int k) { return size_t(k) * d + size_t(k - 1); }

// ---- Two-tap delay ----

struct TwoTapCase {
  // Times are in milliseconds and feedback in percent. Tap 2 is the one that feeds back; tap 1 is
  // heard once.
  float tap1Ms, tap2Ms, feedback;
};
// Tap 1 never lands on an echo of tap 2 in these cases, so the levels can be read separately. In
// the last one tap 1 falls at 21760 and the second echo of tap 2 at 22401.
const TwoTapCase kTwoTap[] = {{0, 350, 50}, {1, 680, -100}, {350, 680, 100}, {680, 350, 0}};

TEST(FxTwoTapDelay, EchoesAndRepeatsUndamped) {
  for (const TwoTapCase& c : kTwoTap) {
    auto d = Make<CFx045Dsp>({{33, c.tap1Ms / 680.0f}, {34, c.tap2Ms / 680.0f},
                              {35, Fb(c.feedback)}, {36, 0.3f}, {37, kOff}, {38, kLow1}});
    // The parameter has 681 steps although it is scaled by 680 here: 350/680 x 681 is 350.5, cut
    // to 350 ms, and a value of 1 is held at 680 ms.
    const uint32_t d1 = Samples(c.tap1Ms), d0 = Samples(c.tap2Ms);
    EXPECT_EQ(d0, d->record().d[0]);
    EXPECT_EQ(d1, d->record().d[1]);
    const Response r = fxmeasure::Impulse(*d, Echo(d0, 4) + 10, kX0);
    EXPECT_LT(DbOff(r.left[d1], 0.3f * kX0), 0.1) << c.tap1Ms;
    EXPECT_EQ(r.left[d1], r.right[d1]);
    EXPECT_LT(DbOff(r.left[d0], kX0), 0.1) << c.tap2Ms;
    for (int k = 2; k <= 4; ++k) {
      // Echo k has been through the feedback k - 1 times. At 50 % the third echo is the impulse
      // height times the square of half the ceiling.
      const float want = kX0 * std::pow(c.feedback / 100.0f * kCeil, float(k - 1));
      const float got = r.left[Echo(d0, k)];
      if (c.feedback == 0.0f) {
        EXPECT_LT(std::fabs(got), 1e-4f);  // only the DC blocker's settling
      } else {
        EXPECT_LT(DbOff(got, want), 0.1) << c.tap2Ms << " ms, repeat " << k;
      }
    }
  }
}

TEST(FxTwoTapDelay, DampingShapesEveryPassAndLowDampingRemovesDc) {
  // The loop filters sit before the lines: the first echo is damped too.
  auto hi = Make<CFx045Dsp>({{33, 0}, {34, 0.5f}, {35, Fb(50)}, {36, 0}, {37, kHigh20k}});
  const Response r = fxmeasure::Impulse(*hi, 24000, kX0);
  const uint32_t d0 = Samples(340);
  EXPECT_LT(r.left[d0], 0.99f * kX0);
  // Half from the feedback, and less than that because the repeat passes the damping a second
  // time.
  EXPECT_LT(r.left[Echo(d0, 2)], 0.5f * r.left[d0]);
  auto lo = Make<CFx045Dsp>({{33, 0}, {34, 0.5f}, {35, Fb(0)}, {36, 0}, {38, kLow1}});
  // Three seconds of a constant 0.5. The step comes through nearly whole when it first arrives and
  // must have decayed to nothing by the end, even with LowDamping at its lowest setting.
  const Response dc = fxmeasure::Process(*lo, std::vector<float>(size_t(3 * kFs), 0.5f));
  EXPECT_GT(std::fabs(dc.left[d0 + 10]), 0.4f);
  EXPECT_LT(std::fabs(dc.left.back()), 1e-3f);
}

// The four values of parameter 32 select its four modes. The comparison is exact, sample by
// sample, so both outputs must carry identical values and not merely similar ones.
TEST(FxTwoTapDelay, EveryModeAndSpreadGivesEqualOutputs) {
  for (float mode : {0.0f, 1.0f / 3, 2.0f / 3, 1.0f})
    for (float spread : {0.0f, 0.5f, 1.0f}) {
      auto d = Make<CFx045Dsp>({{32, mode}, {40, spread}, {35, Fb(70)}});
      fxtest::Noise noise(4);
      std::vector<float> in(20000);
      for (float& x : in) x = 0.5f * noise.sample();
      const Response r = fxmeasure::Process(*d, in);
      EXPECT_EQ(r.left, r.right) << mode << " " << spread;
    }
}

TEST(FxTwoTapDelay, SpreadFollowsItsDModAndTimesTake681Steps) {
  auto d = Make<CFx045Dsp>({{40, 0.5f}});
  EXPECT_FLOAT_EQ(0.5f, d->record().spread[0]);
  d->setParam(24, 0, 1.0f / 28);  // DMod 2 source 1
  d->setParam(25, 0, 1.0f);       // amount +100
  d->setParam(26, 0, 0.25f);      // value
  d->clearQueue();
  // The settings made above survive clearQueue() and are in force after it: 0.5 plus the full
  // amount times 0.25 gives 0.75 on both sides.
  EXPECT_FLOAT_EQ(0.75f, d->record().spread[0]);
  EXPECT_FLOAT_EQ(0.75f, d->record().spread[1]);
  d->setParam(34, 0, 1.0f);
  d->clearQueue();
  EXPECT_EQ(Samples(680), d->record().d[0]);
  // 679.5 steps are cut to 679, which shows that the time is truncated and not rounded.
  d->setParam(34, 0, 679.5f / 681.0f);
  d->clearQueue();
  EXPECT_EQ(Samples(679), d->record().d[0]);
}

// ---- Shared laws ----

TEST(FxDelayLaws, FeedbackTargetAndInputLevelGain) {
  // The amount is stored as 0..1 for -100..100, so 0.5 means no modulation and 0.75 means +50. The
  // sum is limited to -1..1 before the ceiling is applied, so full feedback ends at the ceiling
  // itself.
  struct { float fb, amount, value, want; } fbCases[] = {
      {0.5f, 0.5f, 1.0f, 0.5f * kCeil},   // amount 0
      {0.5f, 1.0f, 1.0f, kCeil},          // 0.5 + 100 x 1 x 0.01, limited to 1
      {-1.0f, 0.0f, 1.0f, -kCeil},        // -1 - 1 limited to -1
      {0.2f, 0.75f, 0.4f, 0.4f * kCeil},  // 0.2 + 50 x 0.4 x 0.01
  };
  for (const auto& c : fbCases)
    EXPECT_FLOAT_EQ(c.want, fxFeedbackTarget(c.fb, c.amount, c.value));
  // The fields are source, depth, source value, lower limit and result. A positive depth leaves
  // the gain at 1 when the source is at full value, a negative one when the source is at 0. At
  // depth 0 both formulas give 1.
  struct { int32_t source; float depth, value, lo, want; } inCases[] = {
      {0, 1.0f, 0.0f, 0.0f, 1.0f},     // no source: 1 whatever the rest
      {3, 0.5f, 0.2f, 0.0f, 0.6f},     // k > 0: 1 + 0.5 (0.2 - 1)
      {3, -0.5f, 0.8f, 0.0f, 0.6f},    // k <= 0: 1 - 0.5 x 0.8
      {3, -1.0f, 1.5f, 0.0f, 0.0f},    // limited to 0
      {3, -1.0f, 1.5f, -1.0f, -0.5f},  // the L/C/R delays allow down to -1
      {3, 0.0f, 0.7f, 0.0f, 1.0f},
  };
  for (const auto& c : inCases)
    EXPECT_FLOAT_EQ(c.want, fxInputLevelGain(c.source, c.depth, c.value, c.lo));
}

TEST(FxDelayLaws, LengthsStayInsideTheirRingsWhateverTheInput) {
  // A NaN fails every comparison, so it can slip through limits written as simple tests; here it
  // has to come out as length 0.
  const float nan = std::nanf("");
  EXPECT_EQ(0u, fxMsToSamples(-500.0f, 680.0f, kFs, 32767));
  EXPECT_EQ(0u, fxMsToSamples(nan, 680.0f, kFs, 32767));
  // The time is limited before the ring is: 680 ms x 32 is 21760, well under the 32767 the ring
  // allows.
  EXPECT_EQ(21760u, fxMsToSamples(1e9f, 680.0f, kFs, 32767));
  EXPECT_EQ(43520u, fxMsToSamples(1360.0f, 1360.0f, kFs, 65535));
  EXPECT_EQ(262143u, fxNoteSamples(9, 0.0f, 16.0f, kFs, 262143));   // tempo 0: the limit
  EXPECT_EQ(0u, fxNoteSamples(9, -120.0f, 16.0f, kFs, 262143));     // negative: 0
  EXPECT_EQ(0u, fxNoteSamples(9, nan, 16.0f, kFs, 262143));
  // Three eighth notes at 120 BPM last 0.75 s, an ordinary length that no limit touches.
  EXPECT_EQ(24000u, fxNoteSamples(4, 120.0f, 3.0f, kFs, 262143));
  // Programs outside 0..1 land on the ends of the ranges.
  auto d = Make<CFx043Dsp>({{32, -3.0f}, {34, 7.0f}});
  // A value of -3 gives the shortest time, 0, and a value of 7 the longest, 1360 ms or 43520
  // samples.
  EXPECT_EQ(0u, d->record().d[0]);
  EXPECT_EQ(43520u, d->record().d[1]);
}

// ---- L/C/R delay ----

struct LcrCase {
  // Levels run from 0 to 50, with 50 as gain 1, so 25 halves a tap.
  float lMs, cMs, rMs, feedback, levelL, levelC, levelR;
};
const LcrCase kLcr[] = {
    {0, 350, 680, 50, 50, 25, 10},
    {1, 1360, 350, -100, 10, 50, 25},
    {680, 1, 1360, 100, 25, 10, 50},
};

TEST(FxLcrDelay, EchoesUndampedRepeatsDamped) {
  for (float high : {kOff, kHigh20k})
    for (float low : {kLow1, kLow5300})
      for (const LcrCase& c : kLcr) {
        auto d = Make<CFx043Dsp>({{32, c.lMs / 1360}, {34, c.cMs / 1360}, {36, c.rMs / 1360},
                                  {33, c.levelL / 50}, {35, c.levelC / 50},
                                  {37, c.levelR / 50}, {38, Fb(c.feedback)}, {39, high},
                                  {40, low}, {42, 1.0f}});
        const uint32_t dL = Samples(c.lMs), dC = Samples(c.cMs), dR = Samples(c.rMs);
        ASSERT_EQ(dL, d->record().d[0]);
        ASSERT_EQ(dC, d->record().d[1]);
        ASSERT_EQ(dR, d->record().d[2]);
        // Long enough for both side taps and the centre's third echo, whichever comes last.
        const Response r = fxmeasure::Impulse(*d, std::max({size_t(dL), size_t(dR), Echo(dC, 3)}) + 4, kX0);
        const float gL = c.levelL * 0.02f, gC = c.levelC * 0.02f, gR = c.levelR * 0.02f;
        // First echoes after the centre's first repeat carry its ring as well.
        if (dL < Echo(dC, 2)) {
          EXPECT_LEVEL(gL * kX0, r.left[dL]);
        }
        if (dR < Echo(dC, 2)) {
          EXPECT_LEVEL(gR * kX0, r.right[dR]);
        }
        // Held to the exact level under every damping setting, because the damping of this delay
        // sits in the feedback path and the first echo has not been through it yet.
        EXPECT_LEVEL(gC * kX0, r.left[dC]);
        EXPECT_LEVEL(gC * kX0, r.right[dC]);
        // One trip through the loop. In the first case this is centre gain 0.5 x impulse 0.5 x
        // feedback 0.5, or 0.125 times the ceiling.
        const float want = gC * kX0 * c.feedback / 100.0f * kCeil;
        // The right output also carries the right tap, so its share is taken off should it fall on
        // the same sample as the repeat.
        const float got = r.right[Echo(dC, 2)] - (Echo(dC, 2) == dR ? gR * kX0 : 0.0f);
        if (high == kOff && low == kLow1) {
          EXPECT_LT(DbOff(got, want), 0.1) << c.cMs;
        } else if (dC > 1) {
          // With either filter on, the repeat must lose at least 1 %. The exact loss depends on
          // the filter and is not checked here.
          EXPECT_LT(std::fabs(got), 0.99f * std::fabs(want)) << c.cMs << " " << high << " " << low;
        }
      }
}

TEST(FxLcrDelay, SpreadMixesTheSides) {
  struct { float spread, leftOfL, leftOfR; } cases[] = {{1.0f, 1, 0}, {0.0f, 0.5f, 0.5f}};
  // The centre level and the feedback are zero, which leaves one echo per side tap, at 3200 and
  // 6400 samples. The side levels are not set, so their defaults must be full.
  for (const auto& c : cases) {
    auto d = Make<CFx043Dsp>({{32, 100.0f / 1360}, {36, 200.0f / 1360}, {35, 0}, {38, Fb(0)},
                              {42, c.spread}});
    const Response r = fxmeasure::Impulse(*d, 8000, kX0);
    EXPECT_LEVEL(c.leftOfL * kX0, r.left[Samples(100)]);
    EXPECT_LEVEL(c.leftOfR * kX0, r.left[Samples(200)]);
    // The right output takes the share of the right tap that the left does not: everything at
    // spread 1, half at spread 0.
    EXPECT_LEVEL((1 - c.leftOfR) * kX0, r.right[Samples(200)]);
  }
}

TEST(FxLcrDelay, TempoChangesNothing) {
  auto d = Make<CFx043Dsp>({});
  const CFxLcrDelayDsp::SRecord before = d->record();
  d->setTempo(0, 61.0f);
  // Compares the whole record as bytes, so a change in any field shows, not just in the tap
  // lengths.
  EXPECT_EQ(0, std::memcmp(&before, &d->record(), sizeof before));
}

// ---- Stereo/cross delay ----

TEST(FxStereoCrossDelay, StereoLinesEchoDampedAndRepeatOnTheirOwn) {
  struct { float lMs, rMs, fbL, fbR; } cases[] = {{0, 680, 50, -100}, {350, 1, 100, 0},
                                                  {680, 350, -100, 50}};
  for (const auto& c : cases) {
    auto d = Make<CFx044Dsp>({{32, 0}, {33, c.lMs / 680}, {34, c.rMs / 680}, {35, Fb(c.fbL)},
                              {36, Fb(c.fbR)}, {40, 1.0f}});
    const uint32_t dL = Samples(c.lMs), dR = Samples(c.rMs);
    const Response r = fxmeasure::Impulse(*d, Echo(std::max(dL, dR), 3) + 4, kX0);
    for (int k = 1; k <= 3; ++k) {
      // With zero feedback the power is still 1 for the first echo, so that one is checked, while
      // the repeats come to 0 and are skipped below.
      const float wl = kX0 * std::pow(c.fbL / 100 * kCeil, float(k - 1));
      const float wr = kX0 * std::pow(c.fbR / 100 * kCeil, float(k - 1));
      if (wl != 0.0f) {
        EXPECT_LT(DbOff(r.left[Echo(dL, k)], wl), 0.1) << c.lMs << " " << k;
      }
      if (wr != 0.0f) {
        EXPECT_LT(DbOff(r.right[Echo(dR, k)], wr), 0.1) << c.rMs << " " << k;
      }
    }
  }
  // The damping acts on the tap: already the first echo is damped.
  auto damped = Make<CFx044Dsp>({{32, 0}, {33, 0.5f}, {38, kLow5300}});
  const Response r = fxmeasure::Impulse(*damped, 12000, kX0);
  EXPECT_LT(r.left[Samples(340)], 0.8f * kX0);
}

TEST(FxStereoCrossDelay, CrossAlternatesTheLinesFromHalfUp) {
  auto d = Make<CFx044Dsp>({{32, 0.5f}, {33, 0.25f}, {34, 0.5f}, {35, Fb(50)}, {36, Fb(-50)},
                            {40, 1.0f}});
  // Parameter 32 is a switch that turns on at 0.5 and reads back as 1, not as the value that was
  // set.
  EXPECT_EQ(1.0f, d->getParam(32));
  // The two lengths differ, 5440 and 10880 samples, so an echo's position tells which line it came
  // from.
  const uint32_t dL = Samples(170), dR = Samples(340);
  const Response r = fxmeasure::Impulse(*d, dL + dR + 10, kX0);
  EXPECT_LT(DbOff(r.left[dR], kX0), 0.1);  // left carries the right line's tap
  EXPECT_LT(DbOff(r.right[dL], kX0), 0.1);
  // This echo has been through both lines, with one feedback between them. It arrives at 5440 +
  // 10880 plus the one frame a pass adds, at 16321.
  EXPECT_LT(DbOff(r.right[dL + dR + 1], 0.5f * kCeil * kX0), 0.1);  // right echo, left line
  EXPECT_LT(DbOff(r.left[dL + dR + 1], -0.5f * kCeil * kX0), 0.1);
  EXPECT_EQ(0.0f, d->setParam(32, 0, 0.4999f));
}

TEST(FxStereoCrossDelay, SpreadSwapsMonosAndKeeps) {
  // The spread is the left output's share of the left tap, and the rest goes to the right. At 0
  // the sides are swapped, at 0.5 both get half, and at 1 they stay apart.
  struct { float spread, leftOfL; } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
  for (const auto& c : cases) {
    auto d = Make<CFx044Dsp>({{32, 0}, {33, 0.25f}, {34, 0.5f}, {35, Fb(0)}, {36, Fb(0)},
                              {40, c.spread}});
    const Response r = fxmeasure::Impulse(*d, 12000, kX0);
    EXPECT_NEAR(c.leftOfL * kX0, r.left[Samples(170)], 1e-4f) << c.spread;
    EXPECT_NEAR((1 - c.leftOfL) * kX0, r.right[Samples(170)], 1e-4f) << c.spread;
  }
}

// ---- Limits: feedback at +-100 % with DMod 0 at its positive extreme stays bounded ----

template <class T>
void ExpectBoundedRing(size_t loop, std::initializer_list<std::pair<int, float>> settings) {
  auto d = Make<T>(settings);
  d->setParam(16, 0, 1.0f / 28);  // DMod 0 and 1 from source 1, amounts +100, values 1
  d->setParam(17, 0, 1.0f);
  d->setParam(18, 0, 1.0f);
  d->setParam(20, 0, 1.0f / 28);
  d->setParam(21, 0, 1.0f);
  d->setParam(22, 0, 1.0f);
  fxtest::Noise noise(8);
  // The noise fills half a loop and then stops, so what follows is the ring alone.
  std::vector<float> in(loop / 2);
  for (float& x : in) x = noise.sample();
  fxmeasure::Process(*d, in);
  // Energy over whole passes of the loop: the ring never grows (1 % for the loop filters'
  // memory across the window edges).
  double energy[3] = {};
  for (double& e : energy) {
    const Response r = fxmeasure::Process(*d, std::vector<float>(3 * loop, 0.0f), int(loop));
    for (size_t i = 0; i < r.left.size(); ++i) {
      ASSERT_TRUE(std::isfinite(r.left[i]) && std::isfinite(r.right[i]));
      ASSERT_LE(std::fabs(r.left[i]), 1.0f);
      e += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
    }
  }
  // A silent effect would satisfy the two comparisons below without showing anything, so the first
  // window must contain sound.
  EXPECT_GT(energy[0], 0.0) << d->typeTag();
  EXPECT_LE(energy[1], 1.01 * energy[0]) << d->typeTag();
  EXPECT_LE(energy[2], 1.01 * energy[1]) << d->typeTag();
}

TEST(FxDelayLimits, FullFeedbackWithDModRingsWithoutGrowing) {
  // -100 % plus the DMod's +100 gives no feedback; +100 % plus it is limited to the ceiling.
  for (float fb : {0.0f, 1.0f}) {
    // The loop lengths are the longest tap plus the extra frame of a pass, here 680 ms x 32 + 1.
    // The taps outside the loop are turned down, so that the energy measured is the loop's own.
    ExpectBoundedRing<CFx045Dsp>(21761, {{34, 1.0f}, {35, fb}, {36, 0.0f}});
    ExpectBoundedRing<CFx043Dsp>(43521, {{34, 1.0f}, {38, fb}, {33, 0.0f}, {37, 0.0f}});
    // The two lines get opposite extremes, so both feedback settings are covered in either round.
    ExpectBoundedRing<CFx044Dsp>(21761, {{33, 1.0f}, {34, 1.0f}, {35, fb}, {36, 1.0f - fb}});
    ExpectBoundedRing<CFx049Dsp>(32001, {{32, 0}, {43, fb}, {36, 0.0f}, {42, 0.0f}});
    ExpectBoundedRing<CFx050Dsp>(12001, {{39, fb}, {40, fb}});
  }
}

// At ±100 % the loops run at the ceiling: the tail is long but finite, and no shorter than at 99 %.
TEST(FxDelayLimits, TailIsFiniteAtFullFeedback) {
  // Builds a fresh effect for each reading, so no state carries over between settings. Numbers
  // without a case of their own fall through to effect 50, so a new effect needs its own case.
  const auto fnTail = [](int nEffect, float fFeedback) -> float {
    const float fb = Fb(fFeedback);
    switch (nEffect) {
      case 43: return Make<CFx043Dsp>({{38, fb}})->tailSeconds();
      case 44: return Make<CFx044Dsp>({{35, fb}, {36, fb}})->tailSeconds();
      case 45: return Make<CFx045Dsp>({{35, fb}})->tailSeconds();
      case 49: return Make<CFx049Dsp>({{43, fb}})->tailSeconds();
      default: return Make<CFx050Dsp>({{39, fb}, {40, fb}})->tailSeconds();
    }
  };
  for (int nEffect : {43, 44, 45, 49, 50}) {
    const float f99 = fnTail(nEffect, 99.0f);
    for (float fFeedback : {100.0f, -100.0f}) {
      const float f = fnTail(nEffect, fFeedback);
      EXPECT_TRUE(std::isfinite(f)) << nEffect << " at " << fFeedback << " %: " << f;
      EXPECT_GE(f, f99) << nEffect << " at " << fFeedback << " %";
    }
  }
  // A loop with gain 1 or more never dies away, so its decay time has no finite value unless the
  // gain is limited first. The law must cope with that by itself, even outside the range of the
  // parameter.
  EXPECT_TRUE(std::isfinite(fxFeedbackTail(1.0f, 1000, kFs)));
  EXPECT_TRUE(std::isfinite(fxFeedbackTail(-1.5f, 1000, kFs)));
}

// ---- Tempo-synced delays ----

constexpr float kIndex4 = 0.3f, kIndex6 = 0.55f, kIndex9 = 1.0f;  // note values
// The parameters pick from 16 multipliers and 8 notes by truncation, and these values lie inside a
// step: 0.15625 x 16 = 2.5 picks step 2, times 3, and 0.3 x 8 = 2.4 picks step 2, note index 4.
constexpr float kTimes3 = 0.15625f, kTimes16 = 1.0f;
// 39 maps to 0 and means that the effect follows the host's tempo; 40 to 240 are tempos of its
// own.
float Bpm(float bpm) { return (bpm - 39.0f) / 201.0f; }

TEST(FxTempoSyncedLcrDelay, TapLengthsFromNotesAndTempo) {
  // The third case asks for a whole note of 6 s sixteen times over. That is 96 s or 3072000
  // samples, and is held at 262143. A tempo of 0 ends at the same limit instead of dividing by
  // zero.
  struct { float bpmParam, tempo, note, times; uint32_t want; } cases[] = {
      {39, 120, kIndex4, kTimes3, 24000},   // follows the tempo: 0.75 s
      {120, 60, kIndex4, kTimes3, 24000},   // its own BPM
      {40, 120, kIndex9, kTimes16, 262143}, // 96 s, limited
      {39, 0.0f, kIndex9, kTimes16, 262143},
  };
  for (const auto& c : cases) {
    auto d = Make<CFx049Dsp>({{32, Bpm(c.bpmParam)}, {34, c.note}, {35, c.times}});
    d->setTempo(0, c.tempo);
    EXPECT_EQ(c.want, d->record().d[0]) << c.bpmParam << " " << c.tempo;
  }
  auto d = Make<CFx049Dsp>({});
  // setParam() returns the value snapped to its step: 0.3 becomes 2/7.
  EXPECT_FLOAT_EQ(2.0f / 7.0f, d->setParam(34, 0, kIndex4));
  EXPECT_FLOAT_EQ(2.0f / 15.0f, d->setParam(35, 0, kTimes3));
}

TEST(FxTempoSyncedLcrDelay, TheLongestTapLiesInsideTheWorkBuffer) {
  auto d = Make<CFx049Dsp>({{32, Bpm(40)}, {37, kIndex9}, {38, kTimes16}, {39, 1.0f},
                            {43, Fb(100)}});
  // The tap must sit on the limit itself, or the test would not reach the far end of the line's
  // memory.
  ASSERT_EQ(262143u, d->record().d[1]);
  // The second echo lies at 524287, so the run goes a full turn past the longest delay, and a tap
  // reading outside its line would lose the level.
  const Response r = fxmeasure::Impulse(*d, Echo(262143, 2) + 2, kX0);
  EXPECT_LEVEL(kX0, r.left[262143]);
  EXPECT_LT(DbOff(r.left[Echo(262143, 2)], kX0 * kCeil), 0.1);
}

TEST(FxTempoSyncedLcrDelay, FollowsTheProcessorsTempoOnlyAtBpm39) {
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  testing::internal::CaptureStdout();
  CFx fx(o);
  testing::internal::GetCapturedStdout();
  fxtest::Buses buses;
  for (int slot : {0, 1}) fx.setEffectType(slot, 49, 1);
  for (int b = 0; b < 20; ++b) buses.run(fx);
  // Slot 1 gets its own tempo, while slot 0 keeps the default of 39 and follows the processor.
  fx.setParam(1, 32, 0, Bpm(120));
  for (int slot : {0, 1}) {
    fx.setParam(slot, 34, 0, kIndex4);
    fx.setParam(slot, 35, 0, kTimes3);
  }
  fx.setTempo(100.0f);
  // The tempo goes to the processor, so a block has to run before the records are read.
  buses.run(fx);
  // The cast gives null if a slot runs another effect, which the assertion below turns into a
  // clean failure.
  const auto* follow = dynamic_cast<const CFx049Dsp*>(fx.activeDsp(0));
  const auto* own = dynamic_cast<const CFx049Dsp*>(fx.activeDsp(1));
  ASSERT_TRUE(follow && own);
  EXPECT_EQ(28800u, follow->record().d[0]);  // 0.9 s at 100 BPM
  EXPECT_EQ(24000u, own->record().d[0]);
  fx.setTempo(120.0f);
  buses.run(fx);
  EXPECT_EQ(24000u, follow->record().d[0]);
  EXPECT_EQ(24000u, own->record().d[0]);
}

TEST(FxTempoSyncedStereoDelay, LengthsAdjustmentsAndTheOffsetOfATempoChange) {
  // The adjustment runs from -2.5 % at 0 to +2.5 % at 1, with none at 0.5: 24000 x 1.025 is 24600.
  // The limit here is 32767, much shorter than in the L/C/R effect, so 1.5 s no longer fits.
  struct { float note, times, adjust; uint32_t want; } cases[] = {
      {kIndex6, kTimes3, 0.5f, 32767},  // 1.5 s, limited
      {kIndex4, kTimes3, 1.0f, 24600},  // +2.5 %
      {kIndex4, kTimes3, 0.0f, 23400},  // -2.5 %
      {kIndex4, kTimes3, 0.5f, 24000},
  };
  for (const auto& c : cases) {
    auto d = Make<CFx050Dsp>({{32, Bpm(120)}, {33, c.note}, {35, c.times}, {37, c.adjust}});
    EXPECT_EQ(c.want, d->record().d[1]);
  }
  auto d = Make<CFx050Dsp>({{33, kIndex4}, {35, kTimes3}, {34, kIndex4}, {36, kTimes3}});
  d->setTempo(0, 120.0f);
  d->clearQueue();
  ASSERT_EQ(24000u, d->record().d[1]);
  // The change is stamped for frame 17 of the block. It must wait until that frame is processed,
  // and then move both lines from 0.75 s to 0.9 s together.
  d->setTempo(17, 100.0f);
  fxtest::DspBlock b;
  d->process(b.inputs, b.outputs, 17, 0);  // frames 0..16
  EXPECT_EQ(24000u, d->record().d[1]);
  EXPECT_EQ(24000u, d->record().d[2]);
  d->process(b.inputs, b.outputs, 18, 0);  // frame 17 is due
  EXPECT_EQ(28800u, d->record().d[1]);
  EXPECT_EQ(28800u, d->record().d[2]);
}

}  // namespace
