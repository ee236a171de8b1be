// The parametric and graphic EQs and the exciter, measured: band gains from the coefficients
// and from steady sines, shelves at their ends, bands near half the sample rate kept stable,
// and the exciter's delays, cross-feed and channel balance, each as a table of settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "audio/fx/CFx007Dsp.h"
#include "audio/fx/CFx008Dsp.h"
#include "audio/fx/CFx011Dsp.h"
#include "tests/audio/FxSpectrumKit.h"

namespace {

using namespace audio;
using fxtest::Norm;

// At 32 kHz this is 14400 Hz. Graphic EQ bands centred below it must measure their set gain; those
// at or above it are only printed, because they crowd half the sample rate.
constexpr double kMeasurableCentre = 0.45 * fxtest::kFs;

// Evaluates the biquad's transfer function at f straight from its coefficients, so no audio runs
// and no settling time enters the result.
double CoeffDb(const SBiquadCoeffs& c, double f) {
  return fxtest::Db(fxtest::Magnitude(c, 2.0 * M_PI * f / fxtest::kFs));
}

// ---- parametric EQ

struct Band {
  // The range of the band's cutoff parameter in Hz; Norm needs the same pair to turn a frequency
  // into the normalised value.
  double min, max;
  // Test frequencies in Hz. Band 4 stops at 14000 although its range reaches 20000, which keeps
  // every centre under half the sample rate of 16000.
  double centres[6];
};
const Band kPeqBands[4] = {
    {20, 1000, {20, 50, 100, 200, 500, 1000}},
    {50, 10000, {50, 200, 1000, 3000, 6000, 10000}},
    {300, 10000, {300, 800, 2000, 4000, 8000, 10000}},
    {500, 20000, {500, 1000, 4000, 8000, 12000, 14000}},
};

// Takes a band index from 0. Parameters repeat every three ids, with the gain two after the
// cutoff: band index 1 has its cutoff at +3 and its gain at +5 from band 1's cutoff.
int CutoffId(int band) { return CFx007Dsp::kParamBand1Cutoff + 3 * band; }

TEST(FxParametricEq, EachPeakingBandHasItsGainAtItsCentre) {
  for (int band = 0; band < 4; ++band)
    for (double f : kPeqBands[band].centres)
      for (double db : {-18.0, -12.0, -6.0, 6.0, 12.0, 18.0}) {
        CFx007Dsp d(nullptr, 4);
        fxtest::Prepare(d);
        d.setParam(CutoffId(band), 0, Norm(f, kPeqBands[band].min, kPeqBands[band].max));
        d.setParam(CutoffId(band) + 2, 0, Norm(db, -18, 18));
        // Read with no block run in between, so this also requires a change at offset 0 to reach
        // the coefficients at once.
        EXPECT_NEAR(db, CoeffDb(d.state().bands[band], f), 0.5) << "band " << band + 1 << " " << f << " Hz";
        if (db == 12.0 || db == -18.0) {  // and from a steady sine
          EXPECT_NEAR(db, fxtest::ResponseDb(d, f), 0.5) << "band " << band + 1 << " " << f << " Hz";
        }
      }
}

TEST(FxParametricEq, ShelvesReachTheirGainAtTheEnds) {
  // Each shelf is read far out on its own side of the cutoff, where its gain has levelled off: 20
  // Hz for band 1, and 15800 Hz, just under half the sample rate, for band 4.
  const struct { int band; double cutoff, at; } kCases[] = {
      {0, 100, 20}, {0, 300, 20}, {0, 1000, 20}, {3, 2000, 15800}, {3, 5000, 15800}};
  for (const auto& k : kCases)
    for (double db : {-18.0, -12.0, -6.0, 6.0, 12.0, 18.0}) {
      CFx007Dsp d(nullptr, 4);
      fxtest::Prepare(d);
      d.setParam(k.band == 0 ? CFx007Dsp::kParamBand1Type : CFx007Dsp::kParamBand4Type, 0, 1.0f);
      d.setParam(CutoffId(k.band), 0, Norm(k.cutoff, kPeqBands[k.band].min, kPeqBands[k.band].max));
      d.setParam(CutoffId(k.band) + 2, 0, Norm(db, -18, 18));
      EXPECT_NEAR(db, CoeffDb(d.state().bands[k.band], k.at), 0.5) << "band " << k.band + 1 << " " << k.cutoff;
    }
}

// A high shelf set at or above half the sample rate (packed byte 11 of 195 is 20 kHz) stays
// inside the unit circle and finite under full-scale noise.
TEST(FxParametricEq, HighShelfNearHalfTheSampleRateStaysStable) {
  for (double f : {15000.0, 16000.0, 17000.0, 20000.0})
    for (double db : {18.0, -12.0, -18.0}) {
      CFx007Dsp d(nullptr, 4);
      fxtest::Prepare(d);
      d.setParam(CFx007Dsp::kParamBand4Type, 0, 1.0f);
      d.setParam(CutoffId(3), 0, Norm(f, 500, 20000));
      d.setParam(CutoffId(3) + 2, 0, Norm(db, -18, 18));
      // A pole radius below 1 means the recursion decays; the noise and silence that follow check
      // the same in running audio.
      EXPECT_LT(fxtest::PoleRadius(d.state().bands[3]), 1.0) << f << " Hz " << db << " dB";
      fxtest::DspBlock b;
      fxtest::Noise noise(2);
      for (int k = 0; k < 500; ++k) {
        for (float& x : b.in) x = noise.sample();
        b.run(d);
        // Asserted after each block, because a NaN or infinity in the filter's memory would
        // persist and spoil all later blocks.
        ASSERT_TRUE(b.finite()) << f << " Hz " << db << " dB";
      }
      // Silence lets the filter ring out; a pole on or very near the unit circle would still leave
      // output above the limit.
      for (int k = 0; k < 500; ++k) {
        for (float& x : b.in) x = 0.0f;
        b.run(d);
      }
      EXPECT_LT(b.peak(), 1e-3f) << f << " Hz " << db << " dB";
    }
}

TEST(FxParametricEq, Band2WithDModNeverPassesEighteenDb) {
  // Gain 0.5 is 0 dB and amount 0.5 is no modulation. Amount 0.75 therefore adds half of 18,
  // giving 9 dB, while gain 1 with amount 1 would reach 36 and is held at 18; the last row is held
  // at -18 likewise.
  const struct { float gain, amount, value; double want; } kCases[] = {
      {1.0f, 1.0f, 1.0f, 18.0}, {0.5f, 1.0f, 1.0f, 18.0}, {0.5f, 0.75f, 1.0f, 9.0}, {0.0f, 0.0f, 1.0f, -18.0}};
  for (const auto& k : kCases) {
    CFx007Dsp d(nullptr, 4);
    fxtest::Prepare(d);
    d.setParam(CFx007Dsp::kParamBand1Cutoff + 5, 0, k.gain);
    d.setParam(kParamCmnDMod0Source, 0, 9.5f / 28.0f);
    d.setParam(kParamCmnDMod0Amount, 0, k.amount);
    d.setParam(kParamCmnDMod0Value, 0, k.value);
    EXPECT_NEAR(k.want, d.band2Db(), 1e-4);
    EXPECT_NEAR(k.want, CoeffDb(d.state().bands[1], 1000.0), 0.01);
  }
}

// Restarts the effect by hand instead of through fxtest::Prepare, so that the trim stays as reset
// leaves it.
TEST(FxParametricEq, SilentAfterRestartUntilTheTrimIsSet) {
  CFx007Dsp d(nullptr, 4);
  d.applyModulationNow();
  d.setSampleRate(kFxEngineRate);
  d.reset();
  d.setParam(kParamCmnInputLevel, 0, fxtest::kUnityLevel);
  d.setParam(kParamCmnOutputLevel, 0, fxtest::kUnityLevel);
  d.setParam(kParamCmnDryWet, 0, 1.0f);
  const std::vector<float> tone = fxtest::Sine(1000.0, 0.5, 6400);
  // Once the dry/wet lane has faded the dry part out, nothing comes through.
  EXPECT_LT(fxtest::Rms(fxtest::Run(d, tone).left, 3200, 3200), 1e-5);  // -100 dB: the lane's float rest
  d.setParam(CFx007Dsp::kParamTrim, 0, 1.0f);
  // The same instance plays on. A sine of amplitude 0.5 has an RMS of 0.354, measured over the
  // second 3200 samples, after the lanes have settled.
  EXPECT_NEAR(0.5 / std::sqrt(2.0), fxtest::Rms(fxtest::Run(d, tone).left, 3200, 3200), 0.01);
}

// ---- graphic EQ

TEST(FxGraphicEq, EveryLayoutAndBandAloneAtPlusTwelve) {
  for (int layout = 0; layout < CFx008Dsp::kLayouts; ++layout)
    for (int band = 0; band < CFx008Dsp::kBands; ++band) {
      CFx008Dsp d(nullptr, 4);
      fxtest::Prepare(d);
      d.setParam(CFx008Dsp::kParamBandType, 0, float(layout) / 11.0f);
      // Stops here if the rounding of layout / 11 picked a neighbouring layout, since every centre
      // below would then be wrong.
      ASSERT_EQ(layout, d.layout());
      d.setParam(CFx008Dsp::kParamBand1Gain + band, 0, Norm(12, -18, 18));
      const double f = CFx008Dsp::layoutCentre(layout, band);
      ASSERT_LT(fxtest::PoleRadius(d.state().bands[band]), 1.0);
      if (f < kMeasurableCentre) {
        EXPECT_NEAR(12.0, fxtest::ResponseDb(d, f), 0.5) << "layout " << layout << " band " << band + 1;
      } else {
        // Kept just below half the sample rate: the band's measured response there.
        const double kept = 0.49 * fxtest::kFs;
        std::printf("[ report ] graphic EQ layout %d band %d (%.0f Hz) at +12 dB: %.1f dB at %.0f Hz, "
                    "%.1f dB at 12 kHz, %.1f dB at 4 kHz, %.1f dB at 1 kHz\n",
                    layout, band + 1, f, fxtest::ResponseDb(d, kept), kept, fxtest::ResponseDb(d, 12000.0),
                    fxtest::ResponseDb(d, 4000.0), fxtest::ResponseDb(d, 1000.0));
      }
    }
}

// Sets no gains, so it relies on the bands resting at 0 dB after Prepare.
TEST(FxGraphicEq, AllBandsAtZeroPassTheInput) {
  for (int layout = 0; layout < CFx008Dsp::kLayouts; ++layout) {
    CFx008Dsp d(nullptr, 4);
    fxtest::Prepare(d);
    d.setParam(CFx008Dsp::kParamBandType, 0, float(layout) / 11.0f);
    for (double f : {50.0, 440.0, 3000.0, 12000.0})
      EXPECT_NEAR(0.0, fxtest::ResponseDb(d, f), 0.01) << "layout " << layout << " " << f << " Hz";
  }
}

TEST(FxGraphicEq, BandTypeTopSelectsTheLastLayout) {
  // The value times 11 is cut down to a whole number: 0.5 gives 5.5 and so layout 5, and the float
  // just below 1 still gives 10.
  const struct { float v; int layout; } kCases[] = {{1.0f, 11}, {std::nextafter(1.0f, 0.0f), 10}, {0.0f, 0}, {0.5f, 5}};
  for (const auto& k : kCases) {
    CFx008Dsp d(nullptr, 4);
    fxtest::Prepare(d);
    d.setParam(CFx008Dsp::kParamBandType, 0, k.v);
    EXPECT_EQ(k.layout, d.layout()) << k.v;
  }
}

// ---- exciter

struct Exciter {
  CFx011Dsp d{nullptr, 4};
  Exciter() { fxtest::Prepare(d); }
};

TEST(FxExciter, DepthZeroGivesEqualChannels) {
  Exciter e;
  fxtest::Noise noise(6);
  std::vector<float> in(32000);
  for (float& x : in) x = 0.5f * noise.sample();
  const fxtest::Stereo out = fxtest::Run(e.d, in);
  // Exact equality: at zero depth both sides must come out bit for bit the same.
  EXPECT_EQ(out.left, out.right);
  e.d.setParam(CFx011Dsp::kParamDepth, 0, 1.0f);
  const fxtest::Stereo wide = fxtest::Run(e.d, in);
  EXPECT_NE(wide.left, wide.right);
}

// Blend 0: a fractional delay of p samples after the shelves' one sample.
TEST(FxExciter, BlendZeroIsAFractionalDelay) {
  // The delay is (point / 10 + 1) x 2/3 samples: point 45 gives 5.5 x 2/3 = 3.67.
  const struct { float point; double p; } kCases[] = {
      {0, 2.0 / 3.0}, {20, 2.0}, {45, 5.5 * 2.0 / 3.0}, {70, 8.0 * 2.0 / 3.0}};
  for (const auto& k : kCases) {
    Exciter e;
    e.d.setParam(CFx011Dsp::kParamBlend, 0, 0.5f);
    e.d.setParam(CFx011Dsp::kParamPoint, 0, Norm(k.point, 0, 70));
    EXPECT_NEAR(k.p, e.d.pointTarget(), 1e-5);
    const double f = 1000.0, df = 10.0;
    // Group delay is the downward slope of phase over frequency, taken across 20 Hz around 1 kHz.
    // A delay of 3 samples turns the phase by -0.0118 rad over that span.
    const double ph1 = std::arg(fxtest::Response(e.d, f - df)), ph2 = std::arg(fxtest::Response(e.d, f + df));
    double dph = ph2 - ph1;
    // std::arg wraps at pi. A delay makes the phase fall, so a wrap between the two readings shows
    // up as a jump of nearly +2 pi, and only that direction needs undoing.
    if (dph > M_PI) dph -= 2 * M_PI;
    const double groupDelay = -dph / (2.0 * M_PI * 2.0 * df / fxtest::kFs);
    EXPECT_NEAR(1.0 + k.p, groupDelay, 0.05) << "point " << k.point;
  }
}

TEST(FxExciter, LongestDelaysCrossFeedAfter1600Samples) {
  Exciter e;
  e.d.setParam(CFx011Dsp::kParamBlend, 0, 0.5f);
  e.d.setParam(CFx011Dsp::kParamDelayL, 0, 1.0f);
  e.d.setParam(CFx011Dsp::kParamDelayR, 0, 1.0f);
  e.d.setParam(CFx011Dsp::kParamDepth, 0, 1.0f);
  EXPECT_EQ(1600, e.d.state().tapL);
  EXPECT_EQ(1600, e.d.state().tapR);
  fxtest::Run(e.d, std::vector<float>(3200, 0.0f));  // the depth lane settles
  std::vector<float> in(4096, 0.0f);
  in[100] = 0.5f;
  const fxtest::Stereo out = fxtest::Run(e.d, in);
  for (const std::vector<float>* side : {&out.left, &out.right}) {
    // The positive impulse leaves its direct copy as the highest sample and the cross-fed copy,
    // which is inverted, as the lowest, so the two extremes locate both.
    int main = 0, echo = 0;
    for (int i = 0; i < 4096; ++i) {
      if ((*side)[i] > (*side)[main]) main = i;
      if ((*side)[i] < (*side)[echo]) echo = i;
    }
    EXPECT_EQ(1600, echo - main);
    EXPECT_NEAR(-(*side)[main], (*side)[echo], 1e-3);
  }
}

TEST(FxExciter, TapChangeActsAtItsOffset) {
  for (int frames : {31, 32, 33}) {
    Exciter e;
    e.d.setParam(CFx011Dsp::kParamDelayL, 32, 1.0f);
    fxtest::DspBlock b;
    e.d.process(b.inputs, b.outputs, frames, 0);
    // A call of 32 frames covers offsets 0 to 31, so only the 33-frame call reaches the change.
    // Before it the tap is 8.2 ms x 32 = 262.4, cut to 262.
    EXPECT_EQ(frames > 32 ? 1600 : 262, e.d.state().tapL) << frames;  // default 82: 8.2 ms
  }
}

TEST(FxExciter, TypeTag) { EXPECT_EQ(0x65787431u, Exciter().d.typeTag()); }

}  // namespace
