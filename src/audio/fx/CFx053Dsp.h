#pragma once
// Reverb (effect number 53): the shared reverb network with this variant's constants.
#include "audio/fx/FxReverbVariants.h"

namespace audio {

class CFx053Dsp : public CFxReverbDsp {
 public:
  CFx053Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
      : CFxReverbDsp(buffer, queueSets, fxReverb053) {}
};

}  // namespace audio
