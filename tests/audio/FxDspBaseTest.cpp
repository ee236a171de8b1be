// The DSP effect base: common parameters, modulation slots, the lanes, the timed-change
// queue, work buffers and restarts; the no-effect and thru classes; the effect-number table.
#include "audio/fx/CFxDsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx000Dsp.h"
#include "audio/fx/CFxThruDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxDspTable.h"
#include "tests/audio/FxTestKit.h"

namespace {

using namespace audio;

// Drives the queue and the lanes frame by frame, as a class's loop does.
struct Probe : CFxThruDsp {
  using CFxThruDsp::CFxThruDsp;
  void frame(uint32_t i) { beginFrame(i); }
};

class FxDspBase : public testing::Test {
 protected:
  Probe dsp{nullptr, kFxSlotQueueSets};
  const SFxCommonArea& a() const { return dsp.common(); }
};

TEST_F(FxDspBase, CommonParameterWrites) {
  const struct {
    int id;
    float v;
    int word;        // word of the common area to check
    float expected;  // its value (ints compared as numbers)
  } kCases[] = {
      {kParamCmnInputLevel, 0.0f, 2, 0.0f},
      {kParamCmnInputLevel, 1.0f, 2, 1.995262f},
      {kParamCmnInputLevel, 0.777778f, 2, 1.0f},
      {kParamCmnOutputLevel, 0.777778f, 3, 1.0f},
      {kParamCmnMute, 0.5f, 0, 1.0f},
      {kParamCmnMute, 0.49f, 0, 0.0f},
      {kParamCmnDryWetDModSource, 1.0f, 32, 28},
      {kParamCmnDryWetDModSource, 0.3f, 32, 8},
      {kParamCmnDryWetDModSource, 7.0f, 32, 28},  // a direct write out of range stays a source
      {kParamCmnDMod0Source + 8, 0.5f, 38, 14},
      {kParamCmnDMod0Amount + 12, 0.25f, 43, 0.25f},
      {kParamCmnDMod0Value + 4, 0.75f, 45, 0.75f},
  };
  for (const auto& c : kCases) {
    dsp.setParam(c.id, 0, c.v);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&a());
    float value;
    if (c.word == 32 || (c.word >= 36 && c.word <= 39)) value = float(int32_t(words[c.word]));
    else std::memcpy(&value, &words[c.word], 4);
    EXPECT_NEAR(c.expected, value, 1e-6) << "ID " << c.id << " = " << c.v;
  }
}

TEST_F(FxDspBase, ModulationSourcesAndDryWet) {
  // Source 8 (pitch bend) is bipolar: its centre 0.5 is no modulation.
  EXPECT_FLOAT_EQ(8.0f / 27.0f, dsp.setParam(kParamCmnDryWetDModSource, 0, 0.3f));
  EXPECT_EQ(0.0f, a().dryWetDModEffective);
  EXPECT_FLOAT_EQ(8.0f / 28.0f, dsp.getParam(kParamCmnDryWetDModSource));
  // Dry/wet 0.8 + (2 x 1.0 - 1) x 0.5 = 1.3, limited to 1.
  dsp.setParam(kParamCmnDryWetDModSource, 0, 9.5f / 28.0f);  // source 9, unipolar
  dsp.setParam(kParamCmnDryWet, 0, 0.8f);
  dsp.setParam(kParamCmnDryWetDModAmount, 0, 1.0f);
  dsp.setParam(kParamCmnDryWetDModValue, 0, 0.5f);
  EXPECT_EQ(0.5f, a().dryWetDModEffective);
  EXPECT_EQ(1.0f, a().targets[kLaneDryWet]);
  EXPECT_FLOAT_EQ((1.0f - a().laneCoeffs[1]) * 1.0f, a().laneInputs[1]);
  dsp.setParam(kParamCmnDryWetDModAmount, 0, 0.0f);
  EXPECT_FLOAT_EQ(0.3f, a().targets[kLaneDryWet]);
  // Slot n: source 0 gives 0 whatever its value.
  dsp.setParam(kParamCmnDMod0Value, 0, 0.9f);
  EXPECT_EQ(0.0f, a().dmodEffective[0]);
  dsp.setParam(kParamCmnDMod0Source, 0, 8.2f / 28.0f);
  EXPECT_FLOAT_EQ(0.8f, a().dmodEffective[0]);
  EXPECT_EQ(8, dsp.dmodSource(0));
}

