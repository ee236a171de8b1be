#pragma once
// Effect number 0, no effect: the base frame (queued changes, lanes) and silence out.
#include "audio/fx/CFxDsp.h"

namespace audio {

class CFx000Dsp : public CFxDsp {
 public:
  static constexpr uint32_t kTypeTag = 0x6E6F6678;  // 'nofx'
  using CFxDsp::CFxDsp;
  uint32_t typeTag() const override { return kTypeTag; }
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
};

}  // namespace audio
