// The resampler: its prototype filter, DC and full scale at every phase, the block counts,
// and tone measurements against libsamplerate's best converter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/ResamplerKit.h"
#include "audio/SampleRateConverter.h"
#include "audio/SampleRateConverterFir.h"
#include "audio/SrcPrototype.h"
#if M52600_HAVE_SAMPLERATE
#include <samplerate.h>
#endif

namespace {

using audio::CSampleRateConverter;
using audio::srcPrototype;

// Evaluates the filter's DFT at one frequency. The taps run at 512000 Hz, 16 per input frame at
// 32000 Hz. Dividing by the sum of the taps makes 0 Hz read 0 dB, whatever the overall scale of
// the table.
double ResponseDb(double f) {
  const float* h = srcPrototype();
  double re = 0, im = 0, dc = 0;
  for (int n = 0; n < 384; ++n) {
    re += h[n] * std::cos(2 * M_PI * f / 512000.0 * n);
    im += h[n] * std::sin(2 * M_PI * f / 512000.0 * n);
    dc += h[n];
  }
  return 20 * std::log10(std::hypot(re, im) / dc);
}

TEST(SrcPrototype, IsTheStatedLowPass) {
  const float* h = srcPrototype();
  // Exact symmetry about the midpoint between taps 191 and 192 gives the filter linear phase.
  for (int i = 0; i < 384; ++i) ASSERT_EQ(h[i], h[383 - i]) << i;
  // The table has one readable entry past its 384 taps, and it must be zero.
  EXPECT_EQ(0.0f, h[384]);
  // Each phase uses every 16th tap, 24 in all. Its sum is the gain for a constant input, so a
  // phase off 1 would modulate a steady signal as the phases change.
  for (int p = 0; p < 16; ++p) {
    double sum = 0;
    for (int j = 0; j < 24; ++j) sum += h[16 * j + p];
    EXPECT_NEAR(1.0, sum, 2e-5) << "phase " << p;
  }
  EXPECT_NEAR(3.8133e-06, h[0], 0.05 * 3.8133e-06);
  EXPECT_NEAR(0.9154052, h[191], 1e-3);
  EXPECT_EQ(h[191], h[192]);
  EXPECT_NEAR(-0.09, ResponseDb(12000), 0.02);
  EXPECT_NEAR(-3.0, ResponseDb(14000), 0.1);
  EXPECT_NEAR(-6.0, ResponseDb(14700), 0.3);
  double worst = -1000;
  // The sweep ends at half of 512000 Hz. Its start at 17900 Hz covers the images of tones up to
  // 14100 Hz, since a tone at f has its image at 32000 - f.
  for (double f = 17900; f <= 256000; f += 25) worst = std::max(worst, ResponseDb(f));
  EXPECT_LE(worst, -60.0);
  EXPECT_LE(ResponseDb(22050), -90.0);
}

TEST(SampleRateConverter, StepAndBlockCounts) {
  CSampleRateConverter src;
  EXPECT_EQ(1, src.setRatio(32000, 44100));
  // 262144 * 32000 / 44100 is 190217.87, and the step drops the fraction.
  EXPECT_EQ(190217u, src.step());
  float in[64] = {}, l[128], r[128];
  long total = 0;
  for (int b = 0; b < 1000; ++b) {
    const int n = src.convert({in, in}, {l, r}, 64, 128);
    // A block yields 64 * 262144 / 190217 = 88.2 frames on average, so single blocks alternate
    // between 88 and 89.
    ASSERT_TRUE(n == 88 || n == 89) << n;
    total += n;
  }
  // The total stays within one frame of 88200.4 only if the fractional position carries over from
  // block to block.
  EXPECT_NEAR(1000 * 64 * 262144.0 / 190217, total, 1.0);
}

TEST(SampleRateConverter, DcAndFullScaleAtEveryPhaseAndNanGivesZero) {
  // Inputs of 4 and -4 must come out as exactly 1 and -1, hence the zero tolerance: the output is
  // clamped to full scale.
  struct {
    float in, out, tolerance;
  } const kCases[] = {{0.5f, 0.5f, 2e-5f}, {1.0f, 1.0f, 2e-5f}, {4.0f, 1.0f, 0.0f}, {-4.0f, -1.0f, 0.0f}};
  for (const auto& c : kCases) {
    CSampleRateConverter src;
    src.setRatio(32000, 44100);
    std::vector<float> in(64, c.in);
    float l[128], r[128];
    for (int b = 0; b < 200; ++b) {
      const int n = src.convert({in.data(), in.data()}, {l, r}, 64, 128);
      if (b < 2) continue;  // the filter fills
      for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(c.out, l[i], c.tolerance) << c.in << " block " << b << " frame " << i;
        ASSERT_NEAR(c.out, r[i], c.tolerance);
      }
    }
  }
  CSampleRateConverter src;
  src.setRatio(32000, 44100);
  std::vector<float> nan(64, std::nanf(""));
  float l[128], r[128];
  const int n = src.convert({nan.data(), nan.data()}, {l, r}, 64, 128);
  // NaN compares unequal to everything, so this also fails if one leaks through.
  for (int i = 0; i < n; ++i) ASSERT_EQ(0.0f, l[i]);
}

TEST(SampleRateConverter, StopsAtTheOutputCapacityAndKeepsTime) {
  CSampleRateConverter limited, free;
  limited.setRatio(32000, 44100);
  free.setRatio(32000, 44100);
  std::vector<float> in(64, 0.25f);
  float l[128], r[128];
  // A marker in the first slot past the capacity of 40 reveals an overrun.
  l[40] = 7.0f;
  EXPECT_EQ(40, limited.convert({in.data(), in.data()}, {l, r}, 64, 40));
  EXPECT_EQ(7.0f, l[40]) << "nothing written past the capacity";
  free.convert({in.data(), in.data()}, {l, r}, 64, 128);
  // The capped call must still consume all 64 input frames, so its phase ends where the uncapped
  // one's does.
  EXPECT_EQ(free.phase(), limited.phase());
}

