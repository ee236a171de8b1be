#pragma once
// The interpolated read of a modulated delay: delta samples behind the sample just written
// (0 returns it). Depth laws under modulation can go negative and delays can outgrow the
// ring at high sample rates, so delta is limited to 0..size - 2: the read never reaches
// past the oldest sample into audio that is about to be overwritten.
#include "audio/fx/FxDelayLine.h"

namespace audio {

template <uint32_t kSize>
inline float fxModulatedDelta(float delta) {
  constexpr float kLongest = float(kSize - 2);
  if (!(delta > 0.0f)) return 0.0f;  // also NaN
  return delta > kLongest ? kLongest : delta;
}

template <uint32_t kSize>
inline float fxModulatedRead(const TDelayRing<kSize>& ring, float delta) {
  return ring.readLinear(fxModulatedDelta<kSize>(delta) + 1.0f);
}

}  // namespace audio
