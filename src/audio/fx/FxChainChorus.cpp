/*
 * Runs the chorus tap sample by sample and converts its settings into the words that tap and mix
 * read. The settings keep values in their own units; write derives gains, sample counts and the
 * LFO increment for one sample rate and adds them to the write set.
 */
#include "audio/fx/FxChainChorus.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDampedFeedback.h"
#include "audio/fx/FxDelayLaws.h"
#include "audio/fx/FxDelayLoop.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxModulatedRead.h"

namespace audio {

float SFxChainChorus::tap(float x) {
  // The feedback is the tap of the frame before, because this frame's tap is read after the write.
  ring.write(fxClampLoop(x + feedback * lastTap));
  // Unsigned overflow wraps the phase, so it needs no reset.
  phase += increment;
  const float b = fxLfoShape(fxLfoPhaseValue(phase), triangle != 0);
  lastTap = fxModulatedRead(ring, baseDelay + depth * b);
  return lastTap;
}

void SFxChainChorus::clear() {
  std::memset(ring.data, 0, sizeof ring.data);
  phase = 0;
}

void SFxChainChorusSettings::set(int k, float value) {
  switch (k) {
    case kLfoFreq: lfoFreq = value; break;
    case kWaveform: sine = paramSwitch(value); break;
    case kDelayTime: delayStep = std::floor(value + 0.5f); break;  // whole steps: 75 is 10 ms
    case kDepth: depthPercent = value; break;
    case kFeedback: feedbackPercent = value; break;
    default: wetDryPercent = value; break;
  }
}

void SFxChainChorusSettings::write(CFxWriteSet& set, const SFxChainChorus& stage,
                                   float fs) const {
  const float hz = clampFinite(lfoRateCurve(lfoFreq), kFxLfoMinHz, kFxLfoMaxHz);
  const SFxDryWetGains g = fxBipolarDryWet(clampFinite(wetDryPercent / 100.0f, -1.0f, 1.0f));
  set.add(&stage.baseDelay, fxChainDelaySamples(delayStep, fs))
      .add(&stage.depth, fxDepthSamples(depthPercent, fs))
      .add(&stage.feedback, fxFeedbackGain(feedbackPercent))
      .add(&stage.wet, g.wet)
      .add(&stage.dry, g.dry)
      .add(&stage.triangle, sine ? 0 : -1)
      .add(&stage.increment, fxLfoIncrement(hz, fs));
}

float SFxChainChorusSettings::tailSeconds(float fs) const {
  const float longest = fxChainChorusLongest(fs);
  // The longest possible tap stands in for the loop, so the set delay and depth do not change the
  // tail.
  return fxFeedbackTail(fxFeedbackGain(feedbackPercent), uint32_t(longest * fs) + 1, fs) + longest;
}

float fxChainChorusLongest(float fs) {
  return (fxChainDelaySamples(115.0f, fs) + fxDepthSamples(100.0f, fs)) / fs;
}

}  // namespace audio
