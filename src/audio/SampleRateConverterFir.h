#pragma once
// The resampler's inner product: two adjacent phases of the prototype over the 24-frame
// windows of both channels, each product run in four partial sums (sum l takes taps l, l + 4,
// ...) that are then added pairwise, (s0 + s1) + (s2 + s3). The portable form and the NEON
// form (the board) and the SSE2 form (the build machines) compute these sums in this order,
// every product rounded before its add.
#include <cstdint>

#include "audio/SrcPrototype.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio {

struct SSrcFirSums {
  float aLeft, bLeft, aRight, bRight;  // phase p and p + 1 of each channel
};

inline SSrcFirSums srcFirPortable(const float* cA, const float* cB, const float* xL, const float* xR) {
  float aL[4] = {0, 0, 0, 0}, bL[4] = {0, 0, 0, 0}, aR[4] = {0, 0, 0, 0}, bR[4] = {0, 0, 0, 0};
  for (int k = 0; k < kSrcTaps; k += 4)
    for (int l = 0; l < 4; ++l) {
      aL[l] += cA[k + l] * xL[k + l];
      bL[l] += cB[k + l] * xL[k + l];
      aR[l] += cA[k + l] * xR[k + l];
      bR[l] += cB[k + l] * xR[k + l];
    }
  return {(aL[0] + aL[1]) + (aL[2] + aL[3]), (bL[0] + bL[1]) + (bL[2] + bL[3]),
          (aR[0] + aR[1]) + (aR[2] + aR[3]), (bR[0] + bR[1]) + (bR[2] + bR[3])};
}

#if defined(__ARM_NEON)
// The four partial sums are the four lanes; VMLA rounds its product before the add.
inline SSrcFirSums srcFirNeon(const float* cA, const float* cB, const float* xL, const float* xR) {
  float32x4_t aL = vdupq_n_f32(0), bL = aL, aR = aL, bR = aL;
  for (int k = 0; k < kSrcTaps; k += 4) {
    const float32x4_t ca = vld1q_f32(cA + k), cb = vld1q_f32(cB + k);
    const float32x4_t l = vld1q_f32(xL + k), r = vld1q_f32(xR + k);
    aL = vmlaq_f32(aL, ca, l);
    bL = vmlaq_f32(bL, cb, l);
    aR = vmlaq_f32(aR, ca, r);
    bR = vmlaq_f32(bR, cb, r);
  }
  // {s0 + s1, s2 + s3} of each, then those two added: {aL, bL} and {aR, bR}.
  const float32x2_t left = vpadd_f32(vpadd_f32(vget_low_f32(aL), vget_high_f32(aL)),
                                     vpadd_f32(vget_low_f32(bL), vget_high_f32(bL)));
  const float32x2_t right = vpadd_f32(vpadd_f32(vget_low_f32(aR), vget_high_f32(aR)),
                                      vpadd_f32(vget_low_f32(bR), vget_high_f32(bR)));
  SSrcFirSums sums;
  vst1_f32(&sums.aLeft, left);
  vst1_f32(&sums.aRight, right);
  return sums;
}
#endif

#if defined(__SSE2__) && !defined(__ARM_NEON)
// The same on SSE2 (the build machines), whose products are never fused.
inline SSrcFirSums srcFirSse2(const float* cA, const float* cB, const float* xL, const float* xR) {
  __m128 aL = _mm_setzero_ps(), bL = aL, aR = aL, bR = aL;
  for (int k = 0; k < kSrcTaps; k += 4) {
    const __m128 ca = _mm_loadu_ps(cA + k), cb = _mm_loadu_ps(cB + k);
    const __m128 l = _mm_loadu_ps(xL + k), r = _mm_loadu_ps(xR + k);
    aL = _mm_add_ps(aL, _mm_mul_ps(ca, l));
    bL = _mm_add_ps(bL, _mm_mul_ps(cb, l));
    aR = _mm_add_ps(aR, _mm_mul_ps(ca, r));
    bR = _mm_add_ps(bR, _mm_mul_ps(cb, r));
  }
  // (s0 + s1) + (s2 + s3) of each.
  const auto sum = [](__m128 v) {
    const __m128 pairs = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
  };
  return {sum(aL), sum(bL), sum(aR), sum(bR)};
}
#endif

inline SSrcFirSums srcFir(const float* cA, const float* cB, const float* xL, const float* xR) {
#if defined(__ARM_NEON)
  return srcFirNeon(cA, cB, xL, xR);
#elif defined(__SSE2__)
  return srcFirSse2(cA, cB, xL, xR);
#else
  return srcFirPortable(cA, cB, xL, xR);
#endif
}

}  // namespace audio
