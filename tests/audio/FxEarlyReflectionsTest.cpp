// Early reflections (effect number 41): tap times and gains of each reflection type against
// an independent model of the network, the ER-time law, line limits and call lengths.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx041Dsp.h"
#include "tests/audio/FxMeasureKit.h"

namespace {

using namespace audio;
using namespace fxmeasure;

constexpr float kFs = 32000.0f;
constexpr float kAllPassCoeffs[4] = {-22938.0f / 32768, -22938.0f / 32768, -23808.0f / 32768,
                                     -22938.0f / 32768};
constexpr double kAllPassShares[4] = {0.0265, 0.0138, 0.0054, 0.0058};

// The textbook all-pass: y[n] = -c x[n] + x[n - L] + c y[n - L].
std::vector<double> AllPass(const std::vector<double>& x, uint32_t length, double c) {
  std::vector<double> y(x.size());
  for (size_t n = 0; n < x.size(); ++n) {
    const double xl = n >= length ? x[n - length] : 0.0, yl = n >= length ? y[n - length] : 0.0;
    y[n] = -c * x[n] + xl + c * yl;
  }
  return y;
}

float ErTimeValue(float ms) {  // the normalised ERTime for 20..109 ms and 100..800 ms
  const float y = ms < 100.0f || ms == 109.0f ? ms - 10.0f : (ms + 900.0f) / 10.0f;
  return Norm(y, 10.0f, 170.0f);
}

// The equaliser (transparent at 0 dB) adds one frame; tap k then arrives after T_k frames
// with gain g_k, through two series all-passes and one per output.
TEST(FxEarlyReflections, TapsOfEveryTypeAndTime) {
  for (int type = 0; type < 4; ++type) {
    for (float ms : {20.0f, 100.0f, 109.0f, 800.0f}) {
      for (float pre : {0.0f, 200.0f}) {
        CFx041Dsp d(nullptr, 4);
        Prepare(d, {{kParamCmnDryWet, 1.0f}, {CFx041Dsp::kParamERType, float(type) / 3.0f},
                    {CFx041Dsp::kParamERTime, ErTimeValue(ms)},
                    {CFx041Dsp::kParamPreDelay, pre / 200.0f}});
        const double a = kFs * 0.001;
        uint32_t taps[16];
        for (int k = 0; k < 16; ++k) {
          taps[k] = uint32_t(a * ms * (double(CFx041Dsp::kTimeProfile[k])) + a * pre + 1.0);
          ASSERT_EQ(taps[k], d.state().taps[k]) << "tap " << k << " at " << ms << " ms";
        }
        uint32_t lengths[4];
        for (int k = 0; k < 4; ++k) {
          lengths[k] = uint32_t(a * ms * kAllPassShares[k]) + 1;
          ASSERT_EQ(lengths[k], d.state().allPass[k]);
        }
        const size_t frames = taps[15] + 2000;
        const Response r = Impulse(d, frames, 0.5f);
        std::vector<double> x(frames, 0.0);
        for (int k = 0; k < 16; ++k) x[taps[k] + 1] += 0.5 * CFx041Dsp::kTypeGains[type][k];
        x = AllPass(AllPass(x, lengths[0], kAllPassCoeffs[0]), lengths[1], kAllPassCoeffs[1]);
        const std::vector<double> left = AllPass(x, lengths[2], kAllPassCoeffs[2]);
        const std::vector<double> right = AllPass(x, lengths[3], kAllPassCoeffs[3]);
        // The first sample: g0 x the first-sample factors of the all-passes (-c each).
        const double first = 0.5 * CFx041Dsp::kTypeGains[type][0] * kAllPassCoeffs[0] *
                             kAllPassCoeffs[1];
        EXPECT_EQ(long(taps[0] + 1), FirstNonZero(r.left));
        EXPECT_EQ(long(taps[0] + 1), FirstNonZero(r.right));
        EXPECT_NEAR(-first * kAllPassCoeffs[2], r.left[taps[0] + 1], 1e-6);
        EXPECT_NEAR(-first * kAllPassCoeffs[3], r.right[taps[0] + 1], 1e-6);
        for (size_t n = 0; n < frames; ++n) {
          ASSERT_NEAR(left[n], r.left[n], 2e-6) << "type " << type << ", " << ms << " ms at " << n;
          ASSERT_NEAR(right[n], r.right[n], 2e-6)
              << "type " << type << ", " << ms << " ms at " << n;
        }
        if (ms == 800.0f && pre == 200.0f) {
          EXPECT_EQ(32001u, taps[15] + 1);  // the longest arrival
        }
      }
    }
  }
}

TEST(FxEarlyReflections, ErTimeLaw) {
  const struct { float y; float ms; } kCases[] = {
      {10, 20}, {99, 109}, {99.5f, 109.5f}, {100, 100}, {170, 800}, {130, 400}};
  for (const auto& c : kCases) EXPECT_FLOAT_EQ(c.ms, CFx041Dsp::erTimeMs(c.y)) << c.y;
  // Only the exact top value selects type 3.
  CFx041Dsp d(nullptr, 4);
  d.setParam(CFx041Dsp::kParamERType, 0, 0.999f);
  EXPECT_EQ(CFx041Dsp::kTypeGains[2][5], d.state().gains[5]);
  d.setParam(CFx041Dsp::kParamERType, 0, 1.0f);
  EXPECT_EQ(CFx041Dsp::kTypeGains[3][5], d.state().gains[5]);
  EXPECT_FLOAT_EQ(0.3f, d.getDefaultParam(kParamCmnDryWet));
  EXPECT_FLOAT_EQ(0.75f, d.getDefaultParam(CFx041Dsp::kParamERTime));
  EXPECT_EQ(0.0f, d.getParam(CFx041Dsp::kParamLast + 1));
}

// At rates above 32 kHz the longest taps would outgrow the line: they stop a chunk short of
// it, so a read never meets audio of the same chunk.
TEST(FxEarlyReflections, TapsStayInsideTheLine) {
  for (float fs : {48000.0f, 96000.0f, 192000.0f}) {
    CFx041Dsp d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {CFx041Dsp::kParamERTime, 1.0f},
                {CFx041Dsp::kParamPreDelay, 1.0f}}, fs);
    for (uint32_t t : d.state().taps) EXPECT_LE(t, 65536u - 64u) << fs;
    for (uint32_t l : d.state().allPass) EXPECT_LE(l, 2048u) << fs;
    std::vector<float> in(70000, 0.0f);
    in[0] = 0.5f;
    const Response r = Process(d, in, 1000);
    EXPECT_EQ(long(d.state().taps[0] + 1), FirstNonZero(r.left)) << fs;
  }
}

