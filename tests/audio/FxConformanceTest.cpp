// Every one of the 37 DSP indices, standalone and in a processor slot: bounded finite output
// for full-scale noise under edge and random parameters, silence after the stated tail,
// restarts independent of what the class area held, conversion tables inside the packed
// bytes, counters across their wrap, and no heap allocation on the audio path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx.h"
#include "audio/fx/FxDspTable.h"
#include "support/AllocCounter.h"
#include "tests/audio/FxProcessorKit.h"

namespace {

using namespace audio;

constexpr int kBlocksPerSecond = 500;  // 32000 / 64
constexpr int kRunBlocks = 100;
constexpr int kLongestCheckedTail = 10;  // seconds of silence a test waits at most

std::string Name(const testing::TestParamInfo<int>& info) {
  return std::to_string(info.param) + "_" + fxDspClass(info.param).name;
}

// Parameter sets: all at one value (mute kept off), or seeded random values, DMod included.
std::vector<float> ParamSet(int which, uint32_t seed) {
  std::vector<float> v(kFxParamCount);
  fxtest::Noise rnd(seed);
  for (int id = 0; id < kFxParamCount; ++id) {
    switch (which) {
      case 0: v[id] = 0.0f; break;
      case 1: v[id] = 0.5f; break;
      case 2: v[id] = 1.0f; break;
      default: v[id] = rnd.unit(); break;
    }
  }
  v[kParamCmnMute] = 0.0f;
  return v;
}

class FxConformance : public testing::TestWithParam<int> {
 protected:
  FxConformance() { flushDenormalsOnThisThread(); }
  std::unique_ptr<CFxDsp> Fresh(SFxWorkBuffer* buffer = nullptr) {
    std::unique_ptr<CFxDsp> d = createFxDsp(GetParam(), buffer);
    d->applyModulationNow();
    d->setSampleRate(kFxEngineRate);
    d->reset();
    return d;
  }
  static void Apply(CFxDsp& d, const std::vector<float>& params) {
    for (int id = 0; id < kFxParamCount; ++id) d.setParam(id, 0, params[std::size_t(id)]);
  }
  // Runs noise (or silence) for n blocks; false at the first non-finite or too loud sample.
  static bool Run(CFxDsp& d, fxtest::DspBlock& b, fxtest::Noise& noise, int n, bool silence) {
    for (int k = 0; k < n; ++k) {
      for (float& x : b.in) x = silence ? 0.0f : noise.sample();
      b.run(d);
      if (!b.finite() || b.peak() > 1.0f) return false;
    }
    return true;
  }
  int TailBlocks(const CFxDsp& d) const {
    return int(std::ceil((d.tailSeconds() + 0.05f) * kBlocksPerSecond));
  }
};

TEST_P(FxConformance, NoiseStaysBoundedAndSilenceFollowsTheTail) {
  for (int which = 0; which < 7; ++which) {
    std::unique_ptr<CFxDsp> d = Fresh();
    Apply(*d, ParamSet(which, 0x9E3779B9u * uint32_t(which + GetParam())));
    fxtest::DspBlock b;
    fxtest::Noise noise(uint32_t(which + 1));
    ASSERT_TRUE(Run(*d, b, noise, kRunBlocks, false)) << "parameter set " << which;
    if (d->tailSeconds() > kLongestCheckedTail) {
      // A loop near unity gain rings for minutes: a second stretch of its ring must not
      // be louder than the first (each stretch longer than any loop of the class).
      float first = 0.0f;
      const int stretch = kLongestCheckedTail * kBlocksPerSecond;
      for (int k = 0; k < 2 * stretch; ++k) {
        ASSERT_TRUE(Run(*d, b, noise, 1, true)) << "parameter set " << which;
        if (k < stretch) {
          first = std::fmax(first, b.peak());
        } else {
          ASSERT_LE(b.peak(), first + 1e-6f) << "parameter set " << which;
        }
      }
      continue;
    }
    ASSERT_TRUE(Run(*d, b, noise, TailBlocks(*d), true)) << "parameter set " << which;
    ASSERT_TRUE(Run(*d, b, noise, 1, true));
    EXPECT_LT(b.peak(), 1e-6f) << "parameter set " << which << ": not silent after the tail";
  }
}

TEST_P(FxConformance, RestartIgnoresWhatTheClassAreaHeld) {
  SFxWorkBuffer* dirty = allocFxWorkBuffer();
  ASSERT_NE(nullptr, dirty);
  float* words = reinterpret_cast<float*>(dirty->classArea);
  for (std::size_t i = 0; i < kFxClassAreaBytes / 4; ++i)
    words[i] = std::numeric_limits<float>::quiet_NaN();
  std::unique_ptr<CFxDsp> fresh = Fresh();
  std::unique_ptr<CFxDsp> reused = createFxDsp(GetParam(), nullptr);
  reused->attachWorkBuffer(dirty);
  reused->applyModulationNow();
  reused->setSampleRate(kFxEngineRate);
  reused->reset();
  const std::vector<float> params = ParamSet(3, 77);
  Apply(*fresh, params);
  Apply(*reused, params);
  fxtest::DspBlock a, b;
  fxtest::Noise na(5), nb(5);
  for (int k = 0; k < 50; ++k) {
    ASSERT_TRUE(Run(*fresh, a, na, 1, false));
    ASSERT_TRUE(Run(*reused, b, nb, 1, false)) << "block " << k;
    ASSERT_EQ(0, std::memcmp(a.left, b.left, sizeof a.left)) << "block " << k;
    ASSERT_EQ(0, std::memcmp(a.right, b.right, sizeof a.right)) << "block " << k;
  }
  reused.reset();
  freeFxWorkBuffer(dirty);
}

TEST_P(FxConformance, CountersPassTheirWrap) {
  std::unique_ptr<CFxDsp> d = Fresh();
  Apply(*d, ParamSet(1, 0));
  d->advanceCounters(0xFFFFFFFFu - 32u * 64u);  // wraps within the run
  fxtest::DspBlock b;
  fxtest::Noise noise(9);
  EXPECT_TRUE(Run(*d, b, noise, kRunBlocks, false));
}

TEST_P(FxConformance, ConversionRowsStayInsideThePackedBytes) {
  std::unique_ptr<CFxDsp> d = Fresh();
  const SFxConvTable t = d->conversionTable();
  for (int r = 0; r < t.count; ++r) {
    const SFxConvRow& row = t.rows[r];
    const int width = fxConvKindWidth(row.kind);
    ASSERT_GE(width, 0) << row.name;
    if (row.kind == kConvPlaceholder) {
      EXPECT_EQ(255, row.paramId) << row.name;
      continue;
    }
    const uint64_t fieldMask = (uint64_t(1) << (8 * width)) - 1;
    EXPECT_LE(row.byteIndex + width, kFxPackedBytes) << row.name;
    EXPECT_EQ(0u, uint64_t(row.mask) & ~fieldMask) << row.name;
    EXPECT_GE(row.shift, 0) << row.name;
    EXPECT_LT(row.shift, 8 * width) << row.name;
    EXPECT_LE(uint64_t(row.signBound < 0 ? -row.signBound : row.signBound), fieldMask) << row.name;
    EXPECT_LT(row.paramId, kFxParamCount) << row.name;
  }
}

// One hand-decoded packed setting per class with a table: {DSP index, bytes, ID, value}.
struct DecodeExample {
  int dspIndex;
  uint8_t bytes[16];
  int id;
  float value;
};
const DecodeExample kDecodeExamples[] = {
    // Classes add theirs as they are built.
    {1, {2}, 32, 1.0f},                                       // amp type 2
    {1, {0, 0, 0, 0xCE}, 5, 50.0f / 200.0f},                  // DMod amount -50
    {2, {0, 49}, 33, 50.0f / 99.0f},                          // sensitivity
    {2, {0, 0, 0, 0, 0xF6}, 36, 5.0f / 30.0f},                // low shelf -10 dB
    {3, {0x0E}, 32, 2.0f / 3.0f},                             // envelope select in bits 0-1
    {3, {0x0E}, 38, 1.0f},                                    // trigger monitor in bit 3
    {3, {0, 0, 0xE7}, 34, 15.0f / 40.0f},                     // threshold -25 dB
    {4, {0x00, 0xC0}, 40, 30.0f / 36.0f},                     // EQ low gain +12 across bytes 0-1
    {4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50}, 36, 49.0f / 99.0f},  // drive
    {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 195}, 44, 1.0f},    // band 4 at 20 kHz
    {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF4}, 46, 24.0f / 72.0f},  // band 4 -12 dB
    {6, {11}, 32, 1.0f},                                      // layout 11
    {6, {0, 0, 0xE8}, 34, 12.0f / 72.0f},                     // band 1 -12 dB
    {7, {0, 0, 0, 0, 140}, 34, 1.0f},                         // DelayL 140
    {7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x60}, 39, -28.0f / 60.0f},  // HEQ -29 step
    {-1, {}, 0, 0.0f},
    {8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, (9 << 1) | 1}, 33, 27.0f / 36.0f},  // +90 degrees
    {8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 120}, 36, 81.0f / 201.0f},     // BPM 120
    {16, {0, 90}, 33, 100.0f / 160.0f},                                            // ER time
    {22, {30}, 32, 29.0f / 99.0f}, {22, {0, 40}, 33, 0.6f},  // 3.0 s; damping 100 - byte
    {23, {30}, 32, 29.0f / 99.0f}, {24, {0, 0, 0, 0, 0, 0, 0, 256 - 6}, 37, 9.0f / 30.0f},
    {25, {0, 0, 0, 0, 0, 0, 50}, 36, 0.5f},
    {26, {30}, 32, 1.0f}, {26, {0, 0, 0, 0, 70}, 36, 0.7f},  // 3.0 s; ERLevel 70 %
    {27, {0, 0, 0, 0, 0, 25}, 37, 0.25f},
    {9, {0, 0x9C}, 41, 38.0f / 99.0f},  // split chorus: SplitPoint 39 + 1 in the word's bits 2-8
    {10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x32, 0x00}, 33, 99.0f / 126.0f},  // 4-tap: tap 1 time 100 - 1
    {11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCE}, 5, 50.0f / 200.0f},  // ensemble: DryWet DMod amount -50
    {12, {0, 0, 0, 0, 0, 0, 0, 30}, 43, 70.0f / 100.0f},  // flanger: HighDamp stored as 100 - 70
    {13, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, (20 << 1) | 1}, 43, 80.0f / 100.0f},  // phaser: HighDamp 100 - 20
    {14, {0xCE}, 32, 50.0f / 200.0f},  // pitch shifter: -50 cents
    {15, {0x0A, 0, 149}, 39, 100.0f / 151.0f},  // rotary: rotor ratio 149 %
    {15, {0x0A}, 35, 1.0f},                     // rotary: speed switch by level in bit 3
    // L/C/R delay: left time 600 ms in the 12 bits at byte 2.
    {17, {0, 0, 0x02, 0x58}, 32, 600.0f / 1360.0f},
    // Stereo/cross delay: left time 300.0 ms in tenths at byte 14.
    {18, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0xB8}, 33, 3000.0f / 6800.0f},
    // Two-tap delay: feedback byte 236 is -20 %, (-20 + 100) / 200.
    {19, {0xEC}, 35, 0.4f},
    // Tempo-synced L/C/R delay: BPM 120 in byte 5, (120 - 39) / 201.
    {20, {0, 0, 0, 0, 0, 120}, 32, 81.0f / 201.0f},
    // Tempo-synced stereo delay: left adjustment -1.00 % as the 9-bit field 412 at byte 10.
    {21, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCE, 0x00}, 37, 0.3f},
    {28, {0, 0, 0, 0, 0, 0, 0, 53}, 42, 53.0f / 55.0f},  // EQ + chorus: band 4 step 53
    {29, {0xCE, 0x80}, 39, 1.0f},  // compressor + amp: routing in byte 1 bit 7
    {30, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 46, 1.0f},  // compressor + overdrive routing
    {31, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20}, 40, 20.0f / 138.0f},  // tap 2 step 20
    {32, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 43, 1.0f},  // overdrive + amp: type 2
    {33, {0, 0, 0, 0, 0, 0, 0x20}, 47, 51.0f / 100.0f},  // overdrive + chorus: feedback +2
    {34, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x20}, 47, 1.0f},  // HighDamp 100 - 50
    {35, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEC}, 44, 0.4f},  // chorus + delay: feedback -20
};

