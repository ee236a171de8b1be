// The metronome click measured on the main bus: its envelope, level, retrigger and pitch, a
// missing layer, and triggers from another thread while it renders.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "audio/MetronomeApi.h"
#include "audio/MetronomeClick.h"
#include "soundfix/SoundSet.h"
#include "tests/tonegen/SoundFixtureKit.h"
#include "tonegen/ToneGenerator.h"

namespace {

// A flat sample keeps the waveform out of the result, so each output value shows the gain alone.
constexpr int16_t kConstant = 16000;
constexpr double kPi = 3.14159265358979323846;

// Kits 0 and 64 with the click keys on a constant sample, or layer 0 (kit 64, key 35) on a
// 440 Hz sine; withClickKit false leaves kit 64 out.
std::shared_ptr<const tonegen::SoundData> clickData(bool sineOnLayer0, bool withClickKit = true) {
  soundfix::SoundSet set;
  soundfix::Sample constant{"Constant", std::vector<int16_t>(1200, kConstant), 0, false, 60, 0};
  soundfix::Sample sine{"Sine", {}, 0, false, 60, 0};
  // Eleven whole cycles fill the 1200 samples, so the sine repeats without a jump; at 48000 Hz
  // that is 440 Hz.
  for (int i = 0; i < 1200; ++i) sine.pcm.push_back(int16_t(std::lround(12000 * std::sin(2 * kPi * 11 * i / 1200))));
  set.factory.samples = {constant, sine};
  set.factory.multisamples = {soundfix::Multisample{{soundfix::Zone{0, 127, 127}}}};
  set.factory.drumSamples = {{0, -1}, {1, -1}};
  set.programs = {{"Plain", 0, 0, {soundfix::Element{}}}};
  // Kit 0 has key 37 but not 35, which the test without the click kit relies on.
  set.kits = {{"Kit", 0, {{37, 0}, {40, 0}, {42, 0}}}};
  if (withClickKit) set.kits.push_back({"Click Kit", 64, {{35, sineOnLayer0 ? 1 : 0}, {37, 0}}});
  auto data = std::make_shared<tonegen::SoundData>();
  soundkit::load(soundfix::writeSoundFiles(set), *data);
  return data;
}

// Holds a tone generator, a click built on it and the buses it renders to. click is declared after
// tg so that it is destroyed first. buses points into this object's own bus array.
struct SClickRig {
  std::unique_ptr<tonegen::CToneGenerator> tg;
  std::unique_ptr<audio::MetronomeClick> click;
  float bus[6][64];
  float* buses[6];
  std::vector<float> left;

