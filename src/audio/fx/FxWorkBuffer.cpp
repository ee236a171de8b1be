/*
 * Allocates and frees the effects' work buffer and gives it its starting contents: a constant
 * header, the default common area and a zeroed class area.
 */
#include "audio/fx/FxWorkBuffer.h"

#include <cstdlib>
#include <cstring>

namespace audio {
namespace {

// Groups of four equal values; the last group is the rounded inverse of the 2147483648 before it.
constexpr float kHeader[20] = {1.0f,          1.0f,          1.0f,          1.0f,
                               -1.0f,         -1.0f,         -1.0f,         -1.0f,
                               0.5f,          0.5f,          0.5f,          0.5f,
                               2147483648.0f, 2147483648.0f, 2147483648.0f, 2147483648.0f,
                               4.656613e-10f, 4.656613e-10f, 4.656613e-10f, 4.656613e-10f};

constexpr float kLaneCoeff = 0.995f;
constexpr float kUnityLevel = 0.777778f;  // the default level targets as the image holds them

SFxCommonArea MakeDefault() {
  SFxCommonArea a;
  // Fields not named below start at 0.
  std::memset(&a, 0, sizeof a);
  a.targets[0] = 0.0f;
  a.targets[1] = 1.0f;
  a.targets[2] = kUnityLevel;
  a.targets[3] = kUnityLevel;
  a.lanes[0] = 1.0f;
  for (int k = 0; k < 4; ++k) {
    a.laneCoeffs[k] = kLaneCoeff;
    a.classLaneCoeffs[k] = kLaneCoeff;
    // 0.5 is the middle of the normalised range, so over a span of -115..115, as in fxLfoRateHz,
    // it means no modulation.
    a.dmodAmount[k] = 0.5f;
    a.dmodValue[k] = 0.5f;
  }
  a.sampleRate = 32000.0f;
  a.modeWord = 256;
  a.tempo = 120.0f;
  a.dryWetDModAmount = 0.5f;
  a.dryWetDModValue = 0.5f;
  return a;
}

}  // namespace

const SFxCommonArea& fxDefaultCommonArea() {
  // Built once on the first call; the language makes this initialisation thread-safe, and later
  // callers share the object.
  static const SFxCommonArea kDefault = MakeDefault();
  return kDefault;
}

SFxWorkBuffer* allocFxWorkBuffer() {
  // aligned_alloc needs a size that is a multiple of the alignment, which sizeof guarantees; the
  // memory comes uninitialised, hence the fills below.
  void* p = std::aligned_alloc(alignof(SFxWorkBuffer), sizeof(SFxWorkBuffer));
  if (p == nullptr) return nullptr;
  auto* buffer = static_cast<SFxWorkBuffer*>(p);
  std::memcpy(buffer->header, kHeader, sizeof kHeader);
  buffer->common = fxDefaultCommonArea();
  std::memset(buffer->classArea, 0, sizeof buffer->classArea);
  return buffer;
}

void freeFxWorkBuffer(SFxWorkBuffer* buffer) { std::free(buffer); }

}  // namespace audio