// The inner product of the build's form against the portable one, over windows that start
// anywhere (unaligned) with values of every size: within 1e-6 of the sum of the products'
// magnitudes (the scalar form may fuse its multiply-adds where the processor has them).
TEST(SampleRateConverter, InnerProductFormsAgree) {
  std::vector<float> x(600), c(600);
  uint32_t seed = 12345;
  // The unsigned product wraps by definition. Each value lies in [-1, 1) before it is scaled by a
  // power of two from 2^-6 to 2^6.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(int32_t(seed)) / 2147483648.0f * std::ldexp(1.0f, int(seed % 13) - 6);
  };
  for (float& v : x) v = next();
  for (float& v : c) v = next();
  // Terms of opposite sign can cancel to a sum near zero, so the tolerance follows the magnitudes
  // of the products and not the result.
  auto scale = [](const float* h, const float* w) {
    double sum = 0;
    for (int k = 0; k < audio::kSrcTaps; ++k) sum += std::fabs(double(h[k]) * w[k]);
    return 1e-6 * sum;
  };
  // The odd stride moves the windows through every alignment within a vector, and the bound keeps
  // the furthest one, at + 5, inside the arrays.
  for (int at = 0; at + 2 * audio::kSrcTaps < 600; at += 7) {
    const float* cA = c.data() + at;
    const float* cB = c.data() + at + 3;
    const float* xL = x.data() + at + 1;
    const float* xR = x.data() + at + 5;
    const audio::SSrcFirSums want = audio::srcFirPortable(cA, cB, xL, xR);
    const audio::SSrcFirSums got = audio::srcFir(cA, cB, xL, xR);
    ASSERT_NEAR(want.aLeft, got.aLeft, scale(cA, xL)) << at;
    ASSERT_NEAR(want.bLeft, got.bLeft, scale(cB, xL)) << at;
    ASSERT_NEAR(want.aRight, got.aRight, scale(cA, xR)) << at;
    ASSERT_NEAR(want.bRight, got.bRight, scale(cB, xR)) << at;
  }
}

struct SFigures {
  double snr[7];
  double rippleDb, worstImageDb;
};

constexpr double kSines[7] = {100, 1000, 5000, 10000, 12000, 14000, 0};

// Takes the SNR from half-second tones and the sweeps from quarter-second ones. The latter give
// about 11025 output frames, of which some 6900 remain after Sine trims both ends.
SFigures MeasureAll(const srckit::Resampler& resample, double outRate, const char* name) {
  SFigures f{};
  for (int i = 0; i < 6; ++i) f.snr[i] = srckit::Sine(resample, kSines[i], outRate).snrDb;
  double lo = 1e9, hi = -1e9, image = -1e9;
  for (double hz = 100; hz <= 12000; hz += 500) {
    const srckit::Measure m = srckit::Sine(resample, hz, outRate, 0.5, 0.25);
    // Ripple is the spread between the highest and lowest gain, so a constant level offset does
    // not count.
    lo = std::min(lo, m.gainDb), hi = std::max(hi, m.gainDb);
  }
  for (double hz = 500; hz <= 14000; hz += 500)
    image = std::max(image, srckit::Sine(resample, hz, outRate, 0.5, 0.25).imageDb);
  f.rippleDb = hi - lo;
  f.worstImageDb = image;
  std::printf("[%s] SNR dB: 100 Hz %.1f, 1 kHz %.1f, 5 kHz %.1f, 10 kHz %.1f, 12 kHz %.1f, 14 kHz %.1f; "
              "ripple 0.1-12 kHz %.3f dB; worst image %.1f dB\n",
              name, f.snr[0], f.snr[1], f.snr[2], f.snr[3], f.snr[4], f.snr[5], f.rippleDb, f.worstImageDb);
  return f;
}

TEST(SampleRateConverter, SinesSweepAndImages) {
  // The true output rate matters here: a 4.6 ppm error would drift a 10 kHz tone by about 0.02
  // cycle across the fit, and that would count as noise.
  const SFigures ours = MeasureAll(srckit::Ours, srckit::OursOutputRate(), "ours");
  const double kMinSnr[6] = {109, 95, 76.5, 64.5, 61.3, 57};
  for (int i = 0; i < 6; ++i) EXPECT_GE(ours.snr[i], kMinSnr[i]) << kSines[i] << " Hz";
  EXPECT_LE(ours.rippleDb, 0.04);
  EXPECT_LE(ours.worstImageDb, -59.7);
#if M52600_HAVE_SAMPLERATE
  const srckit::Resampler reference = [](const std::vector<float>& in) {
    int error = 0;
    // One state serves all the blocks, so the filter history carries across their borders.
    SRC_STATE* state = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
    std::vector<float> out;
    float buffer[256];
    for (size_t first = 0; first + 64 <= in.size(); first += 64) {
      SRC_DATA d{};
      d.data_in = in.data() + first;
      d.input_frames = 64;
      d.data_out = buffer;
      // 64 input frames make about 88 output frames, so 256 leaves ample room.
      d.output_frames = 256;
      d.src_ratio = srckit::kOut / srckit::kIn;
      src_process(state, &d);
      out.insert(out.end(), buffer, buffer + d.output_frames_gen);
    }
    src_delete(state);
    return out;
  };
  // The reference figures are only printed for comparison; no limit is checked on them.
  MeasureAll(reference, srckit::kOut, "libsamplerate SRC_SINC_BEST_QUALITY");
#endif
}

}  // namespace
