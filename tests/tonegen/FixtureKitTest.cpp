// The fixture's drum kit on the General MIDI keys the fixture styles play, measured on the
// tone generator's dry output: every key sounds, the hi-hats and the crash are noise and the
// clicks tones, and they ring out in the order a drummer expects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/tonegen/VoiceKit.h"

namespace {

constexpr int kWindow = 32;  // 1 ms

struct SHit {
  double seconds;    // until the 1 ms level stays 40 dB below its loudest
  double irregular;  // spread of the zero-crossing intervals over their mean: a tone near 0
  double hz;         // rising zero crossings a second
};

// One note of kit 0 on the drum part (channel 10), alone.
SHit hit(int key) {
  voicekit::Synth s;
  s.noteOn(9, key, 100);
  s.render(int(voicekit::kRate * 1.5));
  const std::vector<float>& out = s.bus[4];
  std::vector<double> levels;
  for (size_t at = 0; at + kWindow <= out.size(); at += kWindow) levels.push_back(voicekit::rms(out, at, at + kWindow));
  double loudest = 0;
  for (double l : levels) loudest = std::max(loudest, l);
  size_t last = 0, loud = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] > loudest * 0.01) last = i + 1;
    if (levels[i] > loudest * 0.1) loud = i + 1;
  }
  // The character from the loud part (to 20 dB down), as one hears it.
  std::vector<double> crossings;
  for (size_t i = 1; i < loud * kWindow; ++i)
    if (out[i - 1] < 0 && out[i] >= 0) crossings.push_back(double(i - 1) + out[i - 1] / (out[i - 1] - out[i]));
  double mean = 0, spread = 0;
  for (size_t i = 1; i < crossings.size(); ++i) mean += crossings[i] - crossings[i - 1];
  mean /= double(crossings.size() > 1 ? crossings.size() - 1 : 1);
  for (size_t i = 1; i < crossings.size(); ++i) spread += std::pow(crossings[i] - crossings[i - 1] - mean, 2);
  spread = std::sqrt(spread / double(crossings.size() > 1 ? crossings.size() - 1 : 1));
  return {double(last * kWindow) / voicekit::kRate, mean > 0 ? spread / mean : 0, mean > 0 ? voicekit::kRate / mean : 0};
}

TEST(FixtureKit, TheStylesKeysSoundAsTheirInstruments) {
  enum EKind { Tone, Noise, Sweep };
  struct SKey {
    int key;
    const char* name;
    EKind kind;
    double shortest, longest;  // seconds
  };
  const SKey keys[] = {
      {36, "kick", Sweep, 0.05, 0.2},          {37, "side stick", Tone, 0.005, 0.05},
      {38, "snare", Noise, 0.05, 0.2},         {40, "click", Tone, 0.005, 0.05},
      {42, "closed hi-hat", Noise, 0.01, 0.06}, {44, "pedal hi-hat", Noise, 0.02, 0.1},
      {46, "open hi-hat", Noise, 0.1, 0.3},    {49, "crash", Noise, 0.8, 1.2},
  };
  std::vector<double> hats;
  for (const SKey& k : keys) {
    SCOPED_TRACE(k.name);
    const SHit h = hit(k.key);
    EXPECT_GE(h.seconds, k.shortest);
    EXPECT_LE(h.seconds, k.longest);
    if (k.kind == Noise) {
      EXPECT_GT(h.irregular, 0.25);
      EXPECT_GT(h.hz, 3000.0) << "bright";
    } else if (k.kind == Tone) {
      EXPECT_LT(h.irregular, 0.1);
    }
    if (k.key == 42 || k.key == 44 || k.key == 46) hats.push_back(h.seconds);
  }
  ASSERT_EQ(3u, hats.size());
  EXPECT_LT(hats[0], hats[1]) << "the closed hi-hat is the shortest";
  EXPECT_LT(hats[1], hats[2]) << "the open hi-hat rings longest";
}

// The metronome's five sounds: the low and high click of kit 64, and the side stick, the
// click and the closed hi-hat of kit 0.
TEST(FixtureKit, TheMetronomesSoundsAreThere) {
  voicekit::Synth s;
  const int sounds[][2] = {{64, 35}, {64, 37}, {0, 37}, {0, 40}, {0, 42}};
  for (const auto& [kit, key] : sounds) {
    uint32_t increment = 0;
    uint16_t level = 0;
    EXPECT_EQ(1, s.tg->probeKey(9, 120, 0, kit, key, &increment, &level)) << kit << " " << key;
    EXPECT_EQ(12288u, increment) << "at the sample's rate";
    EXPECT_GT(level, 1000);
  }
}

}  // namespace
