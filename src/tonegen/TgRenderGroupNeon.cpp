// The NEON form of the group renderer: the phase advance and the interpolation on four 32-bit
// lanes, the sample words gathered lane by lane, everything after them on four (or eight)
// 16-bit lanes at once. The whole per-sample state stays in registers for the block.
#include "tonegen/TgRenderGroup.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include <cstring>

#include "tonegen/TgRenderLane.h"

namespace tonegen {
namespace {

inline bool any32(uint32x4_t m) {
  const uint32x2_t folded = vorr_u32(vget_low_u32(m), vget_high_u32(m));
  return vget_lane_u64(vreinterpret_u64_u32(folded), 0) != 0;
}
inline bool differs8(int16x8_t a, int16x8_t b) {
  const uint16x8_t same = vceqq_s16(a, b);
  const uint16x4_t low = vand_u16(vget_low_u16(same), vget_high_u16(same));
  return vget_lane_u64(vreinterpret_u64_u16(low), 0) != ~uint64_t{0};
}
inline bool differs4(int16x4_t a, int16x4_t b) {
  return vget_lane_u64(vreinterpret_u64_u16(vceq_s16(a, b)), 0) != ~uint64_t{0};
}

// A ramp step: move by the step, stop at the target.
inline int16x8_t ramp8(int16x8_t current, int16x8_t step, int16x8_t target) {
  const int16x8_t next = vqaddq_s16(current, step);
  const uint16x8_t over = vcltq_s16(vqdmulhq_s16(vqsubq_s16(target, next), step), vdupq_n_s16(0));
  return vbslq_s16(over, target, next);
}
inline int16x4_t ramp4(int16x4_t current, int16x4_t step, int16x4_t target) {
  const int16x4_t next = vqadd_s16(current, step);
  const uint16x4_t over = vclt_s16(vqdmulh_s16(vqsub_s16(target, next), step), vdup_n_s16(0));
  return vbsl_s16(over, target, next);
}

// Lanes 0-3 and 4-7 summed: {sum of the first four, sum of the last four}.
inline int32x2_t sumHalves(int16x8_t v) {
  const int32x4_t pairs = vpaddlq_s16(v);
  return vpadd_s32(vget_low_s32(pairs), vget_high_s32(pairs));
}

// Four byte flags as 32-bit lane masks.
inline uint32x4_t mask32(const uint8_t* flags) {
  uint32_t bytes;
  std::memcpy(&bytes, flags, sizeof bytes);
  const uint16x4_t wide = vget_low_u16(vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(bytes))));
  return vtstq_u32(vmovl_u16(wide), vdupq_n_u32(0xFF));
}

// The sample positions of the group on four 32-bit lanes.
struct SPlayback {
  STgRenderGroup& g;
  uint32x4_t position, last, reverse, held;
  int32x4_t fraction, end, increment;

  explicit SPlayback(STgRenderGroup& group)
      : g(group),
        position(vld1q_u32(group.position)),
        last(vld1q_u32(group.last)),
        reverse(mask32(group.reverse)),
        fraction(vld1q_s32(group.fraction)),
        end(vld1q_s32(group.end)) {
    flagsChanged();
  }
  // A held lane does not move (its fraction is 0); the others use increment B once looped.
  void flagsChanged() {
    held = mask32(g.held);
    const int32x4_t inc = vbslq_s32(mask32(g.looped), vld1q_s32(g.incrementB), vld1q_s32(g.incrementA));
    increment = vbicq_s32(inc, vreinterpretq_s32_u32(held));
  }
  void store() {
    vst1q_u32(g.position, position);
    vst1q_s32(g.fraction, fraction);
  }

  // The interpolated samples at the current position, with the fraction before the advance:
  // one load of each lane's word pair while every lane is below its last word, else word by
  // word with s1 at the last word.
  int16x4_t fetch() const {
    uint32_t p[4];
    vst1q_u32(p, position);
    const uint32x4_t next = vaddq_u32(position, vdupq_n_u32(1));
    int16x4_t s0, s1;
    if (__builtin_expect(!any32(vcgtq_u32(next, last)), 1)) {
      uint32_t pairs[4];
      for (int l = 0; l < kTgLanes; ++l) std::memcpy(&pairs[l], g.wave[l] + p[l], sizeof pairs[l]);
      const uint32x4_t words = vld1q_u32(pairs);
      s0 = vreinterpret_s16_u16(vmovn_u32(words));
      s1 = vreinterpret_s16_u16(vshrn_n_u32(words, 16));
    } else {
      uint32_t p1[4];
      vst1q_u32(p1, vminq_u32(next, last));
      s0 = vdup_n_s16(0), s1 = vdup_n_s16(0);
      s0 = vld1_lane_s16(g.wave[0] + p[0], s0, 0), s1 = vld1_lane_s16(g.wave[0] + p1[0], s1, 0);
      s0 = vld1_lane_s16(g.wave[1] + p[1], s0, 1), s1 = vld1_lane_s16(g.wave[1] + p1[1], s1, 1);
      s0 = vld1_lane_s16(g.wave[2] + p[2], s0, 2), s1 = vld1_lane_s16(g.wave[2] + p1[2], s1, 2);
      s0 = vld1_lane_s16(g.wave[3] + p[3], s0, 3), s1 = vld1_lane_s16(g.wave[3] + p1[3], s1, 3);
    }
    const int32x4_t slope = vmulq_s32(fraction, vsubl_s16(s1, s0));
    return vadd_s16(s0, vmovn_s32(vshrq_n_s32(slope, kTgFractionBits)));
  }

