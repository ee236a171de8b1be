/*
 * Turns depth and delay settings into fractional sample counts by piecewise-linear laws. Nothing
 * is clamped or rounded here, so callers must do both where they need it.
 */
#include "audio/fx/FxDelayLaws.h"

#include "audio/fx/FxConversions.h"

namespace audio {

// Depth 60 on the segment of 90 gives g = (12 - 13) / 7 = -1/7, about -69 samples at 48000 Hz.
float fxDepthSamplesOnSegment(float depthPercent, float segmentPercent, float fs) {
  const float d = depthPercent / 100.0f, segment = segmentPercent / 100.0f;
  float g;
  if (segment < 0.4f) g = d * (5.0f / 14.0f);
  else if (segment < 0.8f) g = d * (5.0f / 7.0f) - 1.0f / 7.0f;
  else g = d * (20.0f / 7.0f) - 13.0f / 7.0f;
  return fs * 0.01f * g;
}

float fxDepthSamples(float depthPercent, float fs) {
  return fxDepthSamplesOnSegment(depthPercent, depthPercent, fs);
}

float fxDelayTimeSamples(float step, float fs) { return fs * 0.001f * delayTimeCurve(step); }

float fxChainDelaySamples(float step, float fs) {
  float ms;
  if (step < 50.0f) ms = 0.1f * step;
  else if (step < 75.0f) ms = 5.0f + 0.1f * (step - 50.0f);
  else ms = 10.0f + 0.1f * (step - 75.0f);
  return fs * 0.001f * ms;
}

}  // namespace audio
