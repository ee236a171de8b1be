#pragma once
// Packed effect settings (16 bytes and an effect number) and the table-driven decoder that
// turns them into a slot's 64 normalised parameter floats. Each effect class has its own
// read-only table of rows.
#include <cstddef>
#include <cstdint>

namespace audio {

constexpr int kFxParamCount = 64;
constexpr int kFxPackedBytes = 16;

struct SPackedFxSetting {
  uint8_t bytes[kFxPackedBytes];
  uint8_t effectNumber;
};
static_assert(sizeof(SPackedFxSetting) == 17, "packed setting is 17 bytes");

// The current setting of an effect slot: use-defaults flag, then the packed setting.
struct SEffectSlotSetting {
  uint8_t useDefaults;
  SPackedFxSetting packed;
};
static_assert(sizeof(SEffectSlotSetting) == 18, "slot setting is 18 bytes");

enum EFxConvKind : uint8_t {
  kConvByte = 1,            // (d[i] & mask) >> shift
  kConvWord = 2,            // big-endian 16 bits
  kConvTriple = 3,          // big-endian 24 bits
  kConvInverseByte = 4,     // (100 - field) x scale
  kConvInverseWord = 5,     // (100 - 16-bit field) x scale
  kConvFlag = 6,            // 1.0 when d[i] & mask is not zero
  kConvPlaceholder = 7,     // carries no parameter
};

struct SFxConvRow {
  uint8_t kind;
  uint8_t byteIndex;
  uint32_t mask;
  int8_t shift;
  int16_t signBound;  // 0: unsigned field; else fields above it are negative (a - 2b)
  int16_t offset;
  float scale;
  uint8_t paramId;    // 0..63; 255 for placeholders
  const char* name;
};

struct SFxConvTable {
  const SFxConvRow* rows;
  int count;
};

template <size_t N>
SFxConvTable fxConvTable(const SFxConvRow (&rows)[N]) {
  return SFxConvTable{rows, int(N)};
}

// Bytes a row of this kind reads (0 for an unknown kind).
int fxConvKindWidth(uint8_t kind);

// Decodes the rows in order into program[ID]; sets bit ID of *written for every value
// written. 0, or -1 at the first bad row (the values before it stay). The error is counted,
// not printed: the decoder runs on the audio thread.
int convParamAll(const SFxConvRow* rows, int count, const uint8_t* packed, float* program,
                 uint64_t* written = nullptr);

// Errors counted so far, and, for one thread off the audio thread, printing those not yet
// printed: "convParamAll error : index : R, list Num. : N" for the last one, preceded by a
// count of the earlier ones when there were several. Returns the lines printed.
uint32_t fxConversionErrors();
int printFxConversionErrors();

}  // namespace audio