  // Phase advance; a lane that passes its end goes through the shared scalar code.
  void advance() {
    const int32x4_t rev = vreinterpretq_s32_u32(reverse);
    const int32x4_t t = vaddq_s32(fraction, increment);
    const int32x4_t step = vsubq_s32(veorq_s32(vshrq_n_s32(t, kTgFractionBits), rev), rev);
    position = vreinterpretq_u32_s32(vaddq_s32(vreinterpretq_s32_u32(position), step));
    fraction = vandq_s32(t, vdupq_n_s32((1 << kTgFractionBits) - 1));
    const int32x4_t beyond = vsubq_s32(veorq_s32(vsubq_s32(vreinterpretq_s32_u32(position), end), rev), rev);
    const uint32x4_t passed = vbicq_u32(vcgeq_s32(beyond, vdupq_n_s32(0)), held);
    if (__builtin_expect(any32(passed), 0)) passEnds(beyond, passed);
  }
  void passEnds(int32x4_t beyond, uint32x4_t passed) {
    int32_t over[4];
    uint32_t lanePassed[4];
    vst1q_s32(over, beyond);
    vst1q_u32(lanePassed, passed);
    store();
    for (int l = 0; l < kTgLanes; ++l)
      if (lanePassed[l]) lane::passEnd(g, l, over[l]);
    position = vld1q_u32(g.position), fraction = vld1q_s32(g.fraction);
    flagsChanged();
  }
};

}  // namespace

void renderGroupNeon(STgRenderGroup& g, int32_t (*acc)[6], int frames) {
  const uint16x4_t four = vreinterpret_u16_s16(vld1_s16(g.fourStage));
  int16x4_t s1 = vld1_s16(g.s1), s2 = vld1_s16(g.s2), s3 = vld1_s16(g.s3), s4 = vld1_s16(g.s4);
  const int16x8_t sendA = vld1q_s16(g.sendA), sendB = vld1q_s16(g.sendB);
  const int16x8_t gcStep = vld1q_s16(g.gainCoef.step), gcTarget = vld1q_s16(g.gainCoef.target);
  const int16x8_t pStep = vld1q_s16(g.pan.step), pTarget = vld1q_s16(g.pan.target);
  const int16x4_t rStep = vld1_s16(g.resonance.step), rTarget = vld1_s16(g.resonance.target);
  const int16x4_t aStep = vld1_s16(g.amplitude.step), aTarget = vld1_s16(g.amplitude.target);
  int16x8_t gainCoef = vld1q_s16(g.gainCoef.current), pan = vld1q_s16(g.pan.current);
  int16x4_t r = vld1_s16(g.resonance.current), amp = vld1_s16(g.amplitude.current);
  // A ramp at its target stays there, and zero sends add nothing: both are skipped.
  const bool gcMoving = differs8(gainCoef, gcTarget), panMoving = differs8(pan, pTarget);
  const bool rMoving = differs4(r, rTarget), aMoving = differs4(amp, aTarget);
  const bool sendsOn = differs8(vorrq_s16(sendA, sendB), vdupq_n_s16(0));
  SPlayback play(g);
  for (int f = 0; f < frames; ++f) {
    int16x4_t x = play.fetch();
    play.advance();

    if (gcMoving) gainCoef = ramp8(gainCoef, gcStep, gcTarget);
    x = vshr_n_s16(vqdmulh_s16(x, vget_low_s16(gainCoef)), 1);
    const int16x4_t k = vget_high_s16(gainCoef);
    if (rMoving) r = ramp4(r, rStep, rTarget);
    const int16x4_t kU = vbsl_s16(four, k, r);

    const int16x4_t feedback = vqdmulh_s16(s4, r);
    int16x4_t w = vbsl_s16(four, vqsub_s16(x, vqadd_s16(feedback, feedback)), x);
    s1 = vqadd_s16(w, vqdmulh_s16(vqsub_s16(s1, w), k));
    w = vqadd_s16(s1, s1);
    s2 = vqadd_s16(w, vqdmulh_s16(vqsub_s16(s2, w), k));
    w = vqadd_s16(s2, s2);
    const int16x4_t bx = vqsub_s16(w, s3);
    const int16x4_t by = vqsub_s16(w, vqdmulh_s16(bx, kU));
    s3 = by;
    const int16x4_t p = vbsl_s16(four, by, bx);
    const int16x4_t z = vqsub_s16(p, s4);
    const int16x4_t a = vqsub_s16(p, vqdmulh_s16(z, kU));
    s4 = a;
    const int16x4_t out = vbsl_s16(four, a, z);

    if (aMoving) amp = ramp4(amp, aStep, aTarget);
    const int16x4_t y = vqdmulh_s16(out, amp);
    const int16x8_t yy = vcombine_s16(y, y);
    if (panMoving) pan = ramp8(pan, pStep, pTarget);
    const int32x2_t dry = sumHalves(vqdmulhq_s16(yy, pan));
    int32_t* o = acc[f];
    if (sendsOn) {
      const int32x2_t a01 = sumHalves(vqdmulhq_s16(yy, sendA));
      const int32x2_t b23 = sumHalves(vqdmulhq_s16(yy, sendB));
      vst1_s32(o, vadd_s32(vld1_s32(o), a01));
      vst1_s32(o + 2, vadd_s32(vld1_s32(o + 2), b23));
    }
    vst1_s32(o + 4, vadd_s32(vld1_s32(o + 4), dry));
  }
  play.store();
  vst1_s16(g.s1, s1), vst1_s16(g.s2, s2), vst1_s16(g.s3, s3), vst1_s16(g.s4, s4);
  vst1q_s16(g.gainCoef.current, gainCoef), vst1q_s16(g.pan.current, pan);
  vst1_s16(g.resonance.current, r), vst1_s16(g.amplitude.current, amp);
}

}  // namespace tonegen
#endif
