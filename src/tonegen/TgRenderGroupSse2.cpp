// The SSE2 form of the group renderer, for the x86 build machines: the NEON form's steps with
// SSE2's saturating 16-bit operations. VQDMULH, (2ab) >> 16 saturated, is put together from
// the low and high product halves; only -32768 × -32768 saturates, and it alone gives 0x8000.
#include "tonegen/TgRenderGroup.h"

#if defined(__SSE2__) && !defined(__ARM_NEON)
#include <emmintrin.h>

#include "tonegen/TgRenderLane.h"

namespace tonegen {
namespace {

inline __m128i q(__m128i a, __m128i b) {
  const __m128i lo = _mm_mullo_epi16(a, b), hi = _mm_mulhi_epi16(a, b);
  const __m128i r = _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15));
  return _mm_xor_si128(r, _mm_cmpeq_epi16(r, _mm_set1_epi16(-32768)));
}

inline __m128i select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i load4(const int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void store4(int16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store8(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i load32(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline __m128i rampStep(__m128i current, __m128i step, __m128i target) {
  const __m128i next = _mm_adds_epi16(current, step);
  const __m128i over = _mm_cmplt_epi16(q(_mm_subs_epi16(target, next), step), _mm_setzero_si128());
  return select(over, target, next);
}

// {sum of lanes 0-3, -, sum of lanes 4-7, -} as 32-bit lanes.
inline __m128i sumHalves(__m128i v) {
  const __m128i pairs = _mm_madd_epi16(v, _mm_set1_epi16(1));
  return _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
}

}  // namespace

void renderGroupSse2(STgRenderGroup& __restrict g, int32_t (*__restrict acc)[6], int frames) {
  const __m128i four = load4(g.fourStage);
  __m128i s1 = load4(g.s1), s2 = load4(g.s2), s3 = load4(g.s3), s4 = load4(g.s4);
  __m128i gcStep = load8(g.gainCoef.step), gcTarget = load8(g.gainCoef.target), gc = load8(g.gainCoef.current);
  __m128i rStep = load4(g.resonance.step), rTarget = load4(g.resonance.target), r = load4(g.resonance.current);
  __m128i aStep = load4(g.amplitude.step), aTarget = load4(g.amplitude.target), amp = load4(g.amplitude.current);
  __m128i pStep = load8(g.pan.step), pTarget = load8(g.pan.target), pan = load8(g.pan.current);
  const __m128i sendA = load8(g.sendA), sendB = load8(g.sendB);
  // A ramp at its target stays there, and zero sends add nothing: both are skipped.
  const auto differs = [](__m128i a, __m128i b) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, b)) != 0xFFFF; };
  const __m128i zero = _mm_setzero_si128();
  const bool gcMoving = differs(gc, gcTarget), panMoving = differs(pan, pTarget);
  const bool rMoving = differs(_mm_unpacklo_epi64(r, zero), _mm_unpacklo_epi64(rTarget, zero));
  const bool aMoving = differs(_mm_unpacklo_epi64(amp, zero), _mm_unpacklo_epi64(aTarget, zero));
  const bool sendsOn = differs(_mm_or_si128(sendA, sendB), zero);
  // Sample positions: the phase advance on four 32-bit lanes, the fetch lane by lane, the
  // rare pass of an end in the shared scalar code.
  const auto mask32 = [](const uint8_t* flags) {
    return _mm_sub_epi32(_mm_setzero_si128(), _mm_set_epi32(flags[3] != 0, flags[2] != 0, flags[1] != 0, flags[0] != 0));
  };
  const __m128i end = load32(g.end), incA = load32(g.incrementA), incB = load32(g.incrementB);
  const __m128i reverse = mask32(g.reverse), fractionMask = _mm_set1_epi32((1 << kTgFractionBits) - 1);
  __m128i looped = mask32(g.looped), held = mask32(g.held);
  __m128i position = load32(reinterpret_cast<const int32_t*>(g.position)), fraction = load32(g.fraction);
  for (int f = 0; f < frames; ++f) {
    alignas(16) int32_t pos[4], frac[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(pos), position);
    _mm_store_si128(reinterpret_cast<__m128i*>(frac), fraction);
    alignas(16) int16_t fetched[8];
    for (int l = 0; l < kTgLanes; ++l) {
      const int16_t* w = g.wave[l];
      const uint32_t p = static_cast<uint32_t>(pos[l]);
      const int32_t s0 = w[p], s1 = w[std::min(p + 1, g.last[l])];
      fetched[l] = static_cast<int16_t>(s0 + ((frac[l] * (s1 - s0)) >> kTgFractionBits));
    }
    const __m128i t = _mm_add_epi32(fraction, _mm_andnot_si128(held, select(looped, incB, incA)));
    const __m128i step = _mm_sub_epi32(_mm_xor_si128(_mm_srai_epi32(t, kTgFractionBits), reverse), reverse);
    const __m128i m = _mm_add_epi32(position, step);
    const __m128i beyond = _mm_sub_epi32(_mm_xor_si128(_mm_sub_epi32(m, end), reverse), reverse);
    const __m128i passed = _mm_andnot_si128(held, _mm_cmpgt_epi32(beyond, _mm_set1_epi32(-1)));
    position = select(held, position, m);
    fraction = select(held, fraction, _mm_and_si128(t, fractionMask));
    if (_mm_movemask_epi8(passed)) {
      alignas(16) int32_t lanePosition[4], laneFraction[4], laneOver[4], lanePassed[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanePosition), position);
      _mm_store_si128(reinterpret_cast<__m128i*>(laneFraction), fraction);
      _mm_store_si128(reinterpret_cast<__m128i*>(laneOver), beyond);
      _mm_store_si128(reinterpret_cast<__m128i*>(lanePassed), passed);
      for (int l = 0; l < kTgLanes; ++l) {
        if (!lanePassed[l]) continue;
        g.fraction[l] = laneFraction[l];
        lane::passEnd(g, l, laneOver[l]);
        lanePosition[l] = static_cast<int32_t>(g.position[l]);
        laneFraction[l] = g.fraction[l];
      }
      position = _mm_load_si128(reinterpret_cast<const __m128i*>(lanePosition));
      fraction = _mm_load_si128(reinterpret_cast<const __m128i*>(laneFraction));
      looped = mask32(g.looped), held = mask32(g.held);
    }
    __m128i x = load4(fetched);

    if (gcMoving) gc = rampStep(gc, gcStep, gcTarget);
    x = _mm_srai_epi16(q(x, gc), 1);
    const __m128i k = _mm_srli_si128(gc, 8);
    if (rMoving) r = rampStep(r, rStep, rTarget);
    const __m128i kU = select(four, k, r);

    const __m128i feedback = q(s4, r);
    __m128i w = select(four, _mm_subs_epi16(x, _mm_adds_epi16(feedback, feedback)), x);
    s1 = _mm_adds_epi16(w, q(_mm_subs_epi16(s1, w), k));
    w = _mm_adds_epi16(s1, s1);
    s2 = _mm_adds_epi16(w, q(_mm_subs_epi16(s2, w), k));
    w = _mm_adds_epi16(s2, s2);
    const __m128i bx = _mm_subs_epi16(w, s3);
    const __m128i by = _mm_subs_epi16(w, q(bx, kU));
    s3 = by;
    const __m128i p = select(four, by, bx);
    const __m128i z = _mm_subs_epi16(p, s4);
    const __m128i a = _mm_subs_epi16(p, q(z, kU));
    s4 = a;
    const __m128i out = select(four, a, z);

    if (aMoving) amp = rampStep(amp, aStep, aTarget);
    const __m128i y = q(out, amp);
    const __m128i yy = _mm_unpacklo_epi64(y, y);
    if (panMoving) pan = rampStep(pan, pStep, pTarget);
    const __m128i dry = sumHalves(q(yy, pan));
    int32_t* o = acc[f];
    if (sendsOn) {
      const __m128i a01 = sumHalves(q(yy, sendA));
      const __m128i b23 = sumHalves(q(yy, sendB));
      o[0] += _mm_cvtsi128_si32(a01);
      o[1] += _mm_cvtsi128_si32(_mm_srli_si128(a01, 8));
      o[2] += _mm_cvtsi128_si32(b23);
      o[3] += _mm_cvtsi128_si32(_mm_srli_si128(b23, 8));
    }
    o[4] += _mm_cvtsi128_si32(dry);
    o[5] += _mm_cvtsi128_si32(_mm_srli_si128(dry, 8));
  }
  store4(g.s1, s1), store4(g.s2, s2), store4(g.s3, s3), store4(g.s4, s4);
  store8(g.gainCoef.current, gc);
  store4(g.resonance.current, r);
  store4(g.amplitude.current, amp);
  store8(g.pan.current, pan);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(g.position), position);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(g.fraction), fraction);
}

}  // namespace tonegen
#endif
