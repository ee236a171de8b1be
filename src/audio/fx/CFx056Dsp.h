#pragma once
// Reverb with early reflections (effect number 56): the shared reverb network with this
// variant's constants.
#include "audio/fx/FxReverbVariants.h"

namespace audio {

class CFx056Dsp : public CFxReverbDsp {
 public:
  CFx056Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
      : CFxReverbDsp(buffer, queueSets, fxReverb056) {}
};

}  // namespace audio
