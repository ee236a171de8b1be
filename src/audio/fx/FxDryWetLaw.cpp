/*
 * Turns the dry/wet setting and its modulation into a wet and a dry gain and sends them to the
 * DSP. fxWriteDryWet takes the effective value for the chosen law, derives both gains from it and
 * writes the three words as one set, so they change together.
 */
#include "audio/fx/FxDryWetLaw.h"

#include <cstring>

#include "audio/fx/FxConversions.h"

namespace audio {
namespace {
// Copies the bits because the queue carries words; a numeric conversion would lose the fraction.
uint32_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}
}  // namespace

SFxDryWetGains fxUnipolarDryWet(float u) {
  if (u < 0.5f) return {1.5f * u, 1.0f - 0.5f * u};
  return {0.5f + 0.5f * u, 1.5f * (1.0f - u)};
}

SFxDryWetGains fxBipolarDryWet(float e) {
  // For e = 0.6, h folds from 0.3 to 0.2, giving wet 0.8 and dry 0.6, the same as the unipolar law
  // at 0.6.
  float h = e / 2.0f;  // folded into -0.25..0.25
  if (h <= -0.25f) h = -0.5f - h;
  else if (h >= 0.25f) h = 0.5f - h;
  const float ah = h < 0.0f ? -h : h;
  const float ae = e < 0.0f ? -e : e;
  return {e + h, 1.0f + ah - ae};
}

float fxEffectiveDryWet(const SFxCommonArea& a, EFxDryWetLaw law) {
  const float mod = (2.0f * a.dryWetDModAmount - 1.0f) * a.dryWetDModEffective;
  if (law == EFxDryWetLaw::kBipolar) return clampFinite(2.0f * a.dryWet - 1.0f + mod, -1.0f, 1.0f);
  return clampFinite(a.dryWet + mod, 0.0f, 1.0f);
}

void fxWriteDryWet(CFxDsp& dsp, EFxDryWetLaw law, int dryLane, int offset) {
  const SFxCommonArea& a = dsp.common();
  const float effective = fxEffectiveDryWet(a, law);
  const SFxDryWetGains g =
      law == EFxDryWetLaw::kBipolar ? fxBipolarDryWet(effective) : fxUnipolarDryWet(effective);
  // Wraps the lane number into 0..3, so 5 selects lane 1.
  dryLane &= 3;
  // Lane inputs are scaled by one minus the lane coefficient: wet 0.8 at coefficient 0.9 is stored
  // as 0.08. A later coefficient change does not update them.
  const SFxWordWrite writes[3] = {{dsp.wordIndexOf(&a.targets[kLaneDryWet]), Bits(effective)},
                                  {dsp.wordIndexOf(&a.laneInputs[kLaneDryWet]),
                                   Bits((1.0f - a.laneCoeffs[kLaneDryWet]) * g.wet)},
                                  {dsp.wordIndexOf(&a.classLaneInputs[dryLane]),
                                   Bits((1.0f - a.classLaneCoeffs[dryLane]) * g.dry)}};
  dsp.queueWrites(offset < 1 ? 0 : offset, writes, 3);
}

}  // namespace audio
