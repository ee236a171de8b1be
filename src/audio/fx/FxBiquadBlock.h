#pragma once
// Direct-form sections over a block, in place: one section, or two in series. The portable
// forms tick frame by frame; the NEON form of the pair runs the two sections on two lanes at
// once, the second one frame behind the first (it takes the first one's output of the step
// before), so each frame passes both sections with the same operations as biquadTick.
#include "audio/fx/FxFilters.h"
#include "audio/fx/FxVectorOps.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace audio {

namespace fxvec {
namespace portable {

inline void biquadBlock(const SBiquadCoeffs& c, SBiquadState& s, float* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = biquadTick(c, s, x[i]);
}
inline void biquadPairBlock(const SBiquadCoeffs& a, SBiquadState& sa, const SBiquadCoeffs& b, SBiquadState& sb,
                            float* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = biquadTick(b, sb, biquadTick(a, sa, x[i]));
}

}  // namespace portable

#if defined(__ARM_NEON)
namespace neon {

inline void biquadPairBlock(const SBiquadCoeffs& a, SBiquadState& sa, const SBiquadCoeffs& b, SBiquadState& sb,
                            float* x, int n) {
  if (n < 2) return portable::biquadPairBlock(a, sa, b, sb, x, n);
  // Step j: lane 0 is section a at frame j, lane 1 section b at frame j - 1.
  x[0] = biquadTick(a, sa, x[0]);  // a alone at frame 0
  const auto pair = [](float p, float q) { return vset_lane_f32(q, vdup_n_f32(p), 1); };
  const float32x2_t b0 = pair(a.b0, b.b0), b1 = pair(a.b1, b.b1), b2 = pair(a.b2, b.b2);
  const float32x2_t c1 = pair(a.c1, b.c1), c2 = pair(a.c2, b.c2);
  float32x2_t x1 = pair(sa.x1, sb.x1), x2 = pair(sa.x2, sb.x2), y1 = pair(sa.y1, sb.y1), y2 = pair(sa.y2, sb.y2);
  for (int j = 1; j < n; ++j) {
    const float32x2_t in = pair(x[j], x[j - 1]);  // x[j - 1] is a's output of frame j - 1
    float32x2_t y = vmul_f32(b0, in);
    y = vmla_f32(y, b1, x1);
    y = vmla_f32(y, b2, x2);
    y = vmla_f32(y, c1, y1);
    y = vmla_f32(y, c2, y2);
    x2 = x1, x1 = in, y2 = y1, y1 = y;
    x[j] = vget_lane_f32(y, 0);
    x[j - 1] = vget_lane_f32(y, 1);
  }
  sa = SBiquadState{vget_lane_f32(x1, 0), vget_lane_f32(x2, 0), vget_lane_f32(y1, 0), vget_lane_f32(y2, 0)};
  sb = SBiquadState{vget_lane_f32(x1, 1), vget_lane_f32(x2, 1), vget_lane_f32(y1, 1), vget_lane_f32(y2, 1)};
  x[n - 1] = biquadTick(b, sb, x[n - 1]);  // b alone at the last frame
}

}  // namespace neon
#endif

inline void biquadBlock(const SBiquadCoeffs& c, SBiquadState& s, float* x, int n) {
  portable::biquadBlock(c, s, x, n);
}
inline void biquadPairBlock(const SBiquadCoeffs& a, SBiquadState& sa, const SBiquadCoeffs& b, SBiquadState& sb,
                            float* x, int n) {
#if defined(__ARM_NEON)
  if (!portableForms()) return neon::biquadPairBlock(a, sa, b, sb, x, n);
#endif
  portable::biquadPairBlock(a, sa, b, sb, x, n);
}

}  // namespace fxvec
}  // namespace audio
