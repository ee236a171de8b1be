// The NEON form of the group renderer (the board), in two passes over the span. The playback
// pass, per group on four 32-bit lanes, fetches and interpolates each frame's samples and
// advances the positions; while no lane can reach its end or its last word within the span it
// runs without those checks. The voice pass then takes two groups at once on eight 16-bit
// lanes: ramps, filter, amplitude, pan and sends, and the six sums of each frame.
#include "tonegen/TgRenderGroup.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include <cstring>

#include "tonegen/TgRenderLane.h"

namespace tonegen {
namespace {

static_assert(sizeof(const int16_t*) == sizeof(uint32_t), "the playback pass keeps the wave bases on 32-bit lanes");

constexpr int kMaxFrames = 64;

inline bool any32(uint32x4_t m) {
  const uint32x2_t folded = vorr_u32(vget_low_u32(m), vget_high_u32(m));
  return (vget_lane_u32(folded, 0) | vget_lane_u32(folded, 1)) != 0;
}

// Four byte flags as 32-bit lane masks.
inline uint32x4_t mask32(const uint8_t* flags) {
  uint32_t bytes;
  std::memcpy(&bytes, flags, sizeof bytes);
  const uint16x4_t wide = vget_low_u16(vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(bytes))));
  return vtstq_u32(vmovl_u16(wide), vdupq_n_u32(0xFF));
}

// The word pairs {w[p], w[p + 1]} at four byte addresses, loaded lane by lane into `into`
// (any vector: every lane is replaced). The pairs need not be aligned.
inline const uint32_t* wordPair(uint32_t address) {
  return reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(address));
}
inline uint32x4_t gatherPairs(uint32x4_t address, uint32x4_t into) {
  const uint32x2_t low = vget_low_u32(address), high = vget_high_u32(address);
  into = vld1q_lane_u32(wordPair(vget_lane_u32(low, 0)), into, 0);
  into = vld1q_lane_u32(wordPair(vget_lane_u32(low, 1)), into, 1);
  into = vld1q_lane_u32(wordPair(vget_lane_u32(high, 0)), into, 2);
  return vld1q_lane_u32(wordPair(vget_lane_u32(high, 1)), into, 3);
}

// s0 + ((fraction * (s1 - s0)) >> 13), taken as 16 bits.
inline int16x4_t interpolate(uint32x4_t pairs, int32x4_t fraction) {
  const int16x4_t s0 = vreinterpret_s16_u16(vmovn_u32(pairs));
  const int16x4_t s1 = vreinterpret_s16_u16(vshrn_n_u32(pairs, 16));
  const int32x4_t slope = vmulq_s32(fraction, vsubl_s16(s1, s0));
  return vadd_s16(s0, vshrn_n_s32(slope, kTgFractionBits));
}

// Whether every lane of the group plays the next `frames` frames without passing its end and
// without reading above its last word: then the playback pass needs no checks.
bool playsFreely(const STgRenderGroup& g, int frames) {
  // In 32 bits: no increment of 2^23 (1024 words a frame) or more, no position or last word
  // of 2^30 or more, at most 64 frames; four lanes at once.
  if (frames > kMaxFrames) return false;
  const int32x4_t inc = vbslq_s32(mask32(g.looped), vld1q_s32(g.incrementB), vld1q_s32(g.incrementA));
  const int32x4_t p = vld1q_s32(reinterpret_cast<const int32_t*>(g.position));
  const int32x4_t last = vld1q_s32(reinterpret_cast<const int32_t*>(g.last));
  const int32x4_t end = vld1q_s32(g.end);
  const uint32x4_t reverse = mask32(g.reverse);
  const uint32x4_t wide = vorrq_u32(vcgeq_u32(vreinterpretq_u32_s32(inc), vdupq_n_u32(1u << 23)),
                                    vorrq_u32(vcgeq_u32(vreinterpretq_u32_s32(p), vdupq_n_u32(1u << 30)),
                                              vcgeq_u32(vreinterpretq_u32_s32(last), vdupq_n_u32(1u << 30))));
  const int32x4_t travel = vshrq_n_s32(vmlaq_n_s32(vld1q_s32(g.fraction), inc, frames), kTgFractionBits);
  const int32x4_t ahead = vaddq_s32(p, travel), back = vsubq_s32(p, travel);
  // Forward: p + travel < end and p + travel + 1 <= last; reverse: p - travel > end and
  // p + 1 <= last.
  const uint32x4_t forwardBad = vorrq_u32(vcgeq_s32(ahead, end), vcgeq_s32(ahead, last));
  const uint32x4_t reverseBad = vorrq_u32(vcleq_s32(back, end), vcgeq_s32(p, last));
  const uint32x4_t bad = vorrq_u32(vorrq_u32(mask32(g.held), wide), vbslq_u32(reverse, reverseBad, forwardBad));
  return !any32(bad);
}

