/*
 * Holds the program's one set of output levels between the API callers and the audio code. Callers
 * set the master volume and input-through and read the peaks; the audio code reads the gain and
 * raises the peaks block by block.
 */
#include "audio/AudioApi.h"

#include <cmath>

#include "audio/OutputLevels.h"
#include "audio/SampleConvert.h"
#include "audio/StereoBlock.h"

namespace {

// The program's one set of output levels.
audio::OutputLevels& outputLevels() {
  static audio::OutputLevels s_oLevels;
  return s_oLevels;
}

}  // namespace

namespace api {
namespace audio {

void setMasterVolume(float x) {
  if (std::isnan(x)) return;
  const int32_t g = ::audio::saturateToInt(x, 32768.0f, 0, 32767);
  // Squaring gives finer steps at low volume: a g of 16384 (half) yields a gain of 8192 (a
  // quarter). With g at most 32767 the product still fits 32 bits.
  outputLevels().setMasterVolume(x, (g * g) >> 15);
}

float getMasterVolume() { return outputLevels().masterVolume(); }
bool isInputLevelOk() { return true; }

void resetLevelMeter() { outputLevels().resetMeter(); }

int getMaxAmplitude(int channel) {
  if (channel < 0 || channel >= ::audio::OutputLevels::kMeterChannels) return -1;
  return outputLevels().peak(channel);
}

void setAudioInThru(bool on) { outputLevels().setAudioInThru(on); }
bool isAudioInThruEnabled() { return outputLevels().isAudioInThru(); }

}  // namespace audio
}  // namespace api

namespace audio {

int32_t masterGain() { return outputLevels().masterGain(); }

void updateLevelMeter(StereoBlock block) {
  if (!block.left || !block.right) return;
  const int32_t* channels[2] = {block.left, block.right};
  for (int c = 0; c < 2; ++c) {
    int32_t peak = 0;
    for (int i = 0; i < kPeriodFrames; ++i) {
      const int32_t v = channels[c][i];
      // INT32_MIN has no positive counterpart, so it counts as INT32_MAX instead of overflowing.
      const int32_t a = v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v;
      if (a > peak) peak = a;
    }
    outputLevels().raisePeak(c, peak);
  }
}

void resetAudioApi() { outputLevels().reset(); }

}  // namespace audio
