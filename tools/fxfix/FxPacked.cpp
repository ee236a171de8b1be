/*
 * Writes numeric fields into a 16-byte block and keeps a second block marking the bits already
 * claimed. The one-byte, word and triple setters and flag all go through put, which checks place,
 * mask, shift, range and overlap before it stores a byte. A mismatch prints the field and aborts
 * the process, so callers have no error to handle.
 */
#include "fxfix/FxPacked.h"

#include <cstdio>
#include <cstdlib>

namespace fxfix {
namespace {

[[noreturn]] void Fail(const char* what, int at, uint32_t mask, int value) {
  std::fprintf(stderr, "fxfix - %s: byte %d, mask 0x%x, value %d\n", what, at, unsigned(mask), value);
  std::abort();
}

int Width(uint32_t field) {
  int n = 0;
  for (; field & 1u; field >>= 1) ++n;
  return field == 0 ? n : -1;  // -1: the mask is not one run of bits
}

}  // namespace

CPacked& CPacked::flag(int at, uint32_t mask, bool on) {
  // Isolates the lowest set bit: mask 0x18 gives 0x08, and so shift 3.
  const uint32_t lowest = mask & (~mask + 1u);
  int shift = 0;
  while ((lowest >> shift) != 1u) ++shift;
  return put(at, 1, lowest, shift, on ? 1 : 0);
}

CPacked& CPacked::put(int at, int width, uint32_t mask, int shift, int value) {
  if (at < 0 || at + width > 16 || mask == 0 || mask >= (1u << (8 * width)))
    Fail("no such field", at, mask, value);
  const int bits = Width(mask >> shift);
  if (bits <= 0 || ((mask >> shift) << shift) != mask) Fail("mask and shift disagree", at, mask, value);
  // Signed and unsigned values both pass: 3 bits take -4 to 7, with -1 and 7 stored alike as 111.
  const int64_t lo = -(int64_t(1) << (bits - 1)), hi = (int64_t(1) << bits) - 1;
  if (value < lo || value > hi) Fail("value too wide for its field", at, mask, value);
  const uint32_t field = (uint32_t(value) << shift) & mask;
  for (int k = 0; k < width; ++k) {
    const int down = 8 * (width - 1 - k);  // big-endian: the first byte holds the high bits
    const uint8_t m = uint8_t(mask >> down), v = uint8_t(field >> down);
    if (m_written[size_t(at + k)] & m) Fail("field over bits already written", at, mask, value);
    m_written[size_t(at + k)] |= m;
    m_bytes[size_t(at + k)] = uint8_t((m_bytes[size_t(at + k)] & ~m) | v);
  }
  return *this;
}

}  // namespace fxfix
