#pragma once
// The compressor's channel: trim, a low shelf at 500 Hz and a high shelf at 1500 Hz run one
// sample apart, a look-ahead ring on the equalised signal, and a peak and smoothed envelope
// of the clipped input driving the gain state G = T + (1 - e)(1 - T) G. The compressor runs
// two channels; a chain runs one as a stage.
#include <cmath>
#include <cstdint>

#include "audio/fx/FxShelvingEq.h"

namespace audio {

constexpr uint32_t kCompressorRingFrames = 256;

struct SFxCompressorChannel {
  SFxTrimmedShelves eq;
  float weight;  // own plus other channel's detector weight; the inputs are equal
  float peak, decay;
  float envelope, attack;
  float threshold, makeUp, gain;
  uint32_t counter, lookAhead;
  float ring[kCompressorRingFrames];

  // x the clipped input; returns the compressed sample before the output level.
  float tick(float x) { return compress(x, eq.tick(x)); }
  // The detector on x, the look-ahead ring on e (a chain stage without the send EQ passes x).
  float compress(float x, float e) {
    ring[counter & (kCompressorRingFrames - 1)] = e;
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

}  // namespace audio
