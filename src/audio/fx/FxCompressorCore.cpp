/*
 * Computes the compressor's coefficients from sensitivity, attack time and sample rate.
 */
#include "audio/fx/FxCompressorCore.h"

#include <cmath>

namespace audio {

float compressorThreshold(float s) { return (110.0f - s) * 0.001f; }

float compressorMakeUp(float s) {
  // The pieces meet at 12.8 for 60 and 32 for 90, so the gain does not jump.
  if (s < 60.0f) return (2.0f * s + 80.0f) * 0.001f * 64.0f;
  if (s < 90.0f) return (s - 40.0f) * 0.01f * 64.0f;
  return (5.0f * s - 400.0f) * 0.01f * 64.0f;
}

float envelopeAttackCoeff(float ms, float fs) {
  return 1.0f - std::pow(0.1f, 1000.0f / (ms * fs));
}

// Twice the rate takes the square root, keeping the decay per second.
float compressorDecay(float fs) { return std::pow(0.999755859375f, 48000.0f / fs); }

uint32_t compressorLookAhead(float fs) {
  const float n = std::floor(fs * 0.0005833333f);
  return n < 0.0f ? 0u : (n > float(kCompressorRingFrames - 1) ? kCompressorRingFrames - 1 : uint32_t(n));
}

}  // namespace audio
