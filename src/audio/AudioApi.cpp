#include "audio/AudioApi.h"

#include <cmath>

#include "audio/SampleConvert.h"
#include "audio/StereoBlock.h"

namespace {
std::atomic<float> g_masterVolume{1.0f};
std::atomic<int32_t> g_masterGain{32767};
std::atomic<uint8_t> g_audioInThru{1};
std::atomic<int32_t> g_levelMeterPeaks[4];
}  // namespace

namespace api {
namespace audio {

void setMasterVolume(float x) {
  if (std::isnan(x)) return;
  g_masterVolume.store(x, std::memory_order_relaxed);
  const int32_t g = ::audio::saturateToInt(x, 32768.0f, 0, 32767);
  g_masterGain.store((g * g) >> 15, std::memory_order_relaxed);
}

float getMasterVolume() { return g_masterVolume.load(std::memory_order_relaxed); }
bool isInputLevelOk() { return true; }

void resetLevelMeter() {
  for (auto& peak : g_levelMeterPeaks) peak.store(0, std::memory_order_relaxed);
}

int getMaxAmplitude(int channel) {
  if (channel < 0 || channel > 3) return -1;
  return g_levelMeterPeaks[channel].load(std::memory_order_relaxed);
}

void setAudioInThru(bool on) { g_audioInThru.store(on ? 1 : 0, std::memory_order_relaxed); }
bool isAudioInThruEnabled() { return g_audioInThru.load(std::memory_order_relaxed) != 0; }

}  // namespace audio
}  // namespace api

namespace audio {

int32_t masterGain() { return g_masterGain.load(std::memory_order_relaxed); }

void updateLevelMeter(StereoBlock block) {
  if (!block.left || !block.right) return;
  const int32_t* channels[2] = {block.left, block.right};
  for (int c = 0; c < 2; ++c) {
    int32_t peak = 0;
    for (int i = 0; i < kPeriodFrames; ++i) {
      const int32_t v = channels[c][i];
      const int32_t a = v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v;
      if (a > peak) peak = a;
    }
    // Raised in one step, so a reset from the reading thread meanwhile is never undone.
    int32_t held = g_levelMeterPeaks[c].load(std::memory_order_relaxed);
    while (peak > held && !g_levelMeterPeaks[c].compare_exchange_weak(held, peak, std::memory_order_relaxed)) {
    }
  }
}

void resetAudioApi() {
  g_masterVolume.store(1.0f);
  g_masterGain.store(32767);
  g_audioInThru.store(1);
  api::audio::resetLevelMeter();
}

}  // namespace audio