  explicit SClickRig(std::shared_ptr<const tonegen::SoundData> data) {
    // The api calls take no click object, so levels set by one test could reach the next; the
    // level test, for example, ends at level 0.
    audio::resetMetronomeApi();
    tonegen::STgOptions options;
    options.soundData = std::move(data);
    tg = std::make_unique<tonegen::CToneGenerator>(options);
    click = std::make_unique<audio::MetronomeClick>(*tg);
    for (int b = 0; b < 6; ++b) buses[b] = bus[b];
  }
  // Renders n frames in blocks of at most 64 from silent buses; keeps bus 4 and checks bus 5.
  void render(int n) {
    while (n > 0) {
      const int frames = n < 64 ? n : 64;
      // With the buses cleared for each block, bus 4 holds this block's click alone.
      for (auto& b : bus)
        for (float& s : b) s = 0.0f;
      click->render(buses, frames);
      for (int i = 0; i < frames; ++i) {
        left.push_back(bus[4][i]);
        ASSERT_EQ(bus[4][i], bus[5][i]);
      }
      n -= frames;
    }
  }
};

// The weight the envelope gives sample i after a trigger, as the click computes it.
std::vector<float> weights(int n) {
  std::vector<float> w;
  // The envelope is stepped down before it is read, and by repeated subtraction, so float rounding
  // builds up sample by sample. Doubling and capping at 1 keeps full weight until the envelope
  // falls to 0.5; from there the weight falls linearly to 0.
  float envelope = 1.0f;
  for (int i = 0; i < n; ++i) {
    envelope -= audio::MetronomeClick::kDecayPerSample;
    if (envelope < 0.0f) envelope = 0.0f;
    w.push_back(envelope <= 0.0f ? 0.0f : std::min(2.0f * envelope, 1.0f));
  }
  return w;
}

TEST(MetronomeClick, FullWeightThenALinearFallFromAConstantSample) {
  SClickRig rig(clickData(false));
  ASSERT_TRUE(rig.click->layerPlayable(1));
  api::metronome::highTrigger();
  rig.render(7000);
  // The cast drops the fraction of the scaled sample before the division, so the expected value
  // sits on the same integer step as the output.
  const float s = float(int32_t(float(kConstant) * rig.click->layerAmplitude(1))) / 32768.0f;
  ASSERT_GT(s, 0.1f);
  const std::vector<float> w = weights(7000);
  for (int i = 0; i < 7000; ++i) ASSERT_NEAR(s * w[size_t(i)], rig.left[size_t(i)], 1e-6f) << i;
  // The three points imply a fall of about 1/6400 per sample: 3100 is before the bend near 3200,
  // at 4800 the envelope is 0.25 and the weight 0.5, and 6500 is past the end.
  EXPECT_FLOAT_EQ(s, rig.left[3100]);
  EXPECT_NEAR(s * 0.5f, rig.left[4800], 1e-3f);
  EXPECT_EQ(0.0f, rig.left[6500]);
  EXPECT_EQ(0.0f, rig.click->envelope());
}

TEST(MetronomeClick, LevelIsLimitedAndALayerLevelScalesItsLayer) {
  SClickRig rig(clickData(false));
  const float full = float(int32_t(float(kConstant) * rig.click->layerAmplitude(2))) / 32768.0f;
  api::metronome::setLevel(150);
  EXPECT_EQ(100.0f, audio::MetronomeClick::level());
  api::metronome::setLevel(50);
  api::metronome::pcmTrigger(2);
  rig.render(64);
  // The overall level scales the already truncated sample, while the layer level below is
  // multiplied in before truncation.
  EXPECT_FLOAT_EQ(full * 0.5f, rig.left[10]);
  api::metronome::setLevel(100);
  api::metronome::setPcmLevel(2, 25);
  api::metronome::pcmTrigger(2);
  rig.render(64);
  // Index 74 is sample 10 of the second 64-frame click.
  EXPECT_FLOAT_EQ(float(int32_t(float(kConstant) * rig.click->layerAmplitude(2) * 0.25f)) / 32768.0f, rig.left[74]);
  api::metronome::setPcmLevel(7, 0);  // ignored
  api::metronome::setLevel(-5);
  EXPECT_EQ(0.0f, audio::MetronomeClick::level());
  api::metronome::pcmTrigger(3);
  rig.render(640);
  for (size_t i = 128; i < rig.left.size(); ++i) ASSERT_EQ(0.0f, rig.left[i]);
}

TEST(MetronomeClick, ASecondTriggerRestartsAtFullWeight) {
  SClickRig rig(clickData(false));
  const float s = float(int32_t(float(kConstant) * rig.click->layerAmplitude(1))) / 32768.0f;
  api::metronome::highTrigger();
  rig.render(5000);
  EXPECT_LT(rig.left[4999], s * 0.9f);
  api::metronome::highTrigger();
  api::metronome::pcmTrigger(9);  // ignored
  rig.render(1000);
  // Index 5000 is the first sample after the second trigger. Without a restart, the weight at 5999
  // would be about 0.125 instead of 1.
  EXPECT_FLOAT_EQ(s, rig.left[5000]);
  EXPECT_FLOAT_EQ(s, rig.left[5999]);
}

// Layer 0 plays at the probed increment raised by 14 semitones: the 440 Hz sample sounds at
// 440 × 2^(14/12) Hz.
TEST(MetronomeClick, LowClickIsPitchedFourteenSemitonesAboveTheProbe) {
  SClickRig rig(clickData(true));
  // The cast truncates: 14 semitones give 27585 and 13 give 26037.
  EXPECT_EQ(uint32_t(12288.0 * std::pow(2.0, 14.0 / 12.0)), rig.click->layerIncrement(0));
  EXPECT_EQ(uint32_t(12288.0 * std::pow(2.0, 13.0 / 12.0)), rig.click->layerIncrement(1));
  api::metronome::lowTrigger();
  rig.render(6000);
  double first = 0, last = 0;
  int crossings = 0;
  for (size_t i = 1; i < rig.left.size(); ++i)
    if (rig.left[i - 1] < 0.0f && rig.left[i] >= 0.0f) {
      // Interpolates the crossing between two samples: from -0.02 to 0.06 it lies 0.25 of a sample
      // after the first.
      const double at = double(i - 1) + rig.left[i - 1] / double(rig.left[i - 1] - rig.left[i]);
      if (crossings++ == 0) first = at;
      last = at;
    }
  ASSERT_GT(crossings, 100);
  // N rising crossings enclose N - 1 periods. At 32000 frames per second, about 988 Hz is
  // expected, and the 0.3% tolerance is far narrower than a semitone.
  const double hz = (crossings - 1) * 32000.0 / (last - first);
  EXPECT_NEAR(440.0 * std::pow(2.0, 14.0 / 12.0), hz, 440.0 * std::pow(2.0, 14.0 / 12.0) * 0.003);
}

// Without kit 64 its programs play the first kit, as for the tone generator's parts: key 35
// has no sound there, key 37 has.
TEST(MetronomeClick, AKeyWithoutSoundLeavesItsLayerSilent) {
  SClickRig rig(clickData(false, false));
  EXPECT_FALSE(rig.click->layerPlayable(0));
  EXPECT_TRUE(rig.click->layerPlayable(1));
  EXPECT_TRUE(rig.click->layerPlayable(4));
  api::metronome::lowTrigger();
  rig.render(640);
  for (float s : rig.left) ASSERT_EQ(0.0f, s);
  api::metronome::pcmTrigger(4);
  rig.render(64);
  EXPECT_GT(rig.left[700], 0.0f);
}

TEST(MetronomeClick, TriggersAndLevelsFromAnotherThreadWhileRendering) {
  SClickRig rig(clickData(true));
  std::atomic<bool> done{false};
  std::thread storm([&] {
    for (int i = 0; !done.load(); ++i) {
      // Layer numbers run from -1 to 5 and levels up to 119, so out-of-range values are mixed with
      // valid ones.
      api::metronome::pcmTrigger(i % 7 - 1);
      api::metronome::setLevel(i % 120);
      api::metronome::setPcmLevel(i % 5, i % 101);
    }
  });
  for (int block = 0; block < 3000; ++block) {
    rig.left.clear();
    rig.render(64);
    // A NaN also fails here, since its comparison with 1 is false.
    for (float s : rig.left) ASSERT_TRUE(std::fabs(s) <= 1.0f) << s;
  }
  // The flag must be set before the join, or the loop would never end; the join must come before
  // done goes out of scope.
  done.store(true);
  storm.join();
}

}  // namespace
