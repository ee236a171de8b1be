/*
 * Maps a damping cutoff to a low-pass coefficient; zero, negative or NaN hz gives 1, which freezes
 * the filter state.
 */
#include "audio/fx/FxDampedFeedback.h"

#include <cmath>

#include "audio/fx/FxConversions.h"

namespace audio {

float fxDampCoefficient(float hz, float fs) {
  if (hz > kFxDampOffHz) return 0.0f;
  if (!(hz > 0.0f)) return 1.0f;
  return std::exp(-kFxTwoPi * hz / fs);
}

}  // namespace audio
