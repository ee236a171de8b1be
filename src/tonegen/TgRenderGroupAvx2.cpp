// The AVX2 form of the group renderer, for x86 build machines whose processor has it (chosen
// at run time; the SSE2 form stays the fallback): the SSE2 form's steps on 256-bit vectors,
// four groups at once. The phase advance and the interpolation run on two groups per vector
// of 32-bit lanes; their packing puts the 16-bit lanes in the order {a, c | b, d}, and every
// 16-bit field is joined in that order, so the filter, the ramps and the gains cost one
// instruction for sixteen voices. The sums are exact integers, so their order does not matter.
#include "tonegen/TgRenderGroup.h"

#if defined(TG_HAVE_AVX2_FORM)
#include <immintrin.h>

#include <cstring>

#include "tonegen/TgRenderLane.h"

namespace tonegen {
namespace {

// Only these functions use AVX2: nothing shared with the other forms is compiled for it.
#define TG_AVX2 __attribute__((target("avx2")))
#define TG_INLINE inline __attribute__((always_inline))

// VQDMULH from the product halves (see the SSE2 form).
TG_AVX2 inline __m256i q(__m256i a, __m256i b) {
  const __m256i hi = _mm256_mulhi_epi16(a, b);
  return _mm256_or_si256(_mm256_adds_epi16(hi, hi), _mm256_srli_epi16(_mm256_mullo_epi16(a, b), 15));
}

// mask lanes are all ones or all zeros.
TG_AVX2 inline __m256i select(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }

TG_AVX2 inline __m128i load32(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
TG_AVX2 inline void store32(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
TG_AVX2 inline __m256i join32(const void* a, const void* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load32(a)), load32(b), 1);
}

// Four 16-bit values of each of four groups, in the order {a, c, b, d}: the same field of
// each, named by where it is in the first group.
struct SQuad {
  STgRenderGroup* g[4];
  static constexpr int kOrder[4] = {0, 2, 1, 3};

