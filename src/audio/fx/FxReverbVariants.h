#pragma once
// The constants of the six reverb variants (effect numbers 52 to 57).
#include "audio/fx/CFxReverbDsp.h"

namespace audio {

extern const SFxReverbVariant fxReverb052, fxReverb053, fxReverb054, fxReverb055;
extern const SFxReverbVariant fxReverb056, fxReverb057;

}  // namespace audio
