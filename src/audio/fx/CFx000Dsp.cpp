/*
 * Calls beginFrame for every frame and writes zeros to the output pair that index selects.
 */
#include "audio/fx/CFx000Dsp.h"

namespace audio {

void CFx000Dsp::process(const float* const*, const SFxStereoOut* outputs, int frames, int index) {
  const SFxStereoOut out = outputs[index];
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    out.left[i] = 0.0f;
    out.right[i] = 0.0f;
  }
}

}  // namespace audio
