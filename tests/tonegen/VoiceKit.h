// Helpers of the voice tests: a tone generator with its own voices over the fixture, blocks
// rendered into growing bus recordings, and the measurements the tests judge by (pitch from
// rising zero crossings, levels, the largest sample step).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/tonegen/ToneGeneratorKit.h"
#include "tonegen/TgVoicePool.h"

namespace voicekit {

constexpr double kRate = 32000.0;

inline double keyHz(double key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

struct Synth {
  tgkit::RecordingFx fx;
  std::unique_ptr<tonegen::CToneGenerator> tg;
  std::vector<float> bus[tonegen::kTgBusCount];

  explicit Synth(std::shared_ptr<const tonegen::SoundData> data = tgkit::fixtureData()) {
    tonegen::STgOptions options;
    options.soundData = std::move(data);
    options.effects = &fx;
    tg = std::make_unique<tonegen::CToneGenerator>(options);
  }
  tonegen::CTgVoicePool& pool() { return *tg->voicePool(); }

  // Renders blocks of `block` frames until `frames` more samples are recorded.
  void render(int frames, int block = 64) {
    float data[tonegen::kTgBusCount][64];
    float* table[tonegen::kTgBusCount];
    for (int b = 0; b < tonegen::kTgBusCount; ++b) table[b] = data[b];
    while (frames > 0) {
      const int n = std::min(frames, block);
      tg->render(nullptr, table, n);
      for (int b = 0; b < tonegen::kTgBusCount; ++b) bus[b].insert(bus[b].end(), data[b], data[b] + n);
      frames -= n;
    }
  }
  void clear() {
    for (auto& b : bus) b.clear();
  }
  void midi(uint8_t status, int channel, uint8_t d1, uint8_t d2 = 0) { tg->putMidiMessage(status, channel, d1, d2, 0); }
  void noteOn(int channel, int key, int velocity = 100) { midi(0x90, channel, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)); }
  void noteOff(int channel, int key) { midi(0x80, channel, static_cast<uint8_t>(key), 0); }
  void cc(int channel, int controller, int value) { midi(0xB0, channel, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)); }
  void program(int channel, int number) { midi(0xC0, channel, static_cast<uint8_t>(number)); }
  // Lets the ring execute and the voices start.
  void settle() { render(64 * 12); }
  int sounding() const { return tg->countActiveVoices(); }
};

inline double rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double{s[i]} * s[i];
  return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

inline double peak(const std::vector<float>& s, size_t from = 0) {
  double p = 0;
  for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::fabs(double{s[i]}));
  return p;
}

// Frequency from the rising zero crossings after `from`, each placed by linear interpolation.
inline double frequency(const std::vector<float>& s, size_t from) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = std::max<size_t>(from, 1); i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

}  // namespace voicekit
