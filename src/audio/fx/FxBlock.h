#pragma once
// Block helpers of the effect classes: calls of any length run in chunks of at most one
// engine block (the classes' work areas are block-sized), and the common output stage.
#include <cstdint>

namespace audio {

constexpr int kFxChunkFrames = 64;

// fn(first, count) for consecutive chunks of at most 64 frames.
template <class Fn>
inline void fxForEachChunk(int frames, Fn&& fn) {
  for (int first = 0; first < frames; first += kFxChunkFrames) {
    const int n = frames - first < kFxChunkFrames ? frames - first : kFxChunkFrames;
    fn(first, n);
  }
}

// Limits to -1..1; NaN gives 0, so a bad input sample cannot poison a feedback loop.
inline float fxClampInput(float x) {
  if (x > 1.0f) return 1.0f;
  if (x >= -1.0f) return x;
  return x < -1.0f ? -1.0f : 0.0f;
}

// One output sample of the common output stage: gain x y limited to -1..1, then faded.
inline float fxWetOut(float gain, float y, float fade) {
  float v = gain * y;
  v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
  return v * fade;
}

// Filter states below -600 dB are set to zero once per chunk: a recursive section with its
// poles close to the unit circle can otherwise hold a tiny limit cycle just above the
// smallest normal float for ever, and its tail would never fall silent.
constexpr float kFxTinyState = 1e-30f;
inline void fxSnapTiny(float& v) {
  if (v < kFxTinyState && v > -kFxTinyState) v = 0.0f;
}
template <class... T>
inline void fxSnapTiny(float& v, T&... more) {
  fxSnapTiny(v);
  fxSnapTiny(more...);
}

}  // namespace audio
