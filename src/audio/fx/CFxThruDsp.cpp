#include "audio/fx/CFxThruDsp.h"

namespace audio {

void CFxThruDsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                         int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float y = in[i] * (1.0f - a.lanes[kLaneMute]) * a.lanes[kLaneInput] * a.lanes[kLaneOutput];
    out.left[i] = y;
    out.right[i] = y;
  }
}

}  // namespace audio