TEST_P(FxConformance, HandDecodedExampleMatches) {
  std::unique_ptr<CFxDsp> d = Fresh();
  if (d->conversionTable().rows == nullptr) {
    SPackedFxSetting p{};
    float program[kFxParamCount] = {};
    EXPECT_EQ(1, d->convParam(p, program));
    return;
  }
  int found = 0;
  for (const DecodeExample& e : kDecodeExamples) {
    if (e.dspIndex != GetParam()) continue;
    SPackedFxSetting p{};
    std::memcpy(p.bytes, e.bytes, sizeof p.bytes);
    float program[kFxParamCount] = {};
    EXPECT_EQ(0, d->convParam(p, program));
    EXPECT_FLOAT_EQ(e.value, program[e.id]);
    ++found;
  }
  EXPECT_GT(found, 0) << fxDspClass(GetParam()).name << " has a table but no decoded example";
}

// In a processor slot: noise through the send under random programs, the chain and the
// main mix, with no allocation on the audio path.
TEST_P(FxConformance, InASlot) {
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  testing::internal::CaptureStdout();
  CFx fx(o);
  testing::internal::GetCapturedStdout();
  const int number = fxDspClass(GetParam()).effectNumber;
  fxtest::Buses buses;
  fxtest::Noise noise(3), rnd(11);
  fx.setChainLevel(0, 127);
  buses.run(fx);
  const std::size_t before = test::HeapAllocations();
  for (int round = 0; round < 4; ++round) {
    SPackedFxSetting packed{};
    for (uint8_t& byte : packed.bytes) byte = uint8_t(rnd.next());
    packed.effectNumber = uint8_t(number);
    const int r = fx.loadVariation(round & 1, packed);
    fx.setEffectType(round & 1, number, r);
    for (int k = 0; k < 60; ++k) {
      if (k == 20)
        for (int id = 0; id < kFxParamCount; ++id) fx.setParam(round & 1, id, k, rnd.unit());
      if (k == 30) fx.setTempo(60.0f + float(round) * 50.0f);
      for (int bus = 0; bus < 4; ++bus)
        for (float& x : buses.data[bus]) x = noise.sample();
      buses.run(fx);
      for (int s = 0; s < 2; ++s)
        for (int ch = 0; ch < 2; ++ch)
          for (int i = 0; i < kFxBlockFrames; ++i) {
            const float x = fx.slotReturn(s, ch)[i];
            ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f) << "round " << round;
          }
      for (int i = 0; i < kFxBlockFrames; ++i) ASSERT_LE(std::fabs(buses.data[4][i]), 0.995f);
    }
  }
  EXPECT_EQ(before, test::HeapAllocations());
  EXPECT_EQ(fx.dsp(1, GetParam()), fx.activeDsp(1));
}

INSTANTIATE_TEST_SUITE_P(AllDspIndices, FxConformance, testing::Range(0, kFxDspCount), Name);

}  // namespace
