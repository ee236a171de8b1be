#include "audio/fx/FxConvParam.h"

#include <cstdio>

namespace audio {
namespace {

constexpr int32_t kBadValue = -32768;

int Error(int row, int count) {
  std::printf("convParamAll error : index : %d, list Num. : %d\n", row, count);
  return -1;
}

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

int convParamAll(const SFxConvRow* rows, int count, const uint8_t* d, float* program,
                 uint64_t* written) {
  for (int r = 0; r < count; ++r) {
    const SFxConvRow& row = rows[r];
    const int width = fxConvKindWidth(row.kind);
    if (width < 0) return Error(r, count);
    if (row.kind == kConvPlaceholder) continue;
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

}  // namespace audio
