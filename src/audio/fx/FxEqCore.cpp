/*
 * Designs one EQ band as biquad coefficients, after converting its gain from dB to a linear
 * factor: 0 dB gives 1, 20 dB gives 10.
 */
#include "audio/fx/FxEqCore.h"

#include <cmath>

namespace audio {

SBiquadCoeffs fxEqBandCoeffs(const SFxEqBand& band, float fs) {
  SBiquadCoeffs c{};
  const float a = std::pow(10.0f, band.gainDb / 20.0f);
  // Shelves ignore band.q; it shapes peaking bands alone.
  if (band.kind == kEqShelf) {
    const float k = band.shelfType == kLowShelf ? prewarpTan(band.cutoff, fs)
                                                : prewarpCot(band.cutoff, fs);
    firstOrderShelf(band.shelfType, c, a, k);
  } else {
    float w0 = 0.0f;
    const float k = peakBandwidthTan(w0, band.cutoff, band.q, fs);
    peakingEqCoefficients(c, a, k, w0);
  }
  return c;
}

}  // namespace audio