TEST_F(FxDspBase, NaNWritesAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  dsp.setParam(kParamCmnDryWet, 0, 0.4f);
  for (int id = 0; id < 32; ++id) dsp.setParam(id, 0, nan);
  EXPECT_FLOAT_EQ(0.4f, dsp.getParam(kParamCmnDryWet));
  for (int id = 0; id < 32; ++id) EXPECT_FALSE(std::isnan(dsp.getParam(id))) << id;
  float x = nan;
  CFxDsp::clampParam(&x, 0.0f, 1.0f);
  EXPECT_EQ(0.0f, x);
}

TEST_F(FxDspBase, ReadsAndDefaults) {
  const struct { int id; float def; } kDefaults[] = {
      {0, 0}, {1, 1.0f}, {2, 0.777778f}, {3, 0.777778f}, {4, 0}, {5, 0.5f}, {6, 0.5f},
      {16, 0}, {17, 0.5f}, {18, 0.5f}, {29, 0.5f}, {30, 0.5f}, {7, 0}, {31, 0}, {40, 0}};
  for (const auto& c : kDefaults) EXPECT_FLOAT_EQ(c.def, dsp.getDefaultParam(c.id)) << c.id;
  dsp.setParam(kParamCmnOutputLevel, 0, 1.0f);
  EXPECT_FLOAT_EQ(1.995262f, dsp.getParam(kParamCmnOutputLevel));  // a linear gain
  EXPECT_EQ(0.0f, dsp.getParam(40));
  EXPECT_EQ(0.3f, dsp.setParam(40, 0, 0.3f));  // class IDs the base ignores
}

TEST_F(FxDspBase, SampleRateSetsTheLaneCoefficients) {
  dsp.setParam(kParamCmnOutputLevel, 0, 0.777778f);
  dsp.setSampleRate(32000.0f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(0.980270f, a().laneCoeffs[k], 1e-6);
    EXPECT_NEAR(0.980270f, a().classLaneCoeffs[k], 1e-6);
  }
  EXPECT_NEAR((1.0f - 0.980270f) * 1.0f, a().laneInputs[3], 1e-6);
  EXPECT_EQ(32000.0f, a().sampleRate);
  // At 32 kHz a lane falls by 2^-23 in 800 samples.
  EXPECT_NEAR(std::pow(2.0, -23.0), std::pow(double(a().laneCoeffs[0]), 800.0), 1e-9);
  dsp.setSampleRate(0.0f);
  dsp.setSampleRate(std::numeric_limits<float>::infinity());
  EXPECT_EQ(32000.0f, a().sampleRate);
}

TEST_F(FxDspBase, ResetFadesInFromSilence) {
  dsp.setSampleRate(32000.0f);
  dsp.setParam(kParamCmnInputLevel, 0, 0.777778f);
  dsp.setParam(kParamCmnOutputLevel, 0, 0.777778f);
  dsp.reset();
  EXPECT_EQ(1.0f, a().lanes[0]);
  EXPECT_EQ(0.0f, a().lanes[1]);
  EXPECT_EQ(0.0f, a().lanes[2]);
  EXPECT_EQ(0.0f, a().lanes[3]);
  fxtest::DspBlock b;
  for (float& x : b.in) x = 0.5f;
  b.run(dsp);
  EXPECT_LT(b.left[0], 1e-4f);  // the mute lane near 1 and the levels near 0
  for (int i = 1; i < 64; ++i) EXPECT_GT(b.left[i], b.left[i - 1]);
  for (int i = 0; i < 25; ++i) b.run(dsp);  // 25 ms
  EXPECT_NEAR(0.5f, b.left[63], 0.01f);
}

