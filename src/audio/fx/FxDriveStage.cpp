/*
 * Holds the drive settings and derives the stage's gains, EQ coefficients and level target from
 * them. set changes the stored settings alone, so write must follow, and the caller must queue its
 * set, before the stage can hear a change.
 */
#include "audio/fx/FxDriveStage.h"

#include "audio/fx/FxConversions.h"
#include "audio/fx/FxEqCore.h"

namespace audio {

void SFxDriveSettings::set(int k, float value) {
  switch (k) {
    case 0: hiGain = paramSwitch(value); break;
    case 1: drive = value * 0.01f; break;
    case 2: level = value; break;
    case 3: cutoff[0] = value; break;
    case 4: gainDb[0] = value; break;
    case 5: cutoff[1] = value; break;
    case 6: q[1] = fxOverdriveQ(value); break;
    case 7: gainDb[1] = value; break;
    case 8: cutoff[2] = value; break;
    case 9: q[2] = fxOverdriveQ(value); break;
    // Takes k = 10 and also any k outside 0..10, so callers must keep k below kParams.
    default: gainDb[2] = value; break;
  }
}

SBiquadCoeffs SFxDriveSettings::band(int b, float fs) const {
  SFxEqBand d{b == 0 ? kEqShelf : kEqPeaking, kLowShelf, cutoff[b], q[b], gainDb[b]};
  return fxEqBandCoeffs(d, fs);
}

void SFxDriveSettings::write(CFxWriteSet& set, const SFxDriveStage& stage, float fs) const {
  set.add(&stage.preGain, fxDrivePreGain(drive, hiGain));
  set.add(&stage.postGain, fxDrivePostGain(hiGain));
  for (int b = 0; b < kOverdriveEqBands; ++b) set.addStruct(&stage.eq[b], band(b, fs));
}

float SFxDriveSettings::levelTarget(const SFxCommonArea& a) const {
  // Amount 0.75 becomes 25; with level 30 and effective 0.4 the sum is 40, which gives a target of
  // 0.8.
  const float amount = lerpParam(a.dmodAmount[0], -50.0f, 50.0f);
  return clampFinite((level + amount * a.dmodEffective[0]) * 0.02f, 0.0f, 1.0f);
}

}  // namespace audio
