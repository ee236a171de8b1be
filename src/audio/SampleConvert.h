#pragma once
// The one float-to-integer conversion of the audio path: x * scale towards zero, limited to
// lo..hi, NaN giving 0.
#include <cmath>
#include <cstdint>

namespace audio {

inline int32_t saturateToInt(float x, float scale, int32_t lo, int32_t hi) {
  const double v = double(x) * double(scale);
  if (!(v == v)) return 0;  // NaN
  if (v <= double(lo)) return lo;
  if (v >= double(hi)) return hi;
  return int32_t(v);  // truncates towards zero
}

// Limits an engine sample to +-1; NaN becomes 0.
inline float limitUnit(float x) {
  if (!(x == x)) return 0.0f;
  return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}

constexpr float kEngineToSample = 8388608.0f;  // engine +1.0 is 2^23 on the 44.1 kHz path
constexpr int32_t kSample24Min = -8388608;
constexpr int32_t kSample24Max = 8388607;

}  // namespace audio