// A fifth set queued while four are pending first applies the four, then waits for its frame.
TEST_F(FxDspBase, FullQueueAppliesWhatItHolds) {
  float* target = &const_cast<SFxCommonArea&>(a()).unused[0];
  for (int k = 0; k < 4; ++k) dsp.queueFloatChange(10 + k, target + k, float(k + 1));
  EXPECT_EQ(4u, dsp.queuedSets());
  EXPECT_EQ(0.0f, target[0]);
  dsp.queueFloatChange(20, target + 4, 5.0f);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(float(k + 1), target[k]);
  EXPECT_EQ(0.0f, target[4]);
  EXPECT_EQ(1u, dsp.queuedSets());
  dsp.queueFloatChange(0, target + 5, 6.0f);  // offset 0 writes at once
  EXPECT_EQ(6.0f, target[5]);
}

// A coefficient set queued in pieces is never applied half: every frame sees one whole set.
TEST_F(FxDspBase, CoefficientSetsApplyWholeAtOneFrame) {
  constexpr uint32_t kWords = 61;
  float* set = reinterpret_cast<float*>(dsp.workBuffer()->classArea);
  float values[kWords];
  for (int version = 1; version <= 6; ++version) {
    for (float& v : values) v = float(version);
    dsp.queueFloatChange(5 * version, set, values, kWords);
  }
  for (uint32_t i = 0; i < 64; ++i) {
    dsp.frame(i);
    for (uint32_t w = 1; w < kWords; ++w) ASSERT_EQ(set[0], set[w]) << "frame " << i;
  }
  EXPECT_EQ(6.0f, set[0]);
}

// Changes not yet due when the block ends are applied, not dropped.
TEST_F(FxDspBase, ClearQueueAppliesPendingChanges) {
  float* target = &const_cast<SFxCommonArea&>(a()).unused[1];
  dsp.queueFloatChange(100, target, 0.25f);
  fxtest::DspBlock b;
  b.run(dsp);
  EXPECT_EQ(0.25f, *target);
  EXPECT_TRUE(dsp.queueEmpty());
}

TEST_F(FxDspBase, QueuedTargetsChangeAtTheirFrame) {
  dsp.setSampleRate(32000.0f);
  dsp.setParam(kParamCmnInputLevel, 0, 0.777778f);
  dsp.setParam(kParamCmnOutputLevel, 0, 0.777778f);
  fxtest::DspBlock b;
  for (float& x : b.in) x = 1.0f;
  for (int i = 0; i < 40; ++i) b.run(dsp);
  ASSERT_NEAR(0.0f, a().lanes[0], 1e-6);
  // Mute requested at frame 32: the output starts falling there and not before.
  dsp.setParam(kParamCmnMute, 32, 1.0f);
  dsp.process(b.inputs, b.outputs, 64, 0);
  EXPECT_NEAR(1.0f, b.left[31], 1e-5);
  EXPECT_LT(b.left[33], b.left[31]);
}

TEST_F(FxDspBase, AttachTakesTheDefaultImage) {
  SFxWorkBuffer* other = allocFxWorkBuffer();
  ASSERT_NE(nullptr, other);
  other->common.dryWet = 0.3f;
  other->common.targets[2] = 0.1f;
  dsp.attachWorkBuffer(other);
  EXPECT_EQ(other, dsp.workBuffer());
  EXPECT_EQ(0.0f, a().dryWet);
  EXPECT_FLOAT_EQ(0.777778f, a().targets[2]);
  EXPECT_EQ(1.0f, other->header[0]);
  EXPECT_FLOAT_EQ(4.656613e-10f, other->header[19]);
  CFxThruDsp fresh(nullptr, 4);
  dsp.attachWorkBuffer(fresh.workBuffer());  // the thru instance is done with its buffer
  freeFxWorkBuffer(other);
}

