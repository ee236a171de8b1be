#pragma once
// The work buffer of a DSP effect instance: an 80-byte header of vector constants, the
// 64-word common parameter area and the class area, where each class keeps its whole state
// (delay memory included) as one record. A slot's classes share the slot's two buffers, so a
// class finds in the class area whatever the last class left there: its restart overwrites
// the whole record.
#include <cstddef>
#include <cstdint>
#include <new>

namespace audio {

// Word layout of the common area (a float unless marked int32).
struct SFxCommonArea {
  float targets[4];          // 0-3: mute, dry/wet, input level, output level
  float lanes[4];            // 4-7: their smoothed values
  float laneCoeffs[4];       // 8-11
  float laneInputs[4];       // 12-15: (1 - c) x target
  float sampleRate;          // 16
  int32_t modeWord;          // 17
  float dryWet;              // 18: as set through ID 1
  float tempo;               // 19
  float unused[12];          // 20-31
  int32_t dryWetDModSource;  // 32
  float dryWetDModAmount;    // 33
  float dryWetDModValue;     // 34
  float dryWetDModEffective; // 35
  int32_t dmodSource[4];     // 36-39
  float dmodAmount[4];       // 40-43
  float dmodValue[4];        // 44-47
  float dmodEffective[4];    // 48-51
  float classLanes[4];       // 52-55
  float classLaneCoeffs[4];  // 56-59
  float classLaneInputs[4];  // 60-63
};
static_assert(sizeof(SFxCommonArea) == 256, "the common area is 64 words");
static_assert(offsetof(SFxCommonArea, dryWetDModSource) == 32 * 4, "word 32");
static_assert(offsetof(SFxCommonArea, classLanes) == 52 * 4, "word 52");

// The longest class state: the tempo-synced L/C/R delay's 2^18-float line plus its head and
// state (736 bytes). Every class checks its record against this at compile time.
constexpr std::size_t kFxClassAreaBytes = (std::size_t(1) << 20) + 1024;

struct alignas(16) SFxWorkBuffer {
  float header[20];  // 1, -1, 0.5, 2^31, 2^-31, each as a vector of four
  SFxCommonArea common;
  alignas(16) unsigned char classArea[kFxClassAreaBytes];
};
static_assert(offsetof(SFxWorkBuffer, common) == 80, "header is 80 bytes");
static_assert(offsetof(SFxWorkBuffer, classArea) == 336, "class area follows the common area");

constexpr std::size_t kFxWorkBufferWords = sizeof(SFxWorkBuffer) / 4;

// The class record T in the class area; fails the build when T does not fit.
template <class T>
T* fxClassState(SFxWorkBuffer* buffer) {
  static_assert(sizeof(T) <= kFxClassAreaBytes, "class state does not fit the class area");
  static_assert(alignof(T) <= 16, "class state needs at most 16-byte alignment");
  return reinterpret_cast<T*>(buffer->classArea);
}

// Restart: the whole record is rebuilt from its initial template, so nothing another class
// (or a NaN) left in the class area reaches the next block.
template <class T>
T* restartFxClassState(SFxWorkBuffer* buffer, const T& initial) {
  return new (fxClassState<T>(buffer)) T(initial);
}

const SFxCommonArea& fxDefaultCommonArea();
// A work buffer with the header and the default common area; nullptr when memory is short.
SFxWorkBuffer* allocFxWorkBuffer();
void freeFxWorkBuffer(SFxWorkBuffer* buffer);

}  // namespace audio