  TG_AVX2 char* at(int i, const int16_t* fieldOfFirst) const {
    return reinterpret_cast<char*>(g[kOrder[i]]) + (reinterpret_cast<const char*>(fieldOfFirst) - reinterpret_cast<const char*>(g[0]));
  }
  TG_AVX2 __m256i join(const int16_t* fieldOfFirst) const {
    int64_t v[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&v[i], at(i, fieldOfFirst), sizeof v[i]);
    return _mm256_setr_epi64x(v[0], v[1], v[2], v[3]);
  }
  TG_AVX2 void split(int16_t* fieldOfFirst, __m256i x) const {
    alignas(32) int64_t v[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(v), x);
    for (int i = 0; i < 4; ++i) std::memcpy(at(i, fieldOfFirst), &v[i], sizeof v[i]);
  }
};

TG_AVX2 inline __m256i mask32(const uint8_t* a, const uint8_t* b) {
  const __m256i flags = _mm256_setr_epi32(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
  return _mm256_cmpgt_epi32(flags, _mm256_setzero_si256());
}

// Eight 32-bit values from pair(0) to pair(7), built in registers (not stored and loaded
// again as a vector, which stalls on the store forwarding).
template <typename F>
TG_AVX2 inline __m256i eightWords(const F& pair) {
  const auto half = [&](int l) TG_AVX2 {
    __m128i v = _mm_cvtsi32_si128(pair(l));
    v = _mm_insert_epi32(v, pair(l + 1), 1);
    v = _mm_insert_epi32(v, pair(l + 2), 2);
    return _mm_insert_epi32(v, pair(l + 3), 3);
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(half(0)), half(4), 1);
}

// The sample positions of two groups on eight 32-bit lanes (lanes 0-3 the first).
struct SPlayback {
  STgRenderGroup* g[2];
  const int16_t* wave[8];
  bool oneWave;
  __m256i position, fraction, last, end, reverse, held, increment;

  TG_AVX2 void load(STgRenderGroup& a, STgRenderGroup& b) {
    g[0] = &a, g[1] = &b;
    for (int l = 0; l < kTgLanes; ++l) wave[l] = a.wave[l], wave[l + 4] = b.wave[l];
    oneWave = true;
    for (int l = 1; l < 8; ++l) oneWave = oneWave && wave[l] == wave[0];
    position = join32(a.position, b.position), fraction = join32(a.fraction, b.fraction);
    last = join32(a.last, b.last), end = join32(a.end, b.end);
    reverse = mask32(a.reverse, b.reverse);
    flagsChanged();
  }
  // A held lane does not move (its fraction is 0); the others use increment B once looped.
  TG_AVX2 void flagsChanged() {
    held = mask32(g[0]->held, g[1]->held);
    const __m256i b = join32(g[0]->incrementB, g[1]->incrementB), a = join32(g[0]->incrementA, g[1]->incrementA);
    increment = _mm256_andnot_si256(held, _mm256_blendv_epi8(a, b, mask32(g[0]->looped, g[1]->looped)));
  }
  TG_AVX2 void store() {
    store32(g[0]->position, _mm256_castsi256_si128(position));
    store32(g[1]->position, _mm256_extracti128_si256(position, 1));
    store32(g[0]->fraction, _mm256_castsi256_si128(fraction));
    store32(g[1]->fraction, _mm256_extracti128_si256(fraction, 1));
  }

  // The interpolated samples (as 32-bit lanes, within 16 bits) at the current position.
  // {s0, s1} of each lane in its 32-bit lane: one load of the word pair while every lane is
  // below its last word, else word by word with s1 at the last word (out of line: rare).
  TG_AVX2 TG_INLINE __m256i fetch() const {
    const __m256i next = _mm256_add_epi32(position, _mm256_set1_epi32(1));
    const __m256i atLast = _mm256_cmpgt_epi32(next, last);
    const __m256i words = __builtin_expect(_mm256_movemask_epi8(atLast) == 0, 1) ? wordPairs() : wordsNearLast(select(atLast, last, next));
    // The fraction (0-8191) as {-f, f}.
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi16(_mm256_setzero_si256(), fraction), _mm256_slli_epi32(fraction, 16));
    const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);
    return _mm256_add_epi32(s0, _mm256_srai_epi32(_mm256_madd_epi16(words, weights), kTgFractionBits));
  }
  // Usually every lane plays from the same wave memory, whose base then stays in a register.
  TG_AVX2 TG_INLINE __m256i wordPairs() const {
    alignas(32) uint32_t p[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), position);
    if (oneWave) {
      const int16_t* const w = wave[0];
      return eightWords([&](int l) TG_AVX2 {
        int32_t both;
        std::memcpy(&both, w + p[l], sizeof both);
        return both;
      });
    }
    return eightWords([&](int l) TG_AVX2 {
      int32_t both;
      std::memcpy(&both, wave[l] + p[l], sizeof both);
      return both;
    });
  }
  TG_AVX2 __attribute__((noinline)) __m256i wordsNearLast(__m256i second) const {
    alignas(32) uint32_t p[8], p1[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), position);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p1), second);
    return eightWords([&](int l) TG_AVX2 {
      return static_cast<int32_t>(static_cast<uint16_t>(wave[l][p[l]]) | uint32_t{static_cast<uint16_t>(wave[l][p1[l]])} << 16);
    });
  }

  // Phase advance; a lane that passes its end goes through the shared scalar code.
  TG_AVX2 void advance() {
    const __m256i t = _mm256_add_epi32(fraction, increment);
    const __m256i step = _mm256_sub_epi32(_mm256_xor_si256(_mm256_srai_epi32(t, kTgFractionBits), reverse), reverse);
    position = _mm256_add_epi32(position, step);
    fraction = _mm256_and_si256(t, _mm256_set1_epi32((1 << kTgFractionBits) - 1));
    const __m256i beyond = _mm256_sub_epi32(_mm256_xor_si256(_mm256_sub_epi32(position, end), reverse), reverse);
    const __m256i passed = _mm256_andnot_si256(held, _mm256_cmpgt_epi32(beyond, _mm256_set1_epi32(-1)));
    if (__builtin_expect(_mm256_movemask_epi8(passed) != 0, 0)) passEnds(beyond, passed);
  }
  TG_AVX2 void passEnds(__m256i beyond, __m256i passed) {
    alignas(32) int32_t over[8], lanePassed[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(over), beyond);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanePassed), passed);
    store();
    for (int l = 0; l < 8; ++l)
      if (lanePassed[l]) lane::passEnd(*g[l / 4], l % 4, over[l]);
    position = join32(g[0]->position, g[1]->position), fraction = join32(g[0]->fraction, g[1]->fraction);
    flagsChanged();
  }
};

TG_AVX2 inline bool differs(__m256i x, __m256i y) { return _mm256_movemask_epi8(_mm256_cmpeq_epi16(x, y)) != -1; }

// A ramp step: move by the step, stop at the target (see the SSE2 form).
TG_AVX2 inline __m256i rampStep(__m256i current, __m256i step, __m256i target) {
  const __m256i next = _mm256_adds_epi16(current, step);
  const __m256i over = _mm256_cmpgt_epi16(_mm256_setzero_si256(), _mm256_mulhi_epi16(_mm256_subs_epi16(target, next), step));
  return select(over, target, next);
}

// {sum of x, sum of y} over the sixteen lanes of each, as the two low 32-bit lanes of a
// vector whose upper half the caller folds in: the 128-bit halves are added first.
TG_AVX2 inline __m128i pairSums(__m256i x, __m256i y) {
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i mx = _mm256_madd_epi16(x, ones), my = _mm256_madd_epi16(y, ones);
  const __m256i both = _mm256_add_epi32(_mm256_unpacklo_epi32(mx, my), _mm256_unpackhi_epi32(mx, my));
  return _mm_add_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
}

}  // namespace

bool avx2FormAvailable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool kTgAvx2Form = avx2FormAvailable();