template <bool kReverse>
void playLanes(STgRenderGroup& g, int16_t (*x)[8], int half, int frames) {
  uint32x4_t position = vld1q_u32(g.position);
  int32x4_t fraction = vld1q_s32(g.fraction);
  const uint32x4_t base = vld1q_u32(reinterpret_cast<const uint32_t*>(g.wave));
  const int32x4_t rev = vreinterpretq_s32_u32(mask32(g.reverse));
  const int32x4_t fractionMask = vdupq_n_s32((1 << kTgFractionBits) - 1);
  // The step of t's whole words, down for reverse lanes; and how far past its end a lane is.
  const auto stepOf = [&](int32x4_t t) {
    const int32x4_t whole = vshrq_n_s32(t, kTgFractionBits);
    return kReverse ? vsubq_s32(veorq_s32(whole, rev), rev) : whole;
  };
  if (playsFreely(g, frames)) {
    // The byte address of each lane's word moves by twice its step; the position follows
    // from it at the end.
    const int32x4_t increment = vbslq_s32(mask32(g.looped), vld1q_s32(g.incrementB), vld1q_s32(g.incrementA));
    const uint32x4_t first = vaddq_u32(base, vshlq_n_u32(position, 1));
    int32x4_t address = vreinterpretq_s32_u32(first);
    uint32x4_t pairs = first;
    for (int f = 0; f < frames; ++f) {
      pairs = gatherPairs(vreinterpretq_u32_s32(address), pairs);
      vst1_s16(x[f] + half, interpolate(pairs, fraction));
      const int32x4_t t = vaddq_s32(fraction, increment);
      address = vaddq_s32(address, vshlq_n_s32(stepOf(t), 1));
      fraction = vandq_s32(t, fractionMask);
    }
    const int32x4_t moved = vsubq_s32(address, vreinterpretq_s32_u32(first));
    vst1q_u32(g.position, vaddq_u32(position, vreinterpretq_u32_s32(vshrq_n_s32(moved, 1))));
    vst1q_s32(g.fraction, fraction);
    return;
  }
  // With the checks: the shared lane code where a lane passes its end or reads its last word
  // (one test a frame for both: the next frame's fetch is tested after this frame's advance).
  const uint32x4_t last = vld1q_u32(g.last);
  const int32x4_t end = vld1q_s32(g.end);
  uint32x4_t held = mask32(g.held);
  int32x4_t increment = vbicq_s32(vbslq_s32(mask32(g.looped), vld1q_s32(g.incrementB), vld1q_s32(g.incrementA)),
                                  vreinterpretq_s32_u32(held));
  bool atLast = any32(vcgeq_u32(position, last));
  for (int f = 0; f < frames; ++f) {
    if (__builtin_expect(atLast, 0)) {  // s1 is the last word for some lane
      vst1q_u32(g.position, position);
      vst1q_s32(g.fraction, fraction);
      for (int l = 0; l < kTgLanes; ++l) {
        const uint32_t p = g.position[l];
        const int32_t s0 = g.wave[l][p], s1 = g.wave[l][std::min(p + 1, g.last[l])];
        x[f][half + l] = static_cast<int16_t>(s0 + ((g.fraction[l] * (s1 - s0)) >> kTgFractionBits));
      }
    } else {
      vst1_s16(x[f] + half, interpolate(gatherPairs(vaddq_u32(base, vshlq_n_u32(position, 1)), position), fraction));
    }
    const int32x4_t t = vaddq_s32(fraction, increment);
    position = vreinterpretq_u32_s32(vaddq_s32(vreinterpretq_s32_u32(position), stepOf(t)));
    fraction = vandq_s32(t, fractionMask);
    const int32x4_t over = vsubq_s32(vreinterpretq_s32_u32(position), end);
    const int32x4_t beyond = kReverse ? vsubq_s32(veorq_s32(over, rev), rev) : over;
    const uint32x4_t passed = vbicq_u32(vcgeq_s32(beyond, vdupq_n_s32(0)), held);
    const uint32x4_t nextAtLast = vcgeq_u32(position, last);
    atLast = false;
    if (__builtin_expect(any32(vorrq_u32(passed, nextAtLast)), 0)) {
      if (any32(passed)) {
        int32_t beyondLane[4];
        uint32_t lanePassed[4];
        vst1q_s32(beyondLane, beyond);
        vst1q_u32(lanePassed, passed);
        vst1q_u32(g.position, position);
        vst1q_s32(g.fraction, fraction);
        for (int l = 0; l < kTgLanes; ++l)
          if (lanePassed[l]) lane::passEnd(g, l, beyondLane[l]);
        position = vld1q_u32(g.position), fraction = vld1q_s32(g.fraction);
        held = mask32(g.held);
        increment = vbicq_s32(vbslq_s32(mask32(g.looped), vld1q_s32(g.incrementB), vld1q_s32(g.incrementA)),
                              vreinterpretq_s32_u32(held));
      }
      atLast = any32(vcgeq_u32(position, last));
    }
  }
  vst1q_u32(g.position, position);
  vst1q_s32(g.fraction, fraction);
}

