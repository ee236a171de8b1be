#include "audio/SrcPrototype.h"

#include <cmath>

namespace audio {
namespace {

constexpr double kUpRate = 16.0 * 32000.0;
constexpr double kCutoffHz = 14668.0;
constexpr double kBeta = 8.35;
// The window spans slightly more than the taps, so the outermost taps stay above zero.
constexpr double kWindowSpan = 385.0;

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; term > 1e-17 * sum; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

struct SPrototype {
  float h[kSrcPrototypeLength];
  SPrototype() {
    constexpr int kLength = kSrcTaps * kSrcPhases;
    const double centre = (kLength - 1) / 2.0;
    const double a = 2.0 * kCutoffHz / kUpRate;
    const double i0Beta = BesselI0(kBeta);
    double taps[kLength];
    double sum = 0.0;
    for (int n = 0; n < kLength; ++n) {
      const double x = n - centre;  // never 0: the centre falls between two taps
      const double sinc = std::sin(M_PI * a * x) / (M_PI * x);
      const double r = 2.0 * n / kWindowSpan - 1.0;
      const double window = BesselI0(kBeta * std::sqrt(1.0 - r * r)) / i0Beta;
      taps[n] = sinc * window;
      sum += taps[n];
    }
    for (int n = 0; n < kLength; ++n) h[n] = float(taps[n] * kSrcPhases / sum);
    h[kLength] = 0.0f;
  }
};

}  // namespace

const float* srcPrototype() {
  static const SPrototype s_prototype;
  return s_prototype.h;
}

}  // namespace audio
