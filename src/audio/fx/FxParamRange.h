#pragma once
// The range row of a class parameter: a normalised value v maps onto min..max (limited to
// it, so an out-of-range program cannot leave a law's domain), the default back onto 0..1.
#include "audio/fx/FxConversions.h"

namespace audio {

struct SFxParamRange {
  float min, max, def;

  float value(float v) const { return clampFinite(lerpParam(v, min, max), min, max); }
  float normalisedDefault() const { return normaliseParam(def, min, max); }
};

}  // namespace audio
