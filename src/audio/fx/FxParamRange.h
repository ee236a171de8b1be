#pragma once
// The range row of a class parameter: normalised values 0..1 map linearly onto min..max.
#include "audio/fx/FxConversions.h"

namespace audio {

struct SFxParamRange {
  float min, max, def;
  float map(float v) const { return lerpParam(v, min, max); }
  float normalisedDefault() const { return normaliseParam(def, min, max); }
};

}  // namespace audio
