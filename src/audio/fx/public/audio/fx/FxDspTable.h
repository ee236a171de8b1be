#pragma once
// Effect numbers and the DSP classes: which class runs an effect number, and how each class is
// made. The classes are the rows of FxDspList.h, in DSP-index order, then the thru class, which
// runs every effect number that no row names.
#include <array>
#include <cstdint>
#include <memory>

#include "audio/fx/CFxDsp.h"

namespace audio {

// The effect number of each row of FxDspList.h, by DSP index.
constexpr uint8_t kFxDspEffectNumbers[] = {
#define FX_DSP(Class, number) number,
#include "audio/fx/FxDspList.h"
#undef FX_DSP
};

constexpr int kFxEffectNumbers = 101;  // effect numbers 0 to 100 have a table entry
constexpr int kFxDspThru = int(sizeof kFxDspEffectNumbers);
constexpr int kFxDspCount = kFxDspThru + 1;
constexpr int kFxDspNoEffect = 0;
constexpr uint32_t kFxSlotQueueSets = 4;

// Every number below 101 and named by one row only.
constexpr bool fxDspNumbersValid() {
  for (int i = 0; i < kFxDspThru; ++i) {
    if (kFxDspEffectNumbers[i] >= kFxEffectNumbers) return false;
    for (int j = 0; j < i; ++j)
      if (kFxDspEffectNumbers[j] == kFxDspEffectNumbers[i]) return false;
  }
  return true;
}

constexpr std::array<int8_t, kFxEffectNumbers> makeFxDspIndexTable() {
  std::array<int8_t, kFxEffectNumbers> table{};
  for (int8_t& index : table) index = int8_t(kFxDspThru);
  for (int i = 0; i < kFxDspThru; ++i) table[kFxDspEffectNumbers[i]] = int8_t(i);
  return table;
}

static_assert(fxDspNumbersValid(),
              "FxDspList.h: every effect number is below 101 and names one class");
static_assert(kFxDspEffectNumbers[kFxDspNoEffect] == 0, "FxDspList.h: the first row is effect 0");
static_assert(kFxDspCount <= INT8_MAX, "a DSP index fits the signed-byte number table");

// Effect number (0 to 100) -> DSP index.
inline constexpr std::array<int8_t, kFxEffectNumbers> fxDspIndexTable = makeFxDspIndexTable();
// DSP index of an effect number; every number without a class gives the thru DSP.
int getFxDspIndex(int effectNumber);

struct SFxDspClass {
  const char* name;      // "CFx052Dsp"
  uint8_t effectNumber;  // an effect number that selects it (the thru class: 100)
  CFxDsp* (*create)(SFxWorkBuffer* buffer, uint32_t queueSets);
};
const SFxDspClass& fxDspClass(int dspIndex);
std::unique_ptr<CFxDsp> createFxDsp(int dspIndex, SFxWorkBuffer* buffer,
                                    uint32_t queueSets = kFxSlotQueueSets);

}  // namespace audio