// The playback pass of one group: the interpolated sample of each frame into x[f][half..half + 3].
void playGroup(STgRenderGroup& g, int16_t (*x)[8], int half, int frames) {
  uint32_t reverseLanes;
  std::memcpy(&reverseLanes, g.reverse, sizeof reverseLanes);
  if (reverseLanes != 0)
    playLanes<true>(g, x, half, frames);
  else
    playLanes<false>(g, x, half, frames);
}

// The ramps of a pair (gain, coefficient, resonance, amplitude, left and right pan), eight
// lanes each, worked out for the span before the voice pass: a ramp whose lanes all stand
// still keeps one value (its stride is 0). With the step's sign fixed, the rule "new :=
// target once q(target - new, step) < 0" is a limit: below the target for a rising lane,
// above it for a falling one, none for a still one.
enum ERamp { kGain, kCoef, kResonance, kAmplitude, kPanLeft, kPanRight, kRamps };

struct SRamps {
  alignas(16) int16_t moving[kRamps][kMaxFrames][8];
  alignas(16) int16_t still[kRamps][8];
  const int16_t* first[kRamps];
  int stride[kRamps];  // 8 or 0
  int16x8_t current[kRamps];

  void prepare(int i, int16x8_t c, int16x8_t step, int16x8_t target, int frames) {
    const int16x8_t zero = vdupq_n_s16(0);
    const uint16x8_t stillLanes = vceqq_s16(step, zero);
    const uint16x4_t folded = vand_u16(vget_low_u16(stillLanes), vget_high_u16(stillLanes));
    if (vget_lane_u64(vreinterpret_u64_u16(folded), 0) == ~uint64_t{0}) {
      vst1q_s16(still[i], c);
      first[i] = still[i], stride[i] = 0, current[i] = c;
      return;
    }
    const int16x8_t low = vbslq_s16(vcltq_s16(step, zero), target, vdupq_n_s16(INT16_MIN));
    const int16x8_t high = vbslq_s16(vcgtq_s16(step, zero), target, vdupq_n_s16(INT16_MAX));
#pragma GCC unroll 4
    for (int f = 0; f < frames; ++f) {
      c = vminq_s16(vmaxq_s16(vqaddq_s16(c, step), low), high);
      vst1q_s16(moving[i][f], c);
    }
    first[i] = moving[i][0], stride[i] = 8, current[i] = c;
  }
};

// Four values of group a in lanes 0-3 and four of group b in lanes 4-7.
inline int16x8_t pair(const int16_t* a, const int16_t* b) { return vcombine_s16(vld1_s16(a), vld1_s16(b)); }
inline void unpair(int16x8_t v, int16_t* a, int16_t* b) { vst1_s16(a, vget_low_s16(v)), vst1_s16(b, vget_high_s16(v)); }

