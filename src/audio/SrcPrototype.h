#pragma once
// The resampler's prototype low-pass: a 384-tap Kaiser-windowed sinc at 16 x 32000 Hz
// (cut-off 14675 Hz, beta 8.3), scaled so that each of its 16 phases sums to 1. Entry
// 16 * j + p is tap j (0-23) of phase p (0-15); entry 384 is 0, so that phase 15 can
// interpolate towards the next one.
namespace audio {

constexpr int kSrcTaps = 24;
constexpr int kSrcPhases = 16;
constexpr int kSrcPrototypeLength = kSrcTaps * kSrcPhases + 1;

// Built on first use (a static initialiser; never on the audio thread's period path).
const float* srcPrototype();

}  // namespace audio
