/*
 * Stores the compressor settings by index and derives the stage's coefficients from them for one
 * sample rate, leaving envelope, gain and ring contents out of the write set.
 */
#include "audio/fx/FxChainCompressor.h"

#include "audio/fx/FxShelvingEq.h"

namespace audio {

void SFxChainCompSettings::set(int k, float value) {
  switch (k) {
    case kSensitivity: sensitivity = value; break;
    case kAttack: attackMs = value; break;
    case kTrim: trimDb = value; break;
    case kLowGain: lowDb = value; break;
    case kHighGain: highDb = value; break;
    // kLevel ends here too, since that level lives in the chain's lane.
    default: break;
  }
}

void SFxChainCompSettings::write(CFxWriteSet& set, const SFxCompressorChannel& stage,
                                 float fs) const {
  // Unit weight: the detector takes the stage's own input unscaled.
  set.add(&stage.weight, 1.0f)
      .add(&stage.threshold, compressorThreshold(sensitivity))
      .add(&stage.makeUp, compressorMakeUp(sensitivity))
      .add(&stage.attack, envelopeAttackCoeff(attackMs, fs))
      .add(&stage.decay, compressorDecay(fs))
      .add(&stage.lookAhead, compressorLookAhead(fs))
      .add(&stage.eq.trim, fxDbToGain(trimDb))
      .addStruct(&stage.eq.shelves, fxShelfPairDesign(lowDb, highDb, fs));
}

}  // namespace audio
