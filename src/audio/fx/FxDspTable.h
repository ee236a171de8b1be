#pragma once
// Effect numbers and the 37 DSP classes: which class runs an effect number, and how each
// class is made. Every class is built; an effect number that no class runs maps to the thru
// class.
#include <cstdint>
#include <memory>

#include "audio/fx/CFxDsp.h"

namespace audio {

constexpr int kFxDspCount = 37;
constexpr int kFxDspNoEffect = 0;
constexpr int kFxDspThru = 36;
constexpr uint32_t kFxSlotQueueSets = 4;

extern const int8_t fxDspIndexTable[101];
// DSP index of an effect number; every number without a class gives the thru DSP.
int getFxDspIndex(int effectNumber);

struct SFxDspClass {
  const char* name;      // "CFx052Dsp"
  uint8_t effectNumber;  // the first effect number that selects it
  bool built;            // false: the thru stand-in runs in its place
  CFxDsp* (*create)(SFxWorkBuffer* buffer, uint32_t queueSets);
};
const SFxDspClass& fxDspClass(int dspIndex);
std::unique_ptr<CFxDsp> createFxDsp(int dspIndex, SFxWorkBuffer* buffer,
                                    uint32_t queueSets = kFxSlotQueueSets);

}  // namespace audio
