#pragma once
// Reverb (effect number 54): the shared reverb network with this variant's constants.
#include "audio/fx/FxReverbVariants.h"

namespace audio {

class CFx054Dsp : public CFxReverbDsp {
 public:
  CFx054Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
      : CFxReverbDsp(buffer, queueSets, fxReverb054) {}
};

}  // namespace audio
