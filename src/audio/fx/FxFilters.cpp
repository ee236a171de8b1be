/*
 * Designs biquad coefficients for shelves and peaking bands. A caller first turns a frequency into
 * a warped term with prewarpTan, prewarpCot or peakBandwidthTan, then passes that term and a
 * linear gain to firstOrderShelf or peakingEqCoefficients. The feedback terms c1 and c2 come out
 * with the sign for adding.
 */
#include "audio/fx/FxFilters.h"

#include <cmath>

#include "audio/fx/FxConversions.h"

namespace audio {
namespace {
// tan() grows without bound towards pi/2 (1.5708) and is negative beyond it, so the angle stops
// short.
constexpr float kMaxBandwidthAngle = 1.4922565f;  // tan() of it is about 12.7
}

float limitDesignFrequency(float f, float fs) {
  const float fMax = kMaxDesignFraction * fs;
  return f > fMax ? fMax : f;
}

float prewarpTan(float f, float fs) {
  return std::tan(kFxPi * limitDesignFrequency(f, fs) / fs);
}

float prewarpCot(float f, float fs) {
  return std::tan(kFxPi / 2.0f - kFxPi * limitDesignFrequency(f, fs) / fs);
}

float peakBandwidthTan(float& w0, float f, float q, float fs) {
  w0 = kFxTwoPi * limitDesignFrequency(f, fs) / fs;
  const float half = w0 / (2.0f * q);
  return std::tan(half < kMaxBandwidthAngle ? half : kMaxBandwidthAngle);
}

void firstOrderShelf(EShelfType type, SBiquadCoeffs& out, float a, float k) {
  // A cut puts k / a in the denominator, which makes gain 1/a the inverse filter of gain a; a must
  // be above 0.
  if (a >= 1.0f) {
    const float d = 1.0f / (1.0f + k);
    out.b0 = (1.0f + k * a) * d;
    out.b1 = (1.0f - k * a) * d;
    out.c1 = (1.0f - k) * d;
  } else {
    const float d = 1.0f / (1.0f + k / a);
    out.b0 = (1.0f + k) * d;
    out.b1 = (1.0f - k) * d;
    out.c1 = (1.0f - k / a) * d;
  }
  out.b2 = out.c2 = 0.0f;
  if (type == kLowShelf) out.b1 = -out.b1;
  else out.c1 = -out.c1;
}

void peakingEqCoefficients(SBiquadCoeffs& out, float a, float k, float w0) {
  float d;
  if (a >= 1.0f) {
    d = 1.0f / (1.0f + k);
    out.b0 = (1.0f + k * a) * d;
    out.b2 = (1.0f - k * a) * d;
    out.c2 = (k - 1.0f) * d;
  } else {
    d = 1.0f / (1.0f + k / a);
    out.b0 = (1.0f + k) * d;
    out.b2 = (1.0f - k) * d;
    out.c2 = (k / a - 1.0f) * d;
  }
  const float c = 2.0f * std::cos(w0) * d;
  out.b1 = -c;
  out.c1 = c;
}

}  // namespace audio
