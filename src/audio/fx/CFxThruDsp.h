#pragma once
// Every effect number without a class of its own: the input, through the two level lanes,
// limited to +-1 like every class's output, and the mute, to both outputs.
#include "audio/fx/CFxDsp.h"

namespace audio {

class CFxThruDsp : public CFxDsp {
 public:
  using CFxDsp::CFxDsp;
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
};

}  // namespace audio
