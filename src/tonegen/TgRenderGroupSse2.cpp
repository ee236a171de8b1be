// The SSE2 form of the group renderer, for the x86 build machines: the NEON form's steps with
// SSE2's saturating 16-bit operations. Two groups share each 16-bit vector (lanes 0-3 the
// first, 4-7 the second), so the filter, the ramps and the gains cost one instruction for
// eight voices; one group alone runs with silent upper lanes that are neither read nor kept.
#include "tonegen/TgRenderGroup.h"

#if defined(__SSE2__) && !defined(__ARM_NEON)
#include <emmintrin.h>

#include <cstring>

#include "tonegen/TgRenderLane.h"

namespace tonegen {
namespace {

// VQDMULH, (2ab) >> 16 saturated, from the product halves: 2 × hi with the top bit of the low
// half shifted in. hi is at most 16384 (only for -32768 × -32768), and the saturating doubling
// of exactly that one case gives the 32767 that VQDMULH saturates to (its low half is 0).
inline __m128i q(__m128i a, __m128i b) {
  const __m128i hi = _mm_mulhi_epi16(a, b);
  return _mm_or_si128(_mm_adds_epi16(hi, hi), _mm_srli_epi16(_mm_mullo_epi16(a, b), 15));
}

inline __m128i select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i load4(const int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void store4(int16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i load32(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store32(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four 16-bit values of each group side by side; the second group's are zero when alone.
inline __m128i join(const int16_t* a, const int16_t* b) {
  return b ? _mm_unpacklo_epi64(load4(a), load4(b)) : load4(a);
}
inline void split(int16_t* a, int16_t* b, __m128i v) {
  store4(a, v);
  if (b) store4(b, _mm_unpackhi_epi64(v, v));
}

// A ramp step: move by the step, stop at the target. q(target - next, step) is below 0 exactly
// when the product is, which the high half alone tells.
inline __m128i rampStep(__m128i current, __m128i step, __m128i target) {
  const __m128i next = _mm_adds_epi16(current, step);
  const __m128i over = _mm_cmplt_epi16(_mm_mulhi_epi16(_mm_subs_epi16(target, next), step), _mm_setzero_si128());
  return select(over, target, next);
}

inline __m128i mask32(const uint8_t* flags) {
  return _mm_sub_epi32(_mm_setzero_si128(), _mm_set_epi32(flags[3] != 0, flags[2] != 0, flags[1] != 0, flags[0] != 0));
}

// The sample positions of one group on four 32-bit lanes.
struct SPlayback {
  STgRenderGroup* g;
  const int16_t* wave[4];
  __m128i position, fraction, last, end, reverse, held, increment;

  void load(STgRenderGroup& group) {
    g = &group;
    for (int l = 0; l < kTgLanes; ++l) wave[l] = group.wave[l];
    position = load32(group.position), fraction = load32(group.fraction), last = load32(group.last);
    end = load32(group.end), reverse = mask32(group.reverse);
    flagsChanged();
  }
  // A held lane does not move (its fraction is 0); the others use increment B once looped.
  void flagsChanged() {
    held = mask32(g->held);
    increment = _mm_andnot_si128(held, select(mask32(g->looped), load32(g->incrementB), load32(g->incrementA)));
  }
  void store() {
    store32(g->position, position);
    store32(g->fraction, fraction);
  }

  // The interpolated samples (as 32-bit lanes, within 16 bits) at the current position.
  __m128i fetch() const {
    const __m128i next = _mm_add_epi32(position, _mm_set1_epi32(1));
    const __m128i atLast = _mm_cmpgt_epi32(next, last);
    alignas(16) uint32_t p[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(p), position);
    // {s0, s1} of each lane in its 32-bit lane: one load of the word pair while every lane is
    // below its last word, else word by word with s1 at the last word.
    __m128i words;
    if (__builtin_expect(_mm_movemask_epi8(atLast) == 0, 1)) {
      const auto pair = [&](int l) {
        int32_t both;
        std::memcpy(&both, wave[l] + p[l], sizeof both);
        return _mm_cvtsi32_si128(both);
      };
      words = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair(0), pair(1)), _mm_unpacklo_epi32(pair(2), pair(3)));
    } else {
      alignas(16) uint32_t p1[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(p1), select(atLast, last, next));
      words = _mm_cvtsi32_si128(static_cast<uint16_t>(wave[0][p[0]]));
      words = _mm_insert_epi16(words, wave[0][p1[0]], 1);
      words = _mm_insert_epi16(words, wave[1][p[1]], 2);
      words = _mm_insert_epi16(words, wave[1][p1[1]], 3);
      words = _mm_insert_epi16(words, wave[2][p[2]], 4);
      words = _mm_insert_epi16(words, wave[2][p1[2]], 5);
      words = _mm_insert_epi16(words, wave[3][p[3]], 6);
      words = _mm_insert_epi16(words, wave[3][p1[3]], 7);
    }
    // The fraction (0-8191) as {-f, f}.
    const __m128i weights = _mm_or_si128(_mm_sub_epi16(_mm_setzero_si128(), fraction), _mm_slli_epi32(fraction, 16));
    const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);
    return _mm_add_epi32(s0, _mm_srai_epi32(_mm_madd_epi16(words, weights), kTgFractionBits));
  }

  // Phase advance; a lane that passes its end goes through the shared scalar code.
  void advance() {
    const __m128i t = _mm_add_epi32(fraction, increment);
    const __m128i step = _mm_sub_epi32(_mm_xor_si128(_mm_srai_epi32(t, kTgFractionBits), reverse), reverse);
    position = _mm_add_epi32(position, step);
    fraction = _mm_and_si128(t, _mm_set1_epi32((1 << kTgFractionBits) - 1));
    const __m128i beyond = _mm_sub_epi32(_mm_xor_si128(_mm_sub_epi32(position, end), reverse), reverse);
    const __m128i passed = _mm_andnot_si128(held, _mm_cmpgt_epi32(beyond, _mm_set1_epi32(-1)));
    if (__builtin_expect(_mm_movemask_epi8(passed) != 0, 0)) passEnds(beyond, passed);
  }
  void passEnds(__m128i beyond, __m128i passed) {
    alignas(16) int32_t over[4], lanePassed[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(over), beyond);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanePassed), passed);
    store();
    for (int l = 0; l < kTgLanes; ++l)
      if (lanePassed[l]) lane::passEnd(*g, l, over[l]);
    position = load32(g->position), fraction = load32(g->fraction);
    flagsChanged();
  }
};

// The four (or eight) sums of a pair of halves: {sum of a, sum of b} in the low 64 bits, as
// 32-bit lanes, with the upper 64 bits {partial a, partial b} to be folded by the caller.
inline __m128i pairSums(__m128i a, __m128i b) {
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i ma = _mm_madd_epi16(a, ones), mb = _mm_madd_epi16(b, ones);
  return _mm_add_epi32(_mm_unpacklo_epi32(ma, mb), _mm_unpackhi_epi32(ma, mb));
}

// Renders group a, and group b in the upper lanes for a pair.
template <bool kPair>
void render(STgRenderGroup& a, STgRenderGroup* b, int32_t (*acc)[6], int frames) {
  const __m128i four = join(a.fourStage, b ? b->fourStage : nullptr);
  __m128i s1 = join(a.s1, b ? b->s1 : nullptr), s2 = join(a.s2, b ? b->s2 : nullptr);
  __m128i s3 = join(a.s3, b ? b->s3 : nullptr), s4 = join(a.s4, b ? b->s4 : nullptr);
  // Eight-value fields split into their halves: first values of a and b, second values of a and b.
  const auto first = [&](const int16_t* pa, const int16_t* pb) { return join(pa, pb); };
  const auto second = [&](const int16_t* pa, const int16_t* pb) { return join(pa + 4, pb ? pb + 4 : nullptr); };
  const int16_t* null = nullptr;
  __m128i gainStep = first(a.gainCoef.step, b ? b->gainCoef.step : null);
  __m128i gainTarget = first(a.gainCoef.target, b ? b->gainCoef.target : null);
  __m128i gain = first(a.gainCoef.current, b ? b->gainCoef.current : null);
  __m128i kStep = second(a.gainCoef.step, b ? b->gainCoef.step : null);
  __m128i kTarget = second(a.gainCoef.target, b ? b->gainCoef.target : null);
  __m128i k = second(a.gainCoef.current, b ? b->gainCoef.current : null);
  __m128i rStep = join(a.resonance.step, b ? b->resonance.step : null);
  __m128i rTarget = join(a.resonance.target, b ? b->resonance.target : null);
  __m128i r = join(a.resonance.current, b ? b->resonance.current : null);
  __m128i aStep = join(a.amplitude.step, b ? b->amplitude.step : null);
  __m128i aTarget = join(a.amplitude.target, b ? b->amplitude.target : null);
  __m128i amp = join(a.amplitude.current, b ? b->amplitude.current : null);
  __m128i lStep = first(a.pan.step, b ? b->pan.step : null);
  __m128i lTarget = first(a.pan.target, b ? b->pan.target : null);
  __m128i left = first(a.pan.current, b ? b->pan.current : null);
  __m128i rgStep = second(a.pan.step, b ? b->pan.step : null);
  __m128i rgTarget = second(a.pan.target, b ? b->pan.target : null);
  __m128i right = second(a.pan.current, b ? b->pan.current : null);
  const __m128i reverbA = first(a.sendA, b ? b->sendA : null), chorusA = second(a.sendA, b ? b->sendA : null);
  const __m128i reverbB = first(a.sendB, b ? b->sendB : null), chorusB = second(a.sendB, b ? b->sendB : null);

  // A ramp at its target stays there, and zero sends add nothing: both are skipped.
  const auto differs = [](__m128i x, __m128i y) { return _mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) != 0xFFFF; };
  const __m128i zero = _mm_setzero_si128();
  const bool gainMoving = differs(gain, gainTarget), kMoving = differs(k, kTarget);
  const bool rMoving = differs(r, rTarget), aMoving = differs(amp, aTarget);
  const bool panMoving = differs(left, lTarget) || differs(right, rgTarget);
  const bool sendsOn = differs(_mm_or_si128(_mm_or_si128(reverbA, chorusA), _mm_or_si128(reverbB, chorusB)), zero);