TEST(FxEarlyReflections, CallLengthsAndCounterWrap) {
  std::vector<float> in(8192);
  for (size_t i = 0; i < in.size(); ++i) in[i] = i < 900 ? std::sin(0.07f * float(i)) : 0.0f;
  Response ref;
  for (int block : {64, 7, 500, 8192}) {
    CFx041Dsp d(nullptr, 4);
    Prepare(d, {{kParamCmnDryWet, 1.0f}, {CFx041Dsp::kParamERTime, 0.3f},
                {CFx041Dsp::kParamPreLEQGain, 0.8f}});
    if (block == 500) d.advanceCounters(0xFFFFFFFFu - 3000u);
    const Response r = Process(d, in, block);
    if (block == 64) { ref = r; continue; }
    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(ref.left[i], r.left[i]) << "block " << block << " at " << i;
      ASSERT_EQ(ref.right[i], r.right[i]) << "block " << block << " at " << i;
    }
  }
}

TEST(FxEarlyReflections, TrimAndDryWet) {
  std::vector<float> in(4000, 0.0f);
  in[0] = 0.5f;
  CFx041Dsp full(nullptr, 4), trimmed(nullptr, 4), half(nullptr, 4);
  Prepare(full, {{kParamCmnDryWet, 1.0f}});
  Prepare(trimmed, {{kParamCmnDryWet, 1.0f}, {CFx041Dsp::kParamEQTrim, 0.5f}});  // -12 dB
  Prepare(half, {{kParamCmnDryWet, 0.5f}});
  const Response a = Process(full, in), b = Process(trimmed, in), c = Process(half, in);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(a.left[i] * 0.25118864f, b.left[i], 1e-6f);
    ASSERT_NEAR(a.left[i] * 0.75f, c.left[i], 1e-6f);  // the unipolar law's wet gain at 50 %
  }
}

TEST(FxEarlyReflections, TailEndsInSilence) {
  flushDenormalsOnThisThread();
  CFx041Dsp d(nullptr, 4);
  Prepare(d, {{kParamCmnDryWet, 1.0f}, {CFx041Dsp::kParamERTime, 1.0f},
              {CFx041Dsp::kParamPreDelay, 1.0f}});
  std::vector<float> loud(6400);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = std::sin(0.2f * float(i));
  Process(d, loud);
  const Response r = Process(d, std::vector<float>(size_t(kFs * d.tailSeconds()), 0.0f));
  for (size_t i = r.left.size() - 64; i < r.left.size(); ++i) ASSERT_EQ(0.0f, r.left[i]);
}

}  // namespace
