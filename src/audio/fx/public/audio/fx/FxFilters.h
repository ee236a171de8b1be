#pragma once
// Filter building blocks shared by every effect class: the coefficient designs of the
// first-order shelves and the peaking section, and the direct-form sections that run them.
#include <cstdint>

namespace audio {

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + c1 y[n-1] + c2 y[n-2]: c1 and c2 are the negated
// denominator coefficients. Five consecutive words, so a class can queue a whole set as one.
struct SBiquadCoeffs {
  float b0, b1, b2, c1, c2;
};
static_assert(sizeof(SBiquadCoeffs) == 5 * sizeof(float), "a coefficient set is five words");

struct SBiquadState {
  float x1, x2, y1, y2;
};

inline float biquadTick(const SBiquadCoeffs& c, SBiquadState& s, float x) {
  const float y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 + c.c1 * s.y1 + c.c2 * s.y2;
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
  return y;
}

// One-pole smoother: y += (1 - a) (x - y), a in 0..1.
inline float onePoleLowPass(float& y, float a, float x) {
  y = x + a * (y - x);
  return y;
}

enum EShelfType : int32_t { kLowShelf = 0, kHighShelf = 1 };

// Design frequencies are kept just below half the sample rate: at fs/2 and above the
// pre-warp terms turn zero or negative and the shelf poles leave the unit circle.
constexpr float kMaxDesignFraction = 0.49f;
float limitDesignFrequency(float f, float fs);

float prewarpTan(float f, float fs);   // k of a low shelf
float prewarpCot(float f, float fs);   // k of a high shelf
// Writes w0 = 2 pi f / fs; returns tan(min(w0 / (2Q), 1.4922565)), the k of a peaking section.
float peakBandwidthTan(float& w0, float f, float q, float fs);
// A is the linear gain, k the pre-warp term of the shelf's type.
void firstOrderShelf(EShelfType type, SBiquadCoeffs& out, float a, float k);
void peakingEqCoefficients(SBiquadCoeffs& out, float a, float k, float w0);

}  // namespace audio
