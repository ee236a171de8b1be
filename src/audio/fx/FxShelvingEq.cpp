/*
 * Designs first-order shelves through firstOrderShelf, either as a pair from scratch or one at a
 * time from the pre-warp terms kept in SFxShelfSettings.
 */
#include "audio/fx/FxShelvingEq.h"

#include <cmath>

namespace audio {

SFxFirstOrder fxFirstOrderShelf(EShelfType type, float a, float k) {
  SBiquadCoeffs c;
  firstOrderShelf(type, c, a, k);
  // b2 and c2 are 0 for these shelves, and c1 already has the sign that fxFirstOrderTick adds.
  return {c.b0, c.b1, c.c1};
}

SFxShelfPair fxShelfPairDesign(float lowDb, float highDb, float fs) {
  return {fxFirstOrderShelf(kLowShelf, fxDbToGain(lowDb), prewarpTan(kFxLowShelfHz, fs)),
          fxFirstOrderShelf(kHighShelf, fxDbToGain(highDb), prewarpCot(kFxHighShelfHz, fs))};
}

// Has to run before design: with the initial k of 0 the pole lands on the unit circle.
void SFxShelfSettings::setSampleRate(float fs) {
  lowK = prewarpTan(kFxLowShelfHz, fs);
  highK = prewarpCot(kFxHighShelfHz, fs);
}

SFxFirstOrder SFxShelfSettings::design(bool high) const {
  return high ? fxFirstOrderShelf(kHighShelf, fxDbToGain(highDb), highK)
              : fxFirstOrderShelf(kLowShelf, fxDbToGain(lowDb), lowK);
}

float fxDbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace audio
