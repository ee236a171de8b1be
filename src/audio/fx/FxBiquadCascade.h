#pragma once
// N direct-form sections in series sharing their memories: section k's two last outputs are
// the input memories of section k + 1, so N sections keep N + 1 pairs.
#include "audio/fx/FxFilters.h"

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
};

}  // namespace audio
