#pragma once
// Reverb (effect number 55): the shared reverb network with this variant's constants.
#include "audio/fx/FxReverbVariants.h"

namespace audio {

class CFx055Dsp : public CFxReverbDsp {
 public:
  CFx055Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
      : CFxReverbDsp(buffer, queueSets, fxReverb055) {}
};

}  // namespace audio
