/*
 * Computes the coefficients, gains and lengths that feedback delays run on. Settings and
 * modulation are limited here, before they reach the loop: gains stay under the ceiling and
 * lengths within the caller's limit. Most functions are pure; fxQueueLoopDamping alone changes the
 * DSP, by queueing a write set.
 */
#include "audio/fx/FxDelayLoop.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxConversions.h"

namespace audio {

float fxHighDampCoeff(float hz, float fs) {
  if (hz > 20000.0f) return 1.0f;
  return 1.0f - std::exp(-kFxTwoPi * hz / fs);
}

float fxLowDampCoeff(float hz, float fs) { return -std::exp(-kFxTwoPi * hz / fs); }

// An amount of 0.5 means no modulation. Feedback 0.9 with amount 1 and effective 0.5 sums to 1.4,
// is clamped to 1 and then scaled to the ceiling.
float fxFeedbackTarget(float feedback, float amount, float effective) {
  const float a = lerpParam(amount, -100.0f, 100.0f);
  float f = feedback + a * effective * 0.01f;
  CFxDsp::clampParam(&f, -1.0f, 1.0f);
  return f * kFxFeedbackCeiling;
}

float fxInputLevelGain(int32_t source, float depth, float effective, float lo) {
  if (source == 0) return 1.0f;
  // Either sign of depth lowers the gain from 1: at effective 0.25, depth 0.6 gives 0.55 and depth
  // -0.6 gives 0.85.
  float g = depth > 0.0f ? 1.0f + depth * (effective - 1.0f) : 1.0f + depth * effective;
  CFxDsp::clampParam(&g, lo, 1.0f);
  return g;
}

uint32_t fxMsToSamples(float ms, float maxMs, float fs, uint32_t limit) {
  const int32_t n = saturatingTrunc(fs * 0.001f * clampFinite(ms, 0.0f, maxMs));
  if (n < 0) return 0;
  return uint32_t(n) > limit ? limit : uint32_t(n);
}

uint32_t fxNoteSamples(int32_t noteIndex, float bpm, float multiple, float rate, uint32_t limit) {
  // A tempo of 0 gives +inf (the limit), a negative one a negative length (0), NaN 0.
  const int32_t n = saturatingTrunc(noteTimeSeconds(noteIndex, bpm, multiple) * rate);
  if (n < 0) return 0;
  return uint32_t(n) > limit ? limit : uint32_t(n);
}

void fxQueueLoopDamping(CFxDsp& dsp, float* a, float* c, int lines, float highHz, float lowHz,
                        int offset) {
  const float fs = dsp.common().sampleRate;
  const float ak = fxHighDampCoeff(highHz, fs), ck = fxLowDampCoeff(lowHz, fs);
  // Both coefficient groups go into one set, so they are queued together at the same offset.
  CFxWriteSet set(dsp);
  for (int k = 0; k < lines; ++k) set.add(&a[k], ak);
  for (int k = 0; k < lines; ++k) set.add(&c[k], ck);
  set.queue(offset);
}

float fxFeedbackTail(float loopGain, uint32_t loopSamples, float fs) {
  // A loop gain of 1 or more never decays on paper; the loops never pass the ceiling.
  const float g = std::fmin(std::fabs(loopGain), kFxFeedbackCeiling);
  // A negligible gain counts as a single pass, which also keeps log(0) out of the division below.
  if (g < 1e-6f || loopSamples == 0) return float(loopSamples) / fs;
  // The ceiling keeps log(g) below zero. A gain of 0.5 needs about 19.9 repeats; with the extra
  // pass, a 0.5 s loop lasts about 10.5 s.
  const float repeats = std::log(1e-6f) / std::log(g);
  return (repeats + 1.0f) * float(loopSamples) / fs;
}

}  // namespace audio
