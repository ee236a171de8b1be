#pragma once
// The compressor's channel: trim, a low shelf at 500 Hz and a high shelf at 1500 Hz run one
// sample apart, a look-ahead ring on the equalised signal, and a peak and smoothed envelope
// of the clipped input driving the gain state G = T + (1 - e)(1 - T) G. The compressor runs
// two channels; a chain runs one as a stage.
#include <cmath>
#include <cstdint>

#include "audio/fx/FxFilters.h"

namespace audio {

struct SFxShelfCoeffs {
  float b0, b1, c1;
};

constexpr uint32_t kCompressorRingFrames = 256;
constexpr float kCompressorLowCorner = 500.0f;
constexpr float kCompressorHighCorner = 1500.0f;

// Trim and two first-order shelves, the second fed with the first's output of the previous
// sample (the exciter shares it).
struct SFxCompShelfPair {
  float trim;
  SFxShelfCoeffs low, high;
  float tPrev, lowPrev, lowPrev2, highPrev;

  float tick(float x) {
    const float t = x * trim;
    const float y1 = low.b0 * t + low.b1 * tPrev + low.c1 * lowPrev;
    const float y2 = high.b0 * lowPrev + high.b1 * lowPrev2 + high.c1 * highPrev;
    tPrev = t;
    lowPrev2 = lowPrev;
    lowPrev = y1;
    highPrev = y2;
    return y2;
  }
  void clear() { tPrev = lowPrev = lowPrev2 = highPrev = 0.0f; }
};

struct SFxCompressorChannel {
  SFxCompShelfPair eq;
  float weight;  // own plus other channel's detector weight; the inputs are equal
  float peak, decay;
  float envelope, attack;
  float threshold, makeUp, gain;
  uint32_t counter, lookAhead;
  float ring[kCompressorRingFrames];

  // x the clipped input; returns the compressed sample before the output level.
  float tick(float x) {
    ring[counter & (kCompressorRingFrames - 1)] = eq.tick(x);
    const float d = std::fabs(x * weight);
    const float held = peak * decay;
    peak = d > held ? d : held;
    envelope += (peak - envelope) * attack;
    gain = threshold + (1.0f - envelope) * (1.0f - threshold) * gain;
    const float r = ring[(counter - lookAhead) & (kCompressorRingFrames - 1)];
    ++counter;
    return makeUp * r * gain;
  }
  void clear() {
    eq.clear();
    peak = envelope = gain = 0.0f;
    for (float& v : ring) v = 0.0f;
  }
};

// Threshold term and make-up gain of a sensitivity 1..100.
float compressorThreshold(float sensitivity);
float compressorMakeUp(float sensitivity);
// 1 - 0.1^(1000 / (ms fs)): a step reaches 90 % in that time.
float envelopeAttackCoeff(float ms, float fs);
float compressorDecay(float fs);
uint32_t compressorLookAhead(float fs);
SFxShelfCoeffs shelfCoeffs(EShelfType type, float db, float k);

}  // namespace audio
