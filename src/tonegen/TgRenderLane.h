// The per-lane parts of rendering a group that both forms share: sample fetch, phase
// advance with loop wrap, interpolation, and the saturating 16-bit helpers.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tonegen/TgRenderGroup.h"

namespace tonegen {
namespace lane {

inline int16_t sat16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }
// Q15 product, (2ab) >> 16 saturated: what VQDMULH computes.
inline int16_t q(int16_t a, int16_t b) { return sat16((int32_t{a} * b) >> 15); }
inline int16_t add(int16_t a, int16_t b) { return sat16(int32_t{a} + b); }
inline int16_t sub(int16_t a, int16_t b) { return sat16(int32_t{a} - b); }
// A ramp step: move by the step, stop at the target.
inline int16_t ramp(int16_t current, int16_t step, int16_t target) {
  const int16_t next = add(current, step);
  return q(sub(target, next), step) < 0 ? target : next;
}

// A lane that has just passed its end: wrap modulo the loop, or hold the end word.
inline void passEnd(STgRenderGroup& g, int l, int32_t over) {
  const int32_t length = g.end[l] - g.loopStart[l];
  if (g.loopOn[l] && length > 0) {
    g.position[l] = static_cast<uint32_t>(g.loopStart[l] + over % length);
  } else {
    g.position[l] = static_cast<uint32_t>(g.end[l]);
    g.held[l] = 1;
    g.fraction[l] = 0;
  }
  g.looped[l] = 1;
}

// The lane's next interpolated sample; advances its position. A passed end wraps modulo the
// loop length; without a loop (or with one of length 0 or less) the lane holds its end word.
inline int16_t fetch(STgRenderGroup& g, int l) {
  const uint32_t p = g.position[l];
  const int16_t* w = g.wave[l];
  const int32_t s0 = w[p];
  const int32_t s1 = w[std::min(p + 1, g.last[l])];
  const int32_t oldFraction = g.fraction[l];
  if (!g.held[l]) {
    const int32_t t = g.fraction[l] + (g.looped[l] ? g.incrementB[l] : g.incrementA[l]);
    g.fraction[l] = t & ((1 << kTgFractionBits) - 1);
    const int32_t step = g.reverse[l] ? -(t >> kTgFractionBits) : t >> kTgFractionBits;
    const int32_t m = static_cast<int32_t>(p) + step;
    const int32_t over = g.reverse[l] ? g.end[l] - m : m - g.end[l];
    if (over >= 0) {
      passEnd(g, l, over);
    } else {
      g.position[l] = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int16_t>(s0 + ((oldFraction * (s1 - s0)) >> kTgFractionBits));
}

}  // namespace lane
}  // namespace tonegen
