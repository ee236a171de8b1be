#pragma once
// Element-wise block operations of the effect classes, over n frames of float arrays: each
// in a portable form and, on the board, a NEON form of four frames at a time. Both compute
// every element with the same operations in the same order, each product rounded before its
// add (VMLA and VMLS do not fuse), as on the build machines; the board's compiler may fuse a
// multiply-add of the portable form, so there the two agree within a rounding of each
// product. The NEON forms take every frame through NEON, so a result does not depend on
// where a block starts or ends.
#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace audio {
namespace fxvec {

// Whether the board runs the portable forms (tests only; off). Set before the audio runs.
bool portableForms();
void setPortableForms(bool on);

namespace portable {

// out = a + g b.
inline void mulAdd(float* out, const float* a, float g, const float* b, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + g * b[i];
}
// The all-pass of a block whose line reads v precede its writes: u = x + g v goes into the
// line, x becomes v - g u.
inline void allPass(const float* v, float* x, float* u, float g, int n) {
  for (int i = 0; i < n; ++i) {
    u[i] = x[i] + g * v[i];
    x[i] = v[i] - g * u[i];
  }
}
// The common output stage: gain y limited to -1..1, times the fade (NaN stays NaN).
inline void wetOut(float* out, const float* gain, const float* y, const float* fade, int n) {
  for (int i = 0; i < n; ++i) {
    float v = gain[i] * y[i];
    v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    out[i] = v * fade[i];
  }
}
// out = 0.5 ((((0 + a) + b) + c) + d).
inline void halfSum4(float* out, const float* a, const float* b, const float* c, const float* d, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0.5f * ((((0.0f + a[i]) + b[i]) + c[i]) + d[i]);
}
// out = ((s a + g b) + h c).
inline void scaleMulAdd2(float* out, float s, const float* a, float g, const float* b, float h, const float* c,
                         int n) {
  for (int i = 0; i < n; ++i) out[i] = s * a[i] + g * b[i] + h * c[i];
}

}  // namespace portable

#if defined(__ARM_NEON)
namespace neon {

// Four frames at a time; the last one to three in a padded vector, so that every frame goes
// through the same instructions whatever the block's length.
struct SPad {
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  SPad() = default;
  SPad(const float* x, int n) {
    for (int i = 0; i < n; ++i) v[i] = x[i];
  }
  void to(float* x, int n) const {
    for (int i = 0; i < n; ++i) x[i] = v[i];
  }
};

inline void mulAdd(float* out, const float* a, float g, const float* b, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) vst1q_f32(out + i, vmlaq_n_f32(vld1q_f32(a + i), vld1q_f32(b + i), g));
  if (i == n) return;
  const SPad pa(a + i, n - i), pb(b + i, n - i);
  SPad po;
  vst1q_f32(po.v, vmlaq_n_f32(vld1q_f32(pa.v), vld1q_f32(pb.v), g));
  po.to(out + i, n - i);
}
inline void allPass(const float* v, float* x, float* u, float g, int n) {
  const auto four = [g](const float* v4, float* x4, float* u4) {
    const float32x4_t vv = vld1q_f32(v4);
    const float32x4_t uu = vmlaq_n_f32(vld1q_f32(x4), vv, g);
    vst1q_f32(u4, uu);
    vst1q_f32(x4, vmlsq_n_f32(vv, uu, g));
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) four(v + i, x + i, u + i);
  if (i == n) return;
  SPad pv(v + i, n - i), px(x + i, n - i), pu;
  four(pv.v, px.v, pu.v);
  px.to(x + i, n - i), pu.to(u + i, n - i);
}
inline void wetOut(float* out, const float* gain, const float* y, const float* fade, int n) {
  const float32x4_t one = vdupq_n_f32(1.0f), minusOne = vdupq_n_f32(-1.0f);
  const auto four = [&](float* o, const float* g4, const float* y4, const float* f4) {
    const float32x4_t v = vminq_f32(vmaxq_f32(vmulq_f32(vld1q_f32(g4), vld1q_f32(y4)), minusOne), one);
    vst1q_f32(o, vmulq_f32(v, vld1q_f32(f4)));
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) four(out + i, gain + i, y + i, fade + i);
  if (i == n) return;
  const SPad pg(gain + i, n - i), py(y + i, n - i), pf(fade + i, n - i);
  SPad po;
  four(po.v, pg.v, py.v, pf.v);
  po.to(out + i, n - i);
}
inline void halfSum4(float* out, const float* a, const float* b, const float* c, const float* d, int n) {
  const float32x4_t zero = vdupq_n_f32(0.0f);
  const auto four = [&](float* o, const float* a4, const float* b4, const float* c4, const float* d4) {
    const float32x4_t s = vaddq_f32(vaddq_f32(vaddq_f32(vaddq_f32(zero, vld1q_f32(a4)), vld1q_f32(b4)), vld1q_f32(c4)),
                                    vld1q_f32(d4));
    vst1q_f32(o, vmulq_n_f32(s, 0.5f));
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) four(out + i, a + i, b + i, c + i, d + i);
  if (i == n) return;
  const SPad pa(a + i, n - i), pb(b + i, n - i), pc(c + i, n - i), pd(d + i, n - i);
  SPad po;
  four(po.v, pa.v, pb.v, pc.v, pd.v);
  po.to(out + i, n - i);
}
inline void scaleMulAdd2(float* out, float s, const float* a, float g, const float* b, float h, const float* c,
                         int n) {
  const auto four = [&](float* o, const float* a4, const float* b4, const float* c4) {
    const float32x4_t v = vmlaq_n_f32(vmulq_n_f32(vld1q_f32(a4), s), vld1q_f32(b4), g);
    vst1q_f32(o, vmlaq_n_f32(v, vld1q_f32(c4), h));
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) four(out + i, a + i, b + i, c + i);
  if (i == n) return;
  const SPad pa(a + i, n - i), pb(b + i, n - i), pc(c + i, n - i);
  SPad po;
  four(po.v, pa.v, pb.v, pc.v);
  po.to(out + i, n - i);
}

}  // namespace neon
#endif

// The build's form of each operation: NEON on the board, unless the portable forms are asked
// for (the tests of the NEON forms compare the two).
#if defined(__ARM_NEON)
#define FXVEC_FORM(name)                                  \
  template <class... A>                                   \
  inline void name(A... a) {                              \
    if (portableForms()) return portable::name(a...);     \
    neon::name(a...);                                     \
  }
#else
#define FXVEC_FORM(name)              \
  template <class... A>               \
  inline void name(A... a) {          \
    portable::name(a...);             \
  }
#endif
FXVEC_FORM(mulAdd)
FXVEC_FORM(allPass)
FXVEC_FORM(wetOut)
FXVEC_FORM(halfSum4)
FXVEC_FORM(scaleMulAdd2)
#undef FXVEC_FORM

}  // namespace fxvec
}  // namespace audio
