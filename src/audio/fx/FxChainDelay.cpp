/*
 * Keeps the delay settings and converts them into gains, a damping coefficient and whole-sample
 * tap lengths. The tail estimate uses the same step-to-samples conversion as write, so both follow
 * the same limit.
 */
#include "audio/fx/FxChainDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDelayLoop.h"
#include "audio/fx/FxDryWetLaw.h"

namespace audio {

void SFxChainDelay::clear() {
  std::memset(ring.data, 0, sizeof ring.data);
  lp = last2 = 0.0f;
}

void SFxChainDelaySettings::set(int k, float value) {
  switch (k) {
    case kTap1Time: tap1Step = value; break;
    case kTap1Level: level1 = value * 0.01f; break;
    case kTap2Time: tap2Step = value; break;
    case kFeedback: feedbackPercent = value; break;
    case kHighDamp: highDampHz = value; break;
    default: wetDryPercent = value; break;
  }
}

void SFxChainDelaySettings::write(CFxWriteSet& set, const SFxChainDelay& stage,
                                  float fs) const {
  const SFxDryWetGains g = fxUnipolarDryWet(clampFinite(wetDryPercent * 0.01f, 0.0f, 1.0f));
  set.add(&stage.feedback, fxFeedbackGain(clampFinite(feedbackPercent, -100.0f, 100.0f)))
      .add(&stage.damp, fxDampCoefficient(highDampHz, fs))
      .add(&stage.tap1, fxChainTapSamples(tap1Step, fs))
      .add(&stage.tap2, fxChainTapSamples(tap2Step, fs))
      .add(&stage.level1, level1)
      .add(&stage.level2, 1.0f)
      .add(&stage.wet, g.wet)
      .add(&stage.dry, g.dry);
}

float SFxChainDelaySettings::tailSeconds(float fs) const {
  const uint32_t longest = std::max(fxChainTapSamples(tap1Step, fs), fxChainTapSamples(tap2Step, fs));
  // Feedback comes from tap 2 alone, and last2 is used one frame later, hence the extra frame. Tap
  // 1 can still be the longer one, so it counts in the final delay.
  const uint32_t loop = fxChainTapSamples(tap2Step, fs) + 1;
  return fxFeedbackTail(fxFeedbackGain(feedbackPercent), loop, fs) + float(longest + 1) / fs;
}

float fxChainTapMs(float step) {
  const float v = clampFinite(std::floor(step + 0.5f), 0.0f, 138.0f);
  // Step 75 gives 50 + 5 x 25 = 175 ms, and step 120 gives 300 + 10 x 20 = 500 ms.
  if (v < 50.0f) return v;
  if (v < 100.0f) return 50.0f + 5.0f * (v - 50.0f);
  return 300.0f + 10.0f * (v - 100.0f);
}

uint32_t fxChainTapSamples(float step, float fs) {
  const double n = double(fs) * double(fxChainTapMs(step)) / 1000.0;
  // The negated test also sends NaN to 0 before the integer conversion.
  if (!(n > 0.0)) return 0;
  return n >= double(kChainLongestTap) ? kChainLongestTap : uint32_t(n);
}

}  // namespace audio
