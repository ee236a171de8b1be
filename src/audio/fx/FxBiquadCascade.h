#pragma once
// N direct-form sections in series sharing their memories: section k's two last outputs are
// the input memories of section k + 1, so N sections keep N + 1 pairs.
//
// A block runs through the cascade in place (runBlock). The portable form ticks frame by
// frame; the vector form (NEON or SSE2, up to eight sections) runs the sections on lanes at
// once, section k a frame behind section k - 1 (it takes k - 1's output of the step before),
// so every frame passes every section with the same operations as tick.
#include "audio/fx/FxFilters.h"
#include "audio/fx/FxVec4.h"
#include "audio/fx/FxVectorOps.h"

namespace audio {

template <int N>
struct TBiquadCascade {
  float mem[N + 1][2];  // [0]: input x1, x2; [k]: section k's y1, y2

  float tick(const SBiquadCoeffs* c, float x) {
    for (int k = 0; k < N; ++k) {
      const SBiquadCoeffs& s = c[k];
      const float y = s.b0 * x + s.b1 * mem[k][0] + s.b2 * mem[k][1] + s.c1 * mem[k + 1][0] +
                      s.c2 * mem[k + 1][1];
      mem[k][1] = mem[k][0];
      mem[k][0] = x;
      x = y;
    }
    mem[N][1] = mem[N][0];
    mem[N][0] = x;
    return x;
  }

  void runBlockPortable(const SBiquadCoeffs* c, float* x, int n) {
    for (int i = 0; i < n; ++i) x[i] = tick(c, x[i]);
  }

  void runBlock(const SBiquadCoeffs* c, float* x, int n) {
#if defined(FX_HAVE_VEC4)
    if (N <= 8 && n >= N && !fxvec::portableForms()) return runBlockVector(c, x, n);
#endif
    runBlockPortable(c, x, n);
  }

#if defined(FX_HAVE_VEC4)
  // Lanes 0..N-1 are the sections (in one or two vectors of four; lanes past N idle with
  // zero coefficients). Step j: lane k works on frame j - k; the frame leaves the last
  // section N - 1 steps after it entered the first.
  struct SLanes {
    vec4::F4 b0, b1, b2, c1, c2, x1, x2, y1, y2;
    // One step on input x; with a mask only the active lanes move.
    void step(vec4::F4 x, const vec4::M4* active) {
      using namespace vec4;
      const F4 y = biquadStep(b0, b1, b2, c1, c2, x, x1, x2, y1, y2);
      if (active) {
        x2 = select(*active, x1, x2), x1 = select(*active, x, x1);
        y2 = select(*active, y1, y2), y1 = select(*active, y, y1);
      } else {
        x2 = x1, x1 = x, y2 = y1, y1 = y;
      }
    }
  };

  void runBlockVector(const SBiquadCoeffs* c, float* x, int n) {
    using namespace vec4;
    constexpr int K = (N + 3) / 4;
    static_assert(K <= 2, "up to eight sections on lanes");
    float w[9][8] = {};  // b0 b1 b2 c1 c2 x1 x2 y1 y2 of each lane
    for (int k = 0; k < N; ++k) {
      w[0][k] = c[k].b0, w[1][k] = c[k].b1, w[2][k] = c[k].b2, w[3][k] = c[k].c1, w[4][k] = c[k].c2;
      w[5][k] = mem[k][0], w[6][k] = mem[k][1], w[7][k] = mem[k + 1][0], w[8][k] = mem[k + 1][1];
    }
    const auto lanesAt = [&](int r) {
      return SLanes{load(w[0] + 4 * r), load(w[1] + 4 * r), load(w[2] + 4 * r), load(w[3] + 4 * r),
                    load(w[4] + 4 * r), load(w[5] + 4 * r), load(w[6] + 4 * r), load(w[7] + 4 * r),
                    load(w[8] + 4 * r)};
    };
    SLanes a = lanesAt(0), b = K == 2 ? lanesAt(1) : a;
    // The first section's input is frame j; every other one's, the last output before it.
    // Edge steps (the first and the last N - 1) move only the lanes with a frame.
    const auto step = [&](int j, bool edge) __attribute__((always_inline)) {
      const F4 in0 = shiftIn(dup(j < n ? x[j] : 0.0f), a.y1);
      const F4 in1 = shiftIn(a.y1, b.y1);
      const M4 ma = lanesIn(0, j - n + 1, j);  // section k has frame j - k
      a.step(in0, edge ? &ma : nullptr);
      if (K == 2) {
        const M4 mb = lanesIn(4, j - n + 1, j);
        b.step(in1, edge ? &mb : nullptr);
      }
      const int done = j - (N - 1);  // the frame the last section finished
      if (done >= 0 && done < n) x[done] = lane<(N - 1) % 4>(K == 2 ? b.y1 : a.y1);
    };
    for (int j = 0; j < N - 1; ++j) step(j, true);
    for (int j = N - 1; j < n; ++j) step(j, false);
    for (int j = n; j < n + N - 1; ++j) step(j, true);
    store(w[5], a.x1), store(w[6], a.x2), store(w[7], a.y1), store(w[8], a.y2);
    if (K == 2) store(w[5] + 4, b.x1), store(w[6] + 4, b.x2), store(w[7] + 4, b.y1), store(w[8] + 4, b.y2);
    mem[0][0] = w[5][0], mem[0][1] = w[6][0];
    for (int k = 0; k < N; ++k) mem[k + 1][0] = w[7][k], mem[k + 1][1] = w[8][k];
  }
#endif
};

}  // namespace audio