void prepareRamps(SRamps& r, const STgRenderGroup& a, const STgRenderGroup& b, int frames) {
  const auto eight = [&](int i, const STgRamp8& x, const STgRamp8& y, int half) {
    r.prepare(i, pair(x.current + half, y.current + half), pair(x.step + half, y.step + half),
              pair(x.target + half, y.target + half), frames);
  };
  const auto four = [&](int i, const STgRamp4& x, const STgRamp4& y) {
    r.prepare(i, pair(x.current, y.current), pair(x.step, y.step), pair(x.target, y.target), frames);
  };
  eight(kGain, a.gainCoef, b.gainCoef, 0), eight(kCoef, a.gainCoef, b.gainCoef, 4);
  four(kResonance, a.resonance, b.resonance), four(kAmplitude, a.amplitude, b.amplitude);
  eight(kPanLeft, a.pan, b.pan, 0), eight(kPanRight, a.pan, b.pan, 4);
}

void storeRamps(const SRamps& r, STgRenderGroup& a, STgRenderGroup& b) {
  unpair(r.current[kGain], a.gainCoef.current, b.gainCoef.current);
  unpair(r.current[kCoef], a.gainCoef.current + 4, b.gainCoef.current + 4);
  unpair(r.current[kResonance], a.resonance.current, b.resonance.current);
  unpair(r.current[kAmplitude], a.amplitude.current, b.amplitude.current);
  unpair(r.current[kPanLeft], a.pan.current, b.pan.current);
  unpair(r.current[kPanRight], a.pan.current + 4, b.pan.current + 4);
}

// {sum of the eight lanes of u, sum of the eight lanes of v}.
inline int32x2_t sums(int16x8_t u, int16x8_t v) {
  const int32x4_t pu = vpaddlq_s16(u), pv = vpaddlq_s16(v);
  return vpadd_s32(vpadd_s32(vget_low_s32(pu), vget_high_s32(pu)), vpadd_s32(vget_low_s32(pv), vget_high_s32(pv)));
}

// The voice pass of groups a and b (lanes 0-3 and 4-7) over their samples x and ramps r.
// The filter forms of a pair's lanes: mixed, or all one form (no selection per frame).
enum EForms { kMixedForms, kAllFourStage, kAllSecondForm };

template <bool kSends, EForms kForms>
void voicePair(STgRenderGroup& a, STgRenderGroup& b, const int16_t (*x)[8], const SRamps& r, int32_t (*acc)[6],
               int frames) {
  const uint16x8_t four = vreinterpretq_u16_s16(pair(a.fourStage, b.fourStage));
  // v where a lane has the four-stage form, u where it has the second.
  const auto form = [four](int16x8_t v, int16x8_t u) {
    return kForms == kAllFourStage ? v : kForms == kAllSecondForm ? u : vbslq_s16(four, v, u);
  };
  int16x8_t s1 = pair(a.s1, b.s1), s2 = pair(a.s2, b.s2), s3 = pair(a.s3, b.s3), s4 = pair(a.s4, b.s4);
  const int16x8_t reverbA = pair(a.sendA, b.sendA), chorusA = pair(a.sendA + 4, b.sendA + 4);
  const int16x8_t reverbB = pair(a.sendB, b.sendB), chorusB = pair(a.sendB + 4, b.sendB + 4);
  const int16_t *gain = r.first[kGain], *coef = r.first[kCoef], *res = r.first[kResonance];
  const int16_t *amp = r.first[kAmplitude], *panL = r.first[kPanLeft], *panR = r.first[kPanRight];
  const int gainStride = r.stride[kGain], coefStride = r.stride[kCoef], resStride = r.stride[kResonance];
  const int ampStride = r.stride[kAmplitude], panLStride = r.stride[kPanLeft], panRStride = r.stride[kPanRight];
  for (int f = 0; f < frames; ++f) {
    const int16x8_t k = vld1q_s16(coef), rr = vld1q_s16(res);
    const int16x8_t in = vshrq_n_s16(vqdmulhq_s16(vld1q_s16(x[f]), vld1q_s16(gain)), 1);
    const int16x8_t kU = form(k, rr);
    int16x8_t w = in;
    if (kForms != kAllSecondForm) {
      const int16x8_t feedback = vqdmulhq_s16(s4, rr);
      w = form(vqsubq_s16(in, vqaddq_s16(feedback, feedback)), in);
    }
    s1 = vqaddq_s16(w, vqdmulhq_s16(vqsubq_s16(s1, w), k));
    w = vqaddq_s16(s1, s1);
    s2 = vqaddq_s16(w, vqdmulhq_s16(vqsubq_s16(s2, w), k));
    w = vqaddq_s16(s2, s2);
    const int16x8_t bx = vqsubq_s16(w, s3);
    const int16x8_t by = vqsubq_s16(w, vqdmulhq_s16(bx, kU));
    s3 = by;
    const int16x8_t p = form(by, bx);
    const int16x8_t z = vqsubq_s16(p, s4);
    const int16x8_t all = vqsubq_s16(p, vqdmulhq_s16(z, kU));
    s4 = all;
    const int16x8_t y = vqdmulhq_s16(form(all, z), vld1q_s16(amp));
    int32_t* o = acc[f];
    const int32x2_t dry = sums(vqdmulhq_s16(y, vld1q_s16(panL)), vqdmulhq_s16(y, vld1q_s16(panR)));
    vst1_s32(o + 4, vadd_s32(vld1_s32(o + 4), dry));
    if (kSends) {
      const int32x4_t send = vcombine_s32(sums(vqdmulhq_s16(y, reverbA), vqdmulhq_s16(y, chorusA)),
                                          sums(vqdmulhq_s16(y, reverbB), vqdmulhq_s16(y, chorusB)));
      vst1q_s32(o, vaddq_s32(vld1q_s32(o), send));
    }
    gain += gainStride, coef += coefStride, res += resStride, amp += ampStride, panL += panLStride, panR += panRStride;
  }
  unpair(s1, a.s1, b.s1), unpair(s2, a.s2, b.s2), unpair(s3, a.s3, b.s3), unpair(s4, a.s4, b.s4);
}