  SPlayback pa, pb;
  pa.load(a);
  if (kPair) pb.load(*b);
  __m128i kU = select(four, k, r);
  for (int f = 0; f < frames; ++f) {
    __m128i x = _mm_packs_epi32(pa.fetch(), kPair ? pb.fetch() : zero);
    pa.advance();
    if (kPair) pb.advance();

    if (gainMoving) gain = rampStep(gain, gainStep, gainTarget);
    x = _mm_srai_epi16(q(x, gain), 1);
    if (kMoving) k = rampStep(k, kStep, kTarget);
    if (rMoving) r = rampStep(r, rStep, rTarget);
    if (kMoving || rMoving) kU = select(four, k, r);

    const __m128i feedback = q(s4, r);
    __m128i w = _mm_subs_epi16(x, _mm_and_si128(four, _mm_adds_epi16(feedback, feedback)));
    s1 = _mm_adds_epi16(w, q(_mm_subs_epi16(s1, w), k));
    w = _mm_adds_epi16(s1, s1);
    s2 = _mm_adds_epi16(w, q(_mm_subs_epi16(s2, w), k));
    w = _mm_adds_epi16(s2, s2);
    const __m128i bx = _mm_subs_epi16(w, s3);
    const __m128i by = _mm_subs_epi16(w, q(bx, kU));
    s3 = by;
    const __m128i p = select(four, by, bx);
    const __m128i z = _mm_subs_epi16(p, s4);
    const __m128i an = _mm_subs_epi16(p, q(z, kU));
    s4 = an;
    const __m128i out = select(four, an, z);

    if (aMoving) amp = rampStep(amp, aStep, aTarget);
    const __m128i y = q(out, amp);
    if (panMoving) {
      left = rampStep(left, lStep, lTarget);
      right = rampStep(right, rgStep, rgTarget);
    }
    int32_t* o = acc[f];
    const __m128i dry = pairSums(q(y, left), q(y, right));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 4),
                     _mm_add_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(o + 4)),
                                   _mm_add_epi32(dry, _mm_srli_si128(dry, 8))));
    if (sendsOn) {
      const __m128i sa = pairSums(q(y, reverbA), q(y, chorusA));
      const __m128i sb = pairSums(q(y, reverbB), q(y, chorusB));
      const __m128i sends = _mm_add_epi32(_mm_unpacklo_epi64(sa, sb), _mm_unpackhi_epi64(sa, sb));
      store32(o, _mm_add_epi32(load32(o), sends));
    }
  }
  pa.store();
  if (kPair) pb.store();
  int16_t* const nb = nullptr;
  split(a.s1, b ? b->s1 : nb, s1), split(a.s2, b ? b->s2 : nb, s2);
  split(a.s3, b ? b->s3 : nb, s3), split(a.s4, b ? b->s4 : nb, s4);
  split(a.gainCoef.current, b ? b->gainCoef.current : nb, gain);
  split(a.gainCoef.current + 4, b ? b->gainCoef.current + 4 : nb, k);
  split(a.resonance.current, b ? b->resonance.current : nb, r);
  split(a.amplitude.current, b ? b->amplitude.current : nb, amp);
  split(a.pan.current, b ? b->pan.current : nb, left);
  split(a.pan.current + 4, b ? b->pan.current + 4 : nb, right);
}

}  // namespace

void renderGroupSse2(STgRenderGroup& g, int32_t (*acc)[6], int frames) { render<false>(g, nullptr, acc, frames); }

void renderGroupPairSse2(STgRenderGroup& a, STgRenderGroup& b, int32_t (*acc)[6], int frames) {
  render<true>(a, &b, acc, frames);
}

}  // namespace tonegen
#endif