TEST(FxDspClasses, NoEffectIsSilentThruPassesTheLevels) {
  CFx000Dsp none(nullptr, 4);
  CFxThruDsp thru(nullptr, 4);
  EXPECT_EQ(0x6E6F6678u, none.typeTag());
  EXPECT_EQ(0u, thru.typeTag());
  SPackedFxSetting packed{};
  float program[64] = {};
  EXPECT_EQ(1, none.convParam(packed, program));
  EXPECT_EQ(1, thru.convParam(packed, program));
  for (CFxDsp* d : {static_cast<CFxDsp*>(&none), static_cast<CFxDsp*>(&thru)}) {
    d->setSampleRate(32000.0f);
    d->setParam(kParamCmnInputLevel, 0, 0.777778f);
    d->setParam(kParamCmnOutputLevel, 0, 1.0f);  // +6 dB
    d->setParam(kParamCmnMute, 0, 0.0f);
  }
  fxtest::DspBlock b;
  for (float& x : b.in) x = 0.25f;
  for (int i = 0; i < 40; ++i) b.run(none);
  EXPECT_EQ(0.0f, b.peak());
  for (int i = 0; i < 40; ++i) b.run(thru);
  EXPECT_NEAR(0.25f * 1.995262f, b.left[63], 1e-4);
  EXPECT_EQ(b.left[63], b.right[63]);
}

// Every class keeps its effect number and its DSP index; every other number runs thru.
TEST(FxDspTable, EffectNumbers) {
  const struct { int number; int index; } kClasses[] = {
      {0, 0},   {1, 1},   {2, 2},   {3, 3},   {6, 4},   {7, 5},   {8, 6},   {11, 7},  {16, 8},
      {17, 9},  {18, 10}, {19, 11}, {20, 12}, {23, 13}, {39, 14}, {40, 15}, {41, 16}, {43, 17},
      {44, 18}, {45, 19}, {49, 20}, {50, 21}, {52, 22}, {53, 23}, {54, 24}, {55, 25}, {56, 26},
      {57, 27}, {60, 28}, {64, 29}, {65, 30}, {69, 31}, {79, 32}, {80, 33}, {82, 34}, {87, 35}};
  for (const auto& c : kClasses) {
    EXPECT_EQ(c.index, getFxDspIndex(c.number)) << c.number;
    EXPECT_EQ(c.number, fxDspClass(c.index).effectNumber) << c.index;
    EXPECT_EQ("CFx" + std::string(c.number < 10 ? "00" : "0") + std::to_string(c.number) + "Dsp",
              fxDspClass(c.index).name);
  }
  EXPECT_EQ(kFxDspCount - 1, kFxDspThru);
  EXPECT_STREQ("CFxThruDsp", fxDspClass(kFxDspThru).name);
  for (int number : {4, 5, 9, 42, 51, 99, 100, 101, 255, -1})
    EXPECT_EQ(kFxDspThru, getFxDspIndex(number)) << number;
  for (int i = 0; i < kFxDspCount; ++i) EXPECT_EQ(i, getFxDspIndex(fxDspClass(i).effectNumber));
}

TEST(FlushDenormals, CallingThreadFlushes) {
  flushDenormalsOnThisThread();
  EXPECT_TRUE(denormalsFlushedOnThisThread());
  volatile float tiny = std::numeric_limits<float>::min();
  volatile float half = 0.5f;
  EXPECT_EQ(0.0f, tiny * half);
}

}  // namespace

namespace {

// Ring positions are unsigned offsets: reads stay right across the wrap of the counter.
TEST(FxDelayRing, ReadsAcrossTheCounterWrap) {
  struct Ring {
    audio::TDelayRing<8> r;
  };
  static Ring ring;
  ring.r.writePos = 0xFFFFFFFEu;
  for (int i = 0; i < 8; ++i) ring.r.data[i] = 0.0f;
  for (int i = 1; i <= 5; ++i) ring.r.write(float(i));
  EXPECT_EQ(3u, ring.r.writePos);
  const struct { uint32_t delay; float expected; } kCases[] = {{1, 5}, {2, 4}, {5, 1}, {6, 0}, {9, 5}};
  for (const auto& c : kCases) EXPECT_EQ(c.expected, ring.r.read(c.delay)) << c.delay;
  EXPECT_FLOAT_EQ(4.5f, ring.r.readLinear(1.5f));
}

}  // namespace
