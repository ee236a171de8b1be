#pragma once
// Every effect number without a class of its own: the input, through the mute and the two
// level lanes, to both outputs.
#include "audio/fx/CFxDsp.h"

namespace audio {

class CFxThruDsp : public CFxDsp {
 public:
  using CFxDsp::CFxDsp;
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
};

}  // namespace audio
