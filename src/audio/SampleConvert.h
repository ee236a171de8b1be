#pragma once
// The one float-to-integer conversion of the audio path: x * scale towards zero, limited to
// lo..hi, NaN giving 0.
#include <climits>
#include <cmath>
#include <cstdint>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A block of engine samples to 24-bit samples: saturateToInt(x, kEngineToSample, INT32_MIN,
// INT32_MAX) each, four at a time where the processor has vectors (x 2^23 is exact in float;
// NEON's conversion truncates and saturates, NaN giving 0; on SSE2 the value is limited first).
inline void engineToSamples(const float* in, int32_t* out, int n) {
  int i = 0;
#if defined(__ARM_NEON)
  for (; i + 4 <= n; i += 4) vst1q_s32(out + i, vcvtq_s32_f32(vmulq_n_f32(vld1q_f32(in + i), kEngineToSample)));
#elif defined(__SSE2__)
  const __m128 lo = _mm_set1_ps(-256.0f), hi = _mm_set1_ps(255.99998f), scale = _mm_set1_ps(kEngineToSample);
  for (; i + 4 <= n; i += 4) {
    const __m128 x = _mm_loadu_ps(in + i);
    const __m128 v = _mm_and_ps(_mm_min_ps(_mm_max_ps(x, lo), hi), _mm_cmpord_ps(x, x));
    __m128i r = _mm_cvttps_epi32(_mm_mul_ps(v, scale));
    // Beyond the limits the value saturates, as saturateToInt does.
    r = _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(_mm_cmpge_ps(x, _mm_set1_ps(256.0f))), r),
                     _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(x, _mm_set1_ps(256.0f))), _mm_set1_epi32(INT32_MAX)));
    r = _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(_mm_cmple_ps(x, lo)), r),
                     _mm_and_si128(_mm_castps_si128(_mm_cmple_ps(x, lo)), _mm_set1_epi32(INT32_MIN)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
#endif
  for (; i < n; ++i) out[i] = saturateToInt(in[i], kEngineToSample, INT32_MIN, INT32_MAX);
}
constexpr int32_t kSample24Min = -8388608;
constexpr int32_t kSample24Max = 8388607;

}  // namespace audio
