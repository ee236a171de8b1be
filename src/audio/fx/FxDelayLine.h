#pragma once
// Delay memory for the effect classes: a power-of-two ring kept inside the class area. Its
// position is an unsigned offset (no pointer), so the layout is the same on host and board
// and the counter wraps without overflow.
#include <cstdint>
#include <cstring>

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
  // Blocks: the n samples from ring position `start` on (modulo the size), and n writes.
  // The samples a block of n frames reads `delay` writes back before each of its writes
  // start at writePos - delay; when delay >= n they are all older than the block.
  void copyOut(uint32_t start, float* out, int n) const {
    const uint32_t at = start & kMask;
    const uint32_t first = kSize - at < uint32_t(n) ? kSize - at : uint32_t(n);
    std::memcpy(out, data + at, first * sizeof(float));
    std::memcpy(out + first, data, (uint32_t(n) - first) * sizeof(float));
  }
  void writeBlock(const float* x, int n) {
    const uint32_t at = writePos & kMask;
    const uint32_t first = kSize - at < uint32_t(n) ? kSize - at : uint32_t(n);
    std::memcpy(data + at, x, first * sizeof(float));
    std::memcpy(data, x + first, (uint32_t(n) - first) * sizeof(float));
    writePos += uint32_t(n);
  }
  // Linear interpolation between whole delays; delay >= 1.
  float readLinear(float delay) const { return readLinearFrom(writePos, delay); }
  // The same as it reads when the write position is `position`.
  float readLinearFrom(uint32_t position, float delay) const {
    const uint32_t whole = uint32_t(delay);
    const float frac = delay - float(whole);
    const float a = data[(position - whole) & kMask];
    return a + frac * (data[(position - whole - 1) & kMask] - a);
  }
};

}  // namespace audio