template <bool kSends>
void voicePairForms(STgRenderGroup& a, STgRenderGroup& b, const int16_t (*x)[8], const SRamps& r, int32_t (*acc)[6],
                    int frames) {
  uint64_t fa, fb;
  std::memcpy(&fa, a.fourStage, sizeof fa);
  std::memcpy(&fb, b.fourStage, sizeof fb);
  if (fa == ~uint64_t{0} && fb == ~uint64_t{0}) return voicePair<kSends, kAllFourStage>(a, b, x, r, acc, frames);
  if (fa == 0 && fb == 0) return voicePair<kSends, kAllSecondForm>(a, b, x, r, acc, frames);
  voicePair<kSends, kMixedForms>(a, b, x, r, acc, frames);
}

inline bool sendsOn(const STgRenderGroup& g) {
  uint64_t words[4];
  std::memcpy(words, g.sendA, sizeof g.sendA);
  std::memcpy(words + 2, g.sendB, sizeof g.sendB);
  return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// Groups a and b; a silent b (a stand-in for a single group) is not played: its samples are 0.
void renderPair(STgRenderGroup& a, STgRenderGroup& b, bool bSilent, int32_t (*acc)[6], int frames) {
  int16_t x[kMaxFrames][8];
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, kMaxFrames);
    playGroup(a, x, 0, n);
    if (bSilent)
      for (int f = 0; f < n; ++f) vst1_s16(x[f] + 4, vdup_n_s16(0));
    else
      playGroup(b, x, 4, n);
    SRamps ramps;
    prepareRamps(ramps, a, b, n);
    if (sendsOn(a) || sendsOn(b))
      voicePairForms<true>(a, b, x, ramps, acc + done, n);
    else
      voicePairForms<false>(a, b, x, ramps, acc + done, n);
    storeRamps(ramps, a, b);
    done += n;
  }
}

}  // namespace

void renderGroupPairNeon(STgRenderGroup& a, STgRenderGroup& b, int32_t (*acc)[6], int frames) {
  renderPair(a, b, false, acc, frames);
}

// One group: paired with a silent copy (zero amplitude, so it adds nothing to the sums).
void renderGroupNeon(STgRenderGroup& g, int32_t (*acc)[6], int frames) {
  STgRenderGroup silent;
  silent.reset(0, g.wave[0]);
  renderPair(g, silent, true, acc, frames);
}

}  // namespace tonegen
#endif
