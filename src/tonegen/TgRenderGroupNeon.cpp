// The NEON form of the group renderer: the sample fetch lane by lane (a gather), everything
// after it on four (or eight) 16-bit lanes at once.
#include "tonegen/TgRenderGroup.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include "tonegen/TgRenderLane.h"

namespace tonegen {
namespace {

inline bool differs8(const int16_t* a, const int16_t* b) {
  const uint16x8_t same = vceqq_s16(vld1q_s16(a), vld1q_s16(b));
  const uint16x4_t low = vand_u16(vget_low_u16(same), vget_high_u16(same));
  return vget_lane_u64(vreinterpret_u64_u16(low), 0) != ~uint64_t{0};
}
inline bool differs4(const int16_t* a, const int16_t* b) {
  return vget_lane_u64(vreinterpret_u64_u16(vceq_s16(vld1_s16(a), vld1_s16(b))), 0) != ~uint64_t{0};
}

inline int16x8_t ramp8(STgRamp8& r) {
  const int16x8_t step = vld1q_s16(r.step), target = vld1q_s16(r.target);
  const int16x8_t next = vqaddq_s16(vld1q_s16(r.current), step);
  const uint16x8_t over = vcltq_s16(vqdmulhq_s16(vqsubq_s16(target, next), step), vdupq_n_s16(0));
  const int16x8_t value = vbslq_s16(over, target, next);
  vst1q_s16(r.current, value);
  return value;
}

inline int16x4_t ramp4(STgRamp4& r) {
  const int16x4_t step = vld1_s16(r.step), target = vld1_s16(r.target);
  const int16x4_t next = vqadd_s16(vld1_s16(r.current), step);
  const uint16x4_t over = vclt_s16(vqdmulh_s16(vqsub_s16(target, next), step), vdup_n_s16(0));
  const int16x4_t value = vbsl_s16(over, target, next);
  vst1_s16(r.current, value);
  return value;
}

// Lanes 0-3 and 4-7 summed: {sum of the first four, sum of the last four}.
inline int32x2_t sumHalves(int16x8_t v) {
  const int32x4_t pairs = vpaddlq_s16(v);
  return vpadd_s32(vget_low_s32(pairs), vget_high_s32(pairs));
}

}  // namespace

void renderGroupNeon(STgRenderGroup& g, int32_t (*acc)[6], int frames) {
  const uint16x4_t four = vreinterpret_u16_s16(vld1_s16(g.fourStage));
  int16x4_t s1 = vld1_s16(g.s1), s2 = vld1_s16(g.s2), s3 = vld1_s16(g.s3), s4 = vld1_s16(g.s4);
  const int16x8_t sendA = vld1q_s16(g.sendA), sendB = vld1q_s16(g.sendB);
  // A ramp at its target stays there, and zero sends add nothing: both are skipped.
  const bool gcMoving = differs8(g.gainCoef.current, g.gainCoef.target), panMoving = differs8(g.pan.current, g.pan.target);
  const bool rMoving = differs4(g.resonance.current, g.resonance.target);
  const bool aMoving = differs4(g.amplitude.current, g.amplitude.target);
  static const int16_t kZeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const bool sendsOn = differs8(g.sendA, kZeros) || differs8(g.sendB, kZeros);
  for (int f = 0; f < frames; ++f) {
    int16_t fetched[4];
    for (int l = 0; l < kTgLanes; ++l) fetched[l] = lane::fetch(g, l);
    int16x4_t x = vld1_s16(fetched);

    const int16x8_t gainCoef = gcMoving ? ramp8(g.gainCoef) : vld1q_s16(g.gainCoef.current);
    x = vshr_n_s16(vqdmulh_s16(x, vget_low_s16(gainCoef)), 1);
    const int16x4_t k = vget_high_s16(gainCoef);
    const int16x4_t r = rMoving ? ramp4(g.resonance) : vld1_s16(g.resonance.current);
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

    const int16x4_t y = vqdmulh_s16(out, aMoving ? ramp4(g.amplitude) : vld1_s16(g.amplitude.current));
    const int16x8_t yy = vcombine_s16(y, y);
    const int16x8_t pan = panMoving ? ramp8(g.pan) : vld1q_s16(g.pan.current);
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
  vst1_s16(g.s1, s1), vst1_s16(g.s2, s2), vst1_s16(g.s3, s3), vst1_s16(g.s4, s4);
}

}  // namespace tonegen
#endif
