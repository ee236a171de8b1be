#pragma once
// Reverb (effect number 52): the shared reverb network with this variant's constants.
#include "audio/fx/FxReverbVariants.h"

namespace audio {

class CFx052Dsp : public CFxReverbDsp {
 public:
  CFx052Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
      : CFxReverbDsp(buffer, queueSets, fxReverb052) {}
};

}  // namespace audio
