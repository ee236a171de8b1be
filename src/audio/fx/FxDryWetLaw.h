#pragma once
// Dry/wet laws of the effects whose return carries its own dry/wet gains: the effective
// value goes into the dry/wet target word, the wet gain drives lane 1 and the dry gain a
// class lane (used by the chains, which mix the input back in; kept by the others).
#include "audio/fx/CFxDsp.h"

namespace audio {

struct SFxDryWetGains {
  float wet;
  float dry;
};

// u in 0..1: wet 1.5u and dry 1 - 0.5u up to 0.5, then 0.5 + 0.5u and 1.5 (1 - u).
SFxDryWetGains fxUnipolarDryWet(float u);
// e in -1..1: the same magnitudes on |e|, the wet gain taking the sign of e (a negative
// setting returns the effect inverted). It is also the chains' chorus/flanger crossfade.
SFxDryWetGains fxBipolarDryWet(float e);

enum class EFxDryWetLaw { kUnipolar, kBipolar };

// The effective value from the DryWet word and its DMod: clamp(dw + (2a - 1) m, 0, 1), or on
// the bipolar law clamp(2 dw - 1 + (2a - 1) m, -1, 1).
float fxEffectiveDryWet(const SFxCommonArea& common, EFxDryWetLaw law);

// Writes the effective value, the wet gain (lane 1) and the dry gain (class lane dryLane) as
// one set at the sample offset: at once below 1, else through the queue.
void fxWriteDryWet(CFxDsp& dsp, EFxDryWetLaw law, int dryLane, int offset);

}  // namespace audio
