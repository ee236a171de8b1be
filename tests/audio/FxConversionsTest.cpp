// Parameter conversions, the level table, the curves and the filter designs, the designs
// checked by their measured response.
#include "audio/fx/FxConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/fx/FxFilters.h"
#include "tests/audio/FxTestKit.h"

namespace {

using namespace audio;

// Entry 0 is exact silence and has no level in decibels, so it is compared with zero apart from
// the table of cases. Entry 54 is 10^(6/20) = 1.995262.
TEST(FxConversions, LevelTableEntries) {
  const struct { int index; double db; } kCases[] = {
      {1, -56}, {6, -36}, {7, -34}, {13, -23}, {30, -6}, {31, -5.5}, {42, 0}, {54, 6}};
  EXPECT_EQ(0.0f, fxLevelTable[0]);
  for (const auto& c : kCases)
    EXPECT_NEAR(c.db, fxtest::Db(fxLevelTable[c.index]), 1e-4) << "entry " << c.index;
  EXPECT_EQ(1.0f, fxLevelTable[42]);
  EXPECT_NEAR(1.995262f, fxLevelTable[54], 1e-6);
  // Starts at 1 so that the step up from silence is covered too. A repeated entry fails as well,
  // since the order must be strict.
  for (int i = 1; i < kFxLevelSteps; ++i) EXPECT_LT(fxLevelTable[i - 1], fxLevelTable[i]) << i;
}

// The arguments are the number of steps, the first index and the value. With 16 steps from 10, a
// value of 0.2 gives 10 + 3.2, truncated to 13, and a value of 1 would give step 16 and is held at
// 15. The centred form spans 54 intervals for 55 steps, so 42/54 = 0.777778 gives 42.
TEST(FxConversions, IndicesAndValues) {
  EXPECT_EQ(15, valueToIndex(16, 0, 1.0f));
  EXPECT_EQ(15, valueToIndex(16, 0, 0.999f));
  EXPECT_EQ(0, valueToIndex(16, 0, -0.1f));
  EXPECT_EQ(13, valueToIndex(16, 10, 0.2f));
  EXPECT_EQ(42, valueToIndexCentred(55, 0, 0.777778f));
  EXPECT_EQ(54, valueToIndexCentred(55, 0, 1.0f));
  EXPECT_EQ(0, valueToIndexCentred(55, 0, 0.0f));
  // Out-of-range and NaN values saturate instead of overflowing the integer conversion.
  EXPECT_EQ(15, valueToIndex(16, 0, 1e30f));
  EXPECT_EQ(0, valueToIndex(16, 0, -1e30f));
  EXPECT_EQ(0, valueToIndex(16, 0, std::numeric_limits<float>::quiet_NaN()));
  // The way back divides by one less than the number of steps: 8 of 28 is 8/27, and 63 of 127 is
  // 63/126 = 0.5. Indices past either end give 1 or 0.
  EXPECT_EQ(1.0f, indexToValue(28, 28, 0));
  EXPECT_EQ(1.0f, indexToValue(27, 28, 0));
  EXPECT_FLOAT_EQ(8.0f / 27.0f, indexToValue(8, 28, 0));
  EXPECT_EQ(0.0f, indexToValue(-5, 127, 0));
  EXPECT_FLOAT_EQ(0.5f, indexToValue(63, 127, 0));
  EXPECT_TRUE(paramSwitch(0.5f));
  EXPECT_FALSE(paramSwitch(0.49f));
  EXPECT_FLOAT_EQ(0.25f, normaliseParam(90, 40, 240));
  EXPECT_FLOAT_EQ(150.0f, lerpParam(0.5f, 100, 200));
}

// A plain C++ cast of a float that does not fit, or of a NaN, is undefined behaviour, so these
// results have to come from explicit limits. Fractions are cut towards zero: -2.9 becomes -2, not
// -3.
TEST(FxConversions, SaturatingTruncation) {
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), saturatingTrunc(3e9f));
  EXPECT_EQ(std::numeric_limits<int32_t>::min(), saturatingTrunc(-3e9f));
  EXPECT_EQ(0, saturatingTrunc(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(-2, saturatingTrunc(-2.9f));
  EXPECT_EQ(2, saturatingTrunc(2.9f));
}

// Breakpoints are tried on the point and just below it, where both segments must agree. For
// example delayTimeCurve reaches 10 at 100 and then rises by 1 per step, 10 + 27 = 37 at 127. The
// reciprocal curve does not join at its end: it drops from 0.02 at 130 to 0 at 131.
TEST(FxConversions, CurvesJoinTheirSegments) {
  const struct { float (*curve)(float); float x; float expected; } kCases[] = {
      {lfoRateCurve, 0, 0},          {lfoRateCurve, 100, 2},      {lfoRateCurve, 99.999f, 2},
      {lfoRateCurve, 160, 5},        {lfoRateCurve, 159.999f, 5}, {lfoRateCurve, 210, 10},
      {lfoRateCurve, 209.999f, 10},  {lfoRateCurve, 212, 11},     {signedRateCurve, -50, -2},
      {signedRateCurve, 49.999f, 2}, {signedRateCurve, 80, 5},    {signedRateCurve, 79.999f, 5},
      {signedRateCurve, 105, 10},    {signedRateCurve, 104.999f, 10},
      {signedRateCurve, -105, -10},  {reciprocalCurve, 0, 1},     {reciprocalCurve, 90, 0.1f},
      {reciprocalCurve, 91, 1.0f / 11}, {reciprocalCurve, 130, 0.02f},
      {reciprocalCurve, 131, 0},     {delayTimeCurve, 50, 5},     {delayTimeCurve, 99.999f, 10},
      {delayTimeCurve, 100, 10},     {delayTimeCurve, 127, 37},
  };
  for (const auto& c : kCases) EXPECT_NEAR(c.expected, c.curve(c.x), 1e-3) << "x = " << c.x;
}

// Index 6 is a quarter note, 60/120 = 0.5 s. Index 4 is an eighth, so two of them also last 0.5 s
// and give 2 Hz.
TEST(FxConversions, TempoNotes) {
  EXPECT_FLOAT_EQ(0.5f, noteTimeSeconds(6, 120, 1));
  EXPECT_FLOAT_EQ(2.0f, noteRateHz(6, 120, 1));
  EXPECT_FLOAT_EQ(2.0f, noteRateHz(4, 120, 2));
  EXPECT_FLOAT_EQ(2.0f, noteTimeSeconds(9, 120, 1));   // whole note
  EXPECT_FLOAT_EQ(0.0625f, noteTimeSeconds(0, 120, 1));  // thirty-second
}

constexpr float kFs = 32000.0f;

// Peaking sections give the set gain at w0; shelves their gain at DC or Nyquist and unity at
// the other end.
TEST(FxFilters, DesignsMeetTheirGains) {
  for (float db : {-12.0f, -3.0f, 0.0f, 6.0f, 12.0f}) {
    const float a = std::pow(10.0f, db / 20.0f);
    for (float f : {100.0f, 1000.0f, 6300.0f, 12000.0f}) {
      for (float q : {0.5f, 1.0f, 4.0f}) {
        SBiquadCoeffs c;
        float w0;
        // The call also writes w0, the centre in radians per sample, which both the design and the
        // measurement below need.
        const float k = peakBandwidthTan(w0, f, q, kFs);
        peakingEqCoefficients(c, a, k, w0);
        EXPECT_NEAR(db, fxtest::Db(fxtest::Magnitude(c, w0)), 0.01) << f << " Hz Q " << q;
        EXPECT_LT(fxtest::PoleRadius(c), 1.0);
      }
      // The low shelf takes the tangent of the prewarped frequency and the high shelf the
      // cotangent; swapping them would move the corner.
      SBiquadCoeffs low, high;
      firstOrderShelf(kLowShelf, low, a, prewarpTan(f, kFs));
      firstOrderShelf(kHighShelf, high, a, prewarpCot(f, kFs));
      EXPECT_NEAR(db, fxtest::Db(fxtest::Magnitude(low, 0.0)), 0.01) << f;
      EXPECT_NEAR(0.0, fxtest::Db(fxtest::Magnitude(low, M_PI)), 0.01) << f;
      EXPECT_NEAR(db, fxtest::Db(fxtest::Magnitude(high, M_PI)), 0.01) << f;
      EXPECT_NEAR(0.0, fxtest::Db(fxtest::Magnitude(high, 0.0)), 0.01) << f;
    }
  }
  // At gain 1 the numerator must cancel the denominator. The feedback coefficients are stored with
  // the sign they are added with, hence the minus signs.
  SBiquadCoeffs unity;
  float w0;
  const float k = peakBandwidthTan(w0, 1000, 1, kFs);
  peakingEqCoefficients(unity, 1.0f, k, w0);
  EXPECT_FLOAT_EQ(1.0f, unity.b0);
  EXPECT_FLOAT_EQ(-unity.c1, unity.b1);
  EXPECT_FLOAT_EQ(-unity.c2, unity.b2);
}

// A low Q asks for a very wide band, whose angle would run towards a quarter turn where the
// tangent has no limit. The angle stops at 1.4922565, which keeps the term near 12.7.
TEST(FxFilters, BandwidthTermIsBounded) {
  float w0;
  for (float q : {1e-6f, 0.01f, 0.1f})
    EXPECT_LE(peakBandwidthTan(w0, 8000, q, kFs), std::tan(1.4922565f) + 1e-3f);
  EXPECT_NEAR(12.7, std::tan(1.4922565), 0.05);
}

// At and above half the sample rate the designs stay stable; legal frequencies are untouched.
TEST(FxFilters, DesignFrequenciesStayBelowNyquist) {
  EXPECT_EQ(15000.0f, limitDesignFrequency(15000.0f, kFs));
  EXPECT_LT(limitDesignFrequency(17000.0f, kFs), kFs / 2);
  // Half the sample rate is 16000 Hz, so the list has one frequency below it, one on it and two
  // above. Unlimited, the cotangent would reach zero there and then turn negative.
  for (float f : {15999.0f, 16000.0f, 17000.0f, 20000.0f}) {
    EXPECT_GT(prewarpCot(f, kFs), 0.0f) << f;
    for (float db : {-12.0f, 12.0f}) {
      const float a = std::pow(10.0f, db / 20.0f);
      SBiquadCoeffs high, low, peak;
      firstOrderShelf(kHighShelf, high, a, prewarpCot(f, kFs));
      firstOrderShelf(kLowShelf, low, a, prewarpTan(f, kFs));
      float w0;
      const float k = peakBandwidthTan(w0, f, 1, kFs);
      peakingEqCoefficients(peak, a, k, w0);
      // A first-order section has its single pole at c1, so this is its whole stability condition;
      // the peaking section needs the radius of a pole pair.
      EXPECT_LT(std::fabs(high.c1), 1.0f) << f << " Hz " << db << " dB";
      EXPECT_LT(std::fabs(low.c1), 1.0f) << f << " Hz " << db << " dB";
      EXPECT_LT(fxtest::PoleRadius(peak), 1.0) << f << " Hz " << db << " dB";
    }
  }
}

TEST(FxFilters, SectionRunsTheDifferenceEquation) {
  const SBiquadCoeffs c{0.5f, 0.25f, 0.125f, 0.5f, -0.25f};
  SBiquadState s{};
  const float x[4] = {1, 0, 0, 0};
  float y[4];
  for (int i = 0; i < 4; ++i) y[i] = biquadTick(c, s, x[i]);
  EXPECT_FLOAT_EQ(0.5f, y[0]);
  EXPECT_FLOAT_EQ(0.25f + 0.5f * 0.5f, y[1]);
  EXPECT_FLOAT_EQ(0.125f + 0.5f * y[1] - 0.25f * y[0], y[2]);
  EXPECT_FLOAT_EQ(0.5f * y[2] - 0.25f * y[1], y[3]);
}

}  // namespace
