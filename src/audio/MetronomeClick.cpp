/*
 * Plays the metronome's click from drum samples that the constructor prepares in advance, one
 * player per layer. The static controls only write to the shared metronome; render takes the
 * posted trigger, copies that layer's prepared player into the playing one and adds its samples,
 * shaped by a falling envelope, to two buses. An envelope of exactly 0 means that nothing is
 * sounding.
 */
#include "audio/MetronomeClick.h"

#include <cmath>

#include "audio/Metronome.h"
#include "tonegen/ToneGenerator.h"

namespace audio {

const SClickLayer kClickLayerTable[kClickLayers] = {
    {120, 0, 64, 35, 14.0f},  // low click
    {120, 0, 64, 37, 13.0f},  // high click
    {120, 0, 0, 37, 0.0f},
    {120, 0, 0, 40, 0.0f},
    {120, 0, 0, 42, 0.0f},
};

std::atomic<MetronomeClick*> g_pMetronomeClick{nullptr};

namespace {

constexpr int kProbePart = 9;
constexpr float kLevelMax = Metronome::kLevelMax;
constexpr float kSampleScale = 1.0f / 32768.0f;
static_assert(Metronome::kLayers == kClickLayers, "one level a click layer");

}  // namespace

MetronomeClick::MetronomeClick(tonegen::CToneGenerator& tg) {
  for (int k = 0; k < kClickLayers; ++k) {
    const SClickLayer& layer = kClickLayerTable[k];
    const uint8_t* record = tg.getDrumKeyRecord(layer.msb, layer.lsb, layer.program, layer.key);
    uint32_t increment = 0;
    uint16_t amplitude = 0;
    tonegen::STgSamplePlayer& p = m_prepared[k];
    if (record && tonegen::tgSetupSamplePlayer(tg.soundData(), record, p) &&
        tg.probeKey(kProbePart, layer.msb, layer.lsb, layer.program, layer.key, &increment, &amplitude)) {
      m_baseAmplitude[k] = amplitude * 3.051851e-05f;
      // Twelve semitones double the step: a tune of 14 multiplies it by about 2.245, so 1000
      // becomes 2244. The limit below is needed because the player holds the step as a signed
      // 32-bit value.
      const double step = double(increment) * std::pow(2.0, double(layer.tune) / 12.0);
      m_increment[k] = step >= 2147483647.0 ? 2147483647u : uint32_t(step);
      p.increment = p.incrementAfterLoop = int32_t(m_increment[k]);
    } else {
      p = tonegen::STgSamplePlayer();  // silent
    }
  }
  m_current = m_prepared[0];
  m_current.endMark = -1;
  tonegen::tgSetSamplePlayer(&m_current);
  // Published last, so a reader that loads the pointer with acquire finds the layers prepared.
  g_pMetronomeClick.store(this, std::memory_order_release);
}

MetronomeClick::~MetronomeClick() {
  MetronomeClick* self = this;
  // Clears the pointer only if it still refers to this object.
  g_pMetronomeClick.compare_exchange_strong(self, nullptr);
  tonegen::tgSetSamplePlayer(nullptr);
}

void MetronomeClick::render(float* const* buses, int frames) {
  Metronome& controls = metronome();
  const int layer = controls.takeTrigger();
  if (layer != Metronome::kNoTrigger) {
    m_current = m_prepared[layer];
    m_current.restart();
    m_playing = layer;
    m_envelope = 1.0f;
  }
  if (m_envelope == 0.0f || frames <= 0) return;
  m_current.gain = m_baseAmplitude[m_playing] * controls.layerLevel(m_playing);
  const float scale = kSampleScale * controls.gain();
  float* left = buses[4];
  float* right = buses[5];
  for (int i = 0; i < frames; ++i) {
    m_envelope -= kDecayPerSample;
    float w;
    if (m_envelope < 0.0f) {
      // Set to exactly 0, since rounding can step past it and both exit tests compare with 0.
      m_envelope = 0.0f;
      w = 0.0f;
    } else {
      // The weight stays 1 while the envelope falls from 1 to 0.5; at 0.25 it is 0.5.
      w = 2.0f * m_envelope < 1.0f ? 2.0f * m_envelope : 1.0f;
    }
    const float s = float(tonegen::tgSamplePlayerStep(m_current)) * scale * w;
    left[i] += s;
    right[i] += s;
    if (m_envelope == 0.0f) break;
  }
}

void MetronomeClick::setLevel(int flag, float level) {
  // NaN needs its own test because both comparisons below are false for it.
  if (flag || std::isnan(level)) return;
  level = level < 0.0f ? 0.0f : (level > kLevelMax ? kLevelMax : level);
  metronome().setLevel(level);
}

float MetronomeClick::level() { return metronome().level(); }

void MetronomeClick::trigger(int layer) {
  // render indexes its arrays with the posted number as it is, so layers out of range must stop
  // here.
  if (layer < 0 || layer >= kClickLayers) return;
  metronome().postTrigger(layer);
}

void MetronomeClick::setLayerLevel(int layer, int percent) {
  if (layer < 0 || layer >= kClickLayers) return;
  percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  metronome().setLayerLevel(layer, float(percent) * 0.01f);
}

void MetronomeClick::resetControls() { metronome().resetClick(); }

}  // namespace audio
