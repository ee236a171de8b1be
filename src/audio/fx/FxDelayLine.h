#pragma once
// Delay memory for the effect classes: a power-of-two ring kept inside the class area. Its
// position is an unsigned offset (no pointer), so the layout is the same on host and board
// and the counter wraps without overflow.
#include <cstdint>

namespace audio {

template <uint32_t kSize>
struct TDelayRing {
  static_assert(kSize >= 2 && (kSize & (kSize - 1)) == 0, "ring sizes are powers of two");
  static constexpr uint32_t kMask = kSize - 1;

  uint32_t writePos;
  float data[kSize];

  void write(float x) { data[writePos++ & kMask] = x; }
  // The sample written `delay` writes ago (1 = the last one); delays are taken modulo the size.
  float read(uint32_t delay) const { return data[(writePos - delay) & kMask]; }
  // Linear interpolation between whole delays; delay >= 1.
  float readLinear(float delay) const {
    const uint32_t whole = uint32_t(delay);
    const float frac = delay - float(whole);
    const float a = read(whole);
    return a + frac * (read(whole + 1) - a);
  }
};

}  // namespace audio
