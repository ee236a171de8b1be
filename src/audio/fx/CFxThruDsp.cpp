/*
 * Copies one mono input to both output sides, taking the levels and mute from the common lanes
 * inside the frame loop.
 */
#include "audio/fx/CFxThruDsp.h"

namespace audio {

void CFxThruDsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                         int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    float y = in[i] * a.lanes[kLaneInput] * a.lanes[kLaneOutput];
    // Muting follows the limit: a mute lane of 0.25 turns a clipped 1 into 0.75.
    y = (y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y)) * (1.0f - a.lanes[kLaneMute]);
    out.left[i] = y;
    out.right[i] = y;
  }
}

}  // namespace audio
