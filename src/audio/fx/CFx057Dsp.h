#pragma once
// Reverb with early reflections (effect number 57): the shared reverb network with this
// variant's constants.
#include "audio/fx/FxReverbVariants.h"

namespace audio {

class CFx057Dsp : public CFxReverbDsp {
 public:
  CFx057Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
      : CFxReverbDsp(buffer, queueSets, fxReverb057) {}
};

}  // namespace audio
