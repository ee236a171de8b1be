#pragma once
// Direct-form sections over a block, in place: one section, or two in series. The portable
// forms tick frame by frame; the vector form of the pair (NEON or SSE2) runs the two sections
// on two lanes at once, the second one frame behind the first (it takes the first one's
// output of the step before), so each frame passes both sections with the same operations
// as biquadTick.
#include "audio/fx/FxFilters.h"
#include "audio/fx/FxVectorOps.h"

#include "audio/fx/FxVec4.h"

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

#if defined(FX_HAVE_VEC4)
namespace vector {

inline void biquadPairBlock(const SBiquadCoeffs& a, SBiquadState& sa, const SBiquadCoeffs& b, SBiquadState& sb,
                            float* x, int n) {
  using vec4::F4;
  using vec4::lane;
  if (n < 2) return portable::biquadPairBlock(a, sa, b, sb, x, n);
  // Step j: lane 0 is section a at frame j, lane 1 section b at frame j - 1 (lanes 2 and 3
  // idle).
  x[0] = biquadTick(a, sa, x[0]);  // a alone at frame 0
  const auto pair = [](float p, float q) {
    const float v[4] = {p, q, 0.0f, 0.0f};
    return vec4::load(v);
  };
  const F4 b0 = pair(a.b0, b.b0), b1 = pair(a.b1, b.b1), b2 = pair(a.b2, b.b2);
  const F4 c1 = pair(a.c1, b.c1), c2 = pair(a.c2, b.c2);
  F4 x1 = pair(sa.x1, sb.x1), x2 = pair(sa.x2, sb.x2), y1 = pair(sa.y1, sb.y1), y2 = pair(sa.y2, sb.y2);
  for (int j = 1; j < n; ++j) {
    const F4 in = vec4::shiftIn(vec4::dup(x[j]), y1);  // {frame j, a's output of frame j - 1, ..}
    const F4 y = vec4::biquadStep(b0, b1, b2, c1, c2, in, x1, x2, y1, y2);
    x2 = x1, x1 = in, y2 = y1, y1 = y;
    x[j - 1] = lane<1>(y);
  }
  x[n - 1] = lane<0>(y1);  // a's output of the last frame
  sa = SBiquadState{lane<0>(x1), lane<0>(x2), lane<0>(y1), lane<0>(y2)};
  sb = SBiquadState{lane<1>(x1), lane<1>(x2), lane<1>(y1), lane<1>(y2)};
  x[n - 1] = biquadTick(b, sb, x[n - 1]);  // b alone at the last frame
}

}  // namespace vector
#endif

inline void biquadBlock(const SBiquadCoeffs& c, SBiquadState& s, float* x, int n) {
  portable::biquadBlock(c, s, x, n);
}
inline void biquadPairBlock(const SBiquadCoeffs& a, SBiquadState& sa, const SBiquadCoeffs& b, SBiquadState& sb,
                            float* x, int n) {
#if defined(FX_HAVE_VEC4)
  if (!portableForms()) return vector::biquadPairBlock(a, sa, b, sb, x, n);
#endif
  portable::biquadPairBlock(a, sa, b, sb, x, n);
}

}  // namespace fxvec
}  // namespace audio