TG_AVX2 void renderGroupQuadAvx2(STgRenderGroup& a, STgRenderGroup& b, STgRenderGroup& c, STgRenderGroup& d,
                         int32_t (*acc)[6], int frames) {
  const SQuad quad{{&a, &b, &c, &d}};
  const __m256i four = quad.join(a.fourStage);
  __m256i s1 = quad.join(a.s1), s2 = quad.join(a.s2), s3 = quad.join(a.s3), s4 = quad.join(a.s4);
  const __m256i gainStep = quad.join(a.gainCoef.step), gainTarget = quad.join(a.gainCoef.target);
  __m256i gain = quad.join(a.gainCoef.current);
  const __m256i kStep = quad.join(a.gainCoef.step + 4), kTarget = quad.join(a.gainCoef.target + 4);
  __m256i k = quad.join(a.gainCoef.current + 4);
  const __m256i rStep = quad.join(a.resonance.step), rTarget = quad.join(a.resonance.target);
  __m256i r = quad.join(a.resonance.current);
  const __m256i aStep = quad.join(a.amplitude.step), aTarget = quad.join(a.amplitude.target);
  __m256i amp = quad.join(a.amplitude.current);
  const __m256i lStep = quad.join(a.pan.step), lTarget = quad.join(a.pan.target);
  __m256i left = quad.join(a.pan.current);
  const __m256i rgStep = quad.join(a.pan.step + 4), rgTarget = quad.join(a.pan.target + 4);
  __m256i right = quad.join(a.pan.current + 4);
  const __m256i reverbA = quad.join(a.sendA), chorusA = quad.join(a.sendA + 4);
  const __m256i reverbB = quad.join(a.sendB), chorusB = quad.join(a.sendB + 4);

  // A ramp at its target stays there, and zero sends add nothing: both are skipped.
  const __m256i zero = _mm256_setzero_si256();
  const bool gainMoving = differs(gain, gainTarget), kMoving = differs(k, kTarget);
  const bool rMoving = differs(r, rTarget), aMoving = differs(amp, aTarget);
  const bool panMoving = differs(left, lTarget) || differs(right, rgTarget);
  const bool sendsOn = differs(_mm256_or_si256(_mm256_or_si256(reverbA, chorusA), _mm256_or_si256(reverbB, chorusB)), zero);

  SPlayback ab, cd;
  ab.load(a, b);
  cd.load(c, d);
  __m256i kU = select(four, k, r);
  for (int f = 0; f < frames; ++f) {
    __m256i x = _mm256_packs_epi32(ab.fetch(), cd.fetch());  // {a, c | b, d}
    ab.advance();
    cd.advance();

    if (gainMoving) gain = rampStep(gain, gainStep, gainTarget);
    x = _mm256_srai_epi16(q(x, gain), 1);
    if (kMoving) k = rampStep(k, kStep, kTarget);
    if (rMoving) r = rampStep(r, rStep, rTarget);
    if (kMoving || rMoving) kU = select(four, k, r);

    const __m256i feedback = q(s4, r);
    __m256i w = _mm256_subs_epi16(x, _mm256_and_si256(four, _mm256_adds_epi16(feedback, feedback)));
    s1 = _mm256_adds_epi16(w, q(_mm256_subs_epi16(s1, w), k));
    w = _mm256_adds_epi16(s1, s1);
    s2 = _mm256_adds_epi16(w, q(_mm256_subs_epi16(s2, w), k));
    w = _mm256_adds_epi16(s2, s2);
    const __m256i bx = _mm256_subs_epi16(w, s3);
    const __m256i by = _mm256_subs_epi16(w, q(bx, kU));
    s3 = by;
    const __m256i p = select(four, by, bx);
    const __m256i z = _mm256_subs_epi16(p, s4);
    const __m256i an = _mm256_subs_epi16(p, q(z, kU));
    s4 = an;
    const __m256i out = select(four, an, z);

    if (aMoving) amp = rampStep(amp, aStep, aTarget);
    const __m256i y = q(out, amp);
    if (panMoving) {
      left = rampStep(left, lStep, lTarget);
      right = rampStep(right, rgStep, rgTarget);
    }
    int32_t* o = acc[f];
    const __m128i dry = pairSums(q(y, left), q(y, right));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 4),
                     _mm_add_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(o + 4)), _mm_add_epi32(dry, _mm_srli_si128(dry, 8))));
    if (sendsOn) {
      const __m128i sa = pairSums(q(y, reverbA), q(y, chorusA));
      const __m128i sb = pairSums(q(y, reverbB), q(y, chorusB));
      const __m128i sends = _mm_add_epi32(_mm_unpacklo_epi64(sa, sb), _mm_unpackhi_epi64(sa, sb));
      store32(o, _mm_add_epi32(load32(o), sends));
    }
  }
  ab.store();
  cd.store();
  quad.split(a.s1, s1), quad.split(a.s2, s2), quad.split(a.s3, s3), quad.split(a.s4, s4);
  quad.split(a.gainCoef.current, gain), quad.split(a.gainCoef.current + 4, k);
  quad.split(a.resonance.current, r), quad.split(a.amplitude.current, amp);
  quad.split(a.pan.current, left), quad.split(a.pan.current + 4, right);
}

}  // namespace tonegen
#endif
