#pragma once
// Four float lanes on the processor's vector unit: NEON on the board, SSE2 on the build
// machines. Products are rounded before their adds (NEON's VMLA does not fuse, SSE2 has no
// fused form), so a lane computes what the scalar expression computes.
#if defined(__ARM_NEON)
#include <arm_neon.h>
#define FX_HAVE_VEC4 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#define FX_HAVE_VEC4 1
#endif

#if defined(FX_HAVE_VEC4)
namespace audio {
namespace vec4 {

#if defined(__ARM_NEON)
using F4 = float32x4_t;
using M4 = uint32x4_t;
inline F4 load(const float* p) { return vld1q_f32(p); }
inline void store(float* p, F4 v) { vst1q_f32(p, v); }
inline F4 dup(float x) { return vdupq_n_f32(x); }
inline F4 add(F4 a, F4 b) { return vaddq_f32(a, b); }
inline F4 mul(F4 a, F4 b) { return vmulq_f32(a, b); }
inline F4 mulAdd(F4 a, F4 b, F4 c) { return vmlaq_f32(a, b, c); }  // a + b c
// {a3, b0, b1, b2}: b moved up a lane, a's last lane below it.
inline F4 shiftIn(F4 a, F4 b) { return vextq_f32(a, b, 3); }
inline F4 select(M4 m, F4 a, F4 b) { return vbslq_f32(m, a, b); }
template <int I>
inline float lane(F4 v) {
  return vgetq_lane_f32(v, I);
}
// The lanes whose number first + lane lies in lo..hi.
inline M4 lanesIn(int first, int lo, int hi) {
  const int32x4_t number = vaddq_s32(vdupq_n_s32(first), int32x4_t{0, 1, 2, 3});
  return vandq_u32(vcgeq_s32(number, vdupq_n_s32(lo)), vcleq_s32(number, vdupq_n_s32(hi)));
}
#else
using F4 = __m128;
using M4 = __m128;
inline F4 load(const float* p) { return _mm_loadu_ps(p); }
inline void store(float* p, F4 v) { _mm_storeu_ps(p, v); }
inline F4 dup(float x) { return _mm_set1_ps(x); }
inline F4 add(F4 a, F4 b) { return _mm_add_ps(a, b); }
inline F4 mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
inline F4 mulAdd(F4 a, F4 b, F4 c) { return _mm_add_ps(a, _mm_mul_ps(b, c)); }
inline F4 shiftIn(F4 a, F4 b) {
  const F4 t = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 3, 3));  // a3 a3 b0 b0
  return _mm_shuffle_ps(t, b, _MM_SHUFFLE(2, 1, 2, 0));        // a3 b0 b1 b2
}
inline F4 select(M4 m, F4 a, F4 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
template <int I>
inline float lane(F4 v) {
  return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I)));
}
inline M4 lanesIn(int first, int lo, int hi) {
  const __m128i number = _mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0));
  const __m128i below = _mm_cmplt_epi32(number, _mm_set1_epi32(lo));
  const __m128i above = _mm_cmpgt_epi32(number, _mm_set1_epi32(hi));
  return _mm_castsi128_ps(_mm_andnot_si128(_mm_or_si128(below, above), _mm_set1_epi32(-1)));
}
#endif

// One step of four direct-form sections, b0 x + b1 x1 + b2 x2 + c1 y1 + c2 y2 in that order,
// as biquadTick sums it.
inline F4 biquadStep(F4 b0, F4 b1, F4 b2, F4 c1, F4 c2, F4 x, F4 x1, F4 x2, F4 y1, F4 y2) {
  F4 y = mul(b0, x);
  y = mulAdd(y, b1, x1);
  y = mulAdd(y, b2, x2);
  y = mulAdd(y, c1, y1);
  return mulAdd(y, c2, y2);
}

}  // namespace vec4
}  // namespace audio
#endif
