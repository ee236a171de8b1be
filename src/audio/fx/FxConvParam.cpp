/*
 * Decodes packed effect settings into float parameters, guided by a table of rows that give each
 * field's position, mask, shift and scaling. convParamAll walks the rows and stops at the first
 * bad one, which Error records in two shared atomics. printFxConversionErrors later compares the
 * running count with the number already reported and prints the difference.
 */
#include "audio/fx/FxConvParam.h"

#include <atomic>
#include <cstdio>

namespace audio {
namespace {

constexpr int32_t kBadValue = -32768;

// The decoder runs on the audio thread, which never prints: an error is counted, and the
// last one kept, until printFxConversionErrors prints them from another thread.
std::atomic<uint32_t> g_errors{0};
std::atomic<uint32_t> g_lastError{0};  // row << 16 | count
uint32_t g_printedErrors = 0;          // the printing thread's

int Error(int row, int count) {
  g_lastError.store(uint32_t(row & 0xFFFF) << 16 | uint32_t(count & 0xFFFF), std::memory_order_relaxed);
  // The release comes after the relaxed store above, so a thread that acquires this count also
  // sees that row and list length, or those of a later error.
  g_errors.fetch_add(1, std::memory_order_release);
  return -1;
}

// Reads big-endian: bytes 0x12 0x34 give 0x1234. Widths up to 3 keep the result below 2^24, so it
// fits an int32_t.
uint32_t Field(const uint8_t* d, int width) {
  uint32_t a = 0;
  for (int i = 0; i < width; ++i) a = (a << 8) | d[i];
  return a;
}

}  // namespace

int fxConvKindWidth(uint8_t kind) {
  switch (kind) {
    case kConvByte: case kConvInverseByte: case kConvFlag: return 1;
    case kConvWord: case kConvInverseWord: return 2;
    case kConvTriple: return 3;
    case kConvPlaceholder: return 0;
    default: return -1;
  }
}

// Returns 0, or -1 at the first bad row; values stored by earlier rows then stay in program. Bits
// are ORed into written, so the caller clears it beforehand.
int convParamAll(const SFxConvRow* rows, int count, const uint8_t* d, float* program,
                 uint64_t* written) {
  for (int r = 0; r < count; ++r) {
    const SFxConvRow& row = rows[r];
    const int width = fxConvKindWidth(row.kind);
    if (width < 0) return Error(r, count);
    if (row.kind == kConvPlaceholder) continue;
    // These checks must precede the read and the store below; shifting a 32-bit value by 32 or
    // more is undefined.
    if (row.byteIndex + width > kFxPackedBytes || row.paramId >= kFxParamCount ||
        row.shift < 0 || row.shift > 31)
      return Error(r, count);
    const uint32_t raw = Field(d + row.byteIndex, width) & row.mask;
    float value;
    if (row.kind == kConvFlag) {
      value = raw != 0 ? 1.0f : 0.0f;
    } else {
      int32_t a = int32_t(raw >> row.shift);
      if (row.kind == kConvInverseByte || row.kind == kConvInverseWord) {
        if (a == kBadValue) return Error(r, count);
        value = float(100 - a) * row.scale;
      } else {
        // Raw values above signBound wrap to negative: with a bound of 64, 100 becomes -28 while
        // 64 stays 64.
        if (row.signBound != 0 && a > row.signBound) a -= 2 * row.signBound;
        if (a + row.offset == kBadValue) return Error(r, count);
        value = float(a + row.offset) * row.scale;
      }
    }
    program[row.paramId] = value;
    if (written) *written |= uint64_t(1) << row.paramId;
  }
  return 0;
}

uint32_t fxConversionErrors() { return g_errors.load(std::memory_order_acquire); }

// Keep to one printing thread, as g_printedErrors is not atomic.
int printFxConversionErrors() {
  const uint32_t errors = g_errors.load(std::memory_order_acquire);
  if (errors == g_printedErrors) return 0;
  const uint32_t last = g_lastError.load(std::memory_order_relaxed);
  int lines = 1;
  // The unsigned difference stays right when the counter wraps. Three new errors print "2 earlier"
  // and then the details of the last.
  if (errors - g_printedErrors > 1) {
    std::printf("[FX] %u earlier convParamAll error(s)\n", unsigned(errors - g_printedErrors - 1));
    ++lines;
  }
  std::printf("convParamAll error : index : %d, list Num. : %d\n", int(int16_t(last >> 16)),
              int(int16_t(last & 0xFFFF)));
  g_printedErrors = errors;
  return lines;
}

}  // namespace audio
