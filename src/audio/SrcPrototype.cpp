#include "audio/SrcPrototype.h"

#include <cmath>

namespace audio {
namespace {

constexpr double kUpRate = 16.0 * 32000.0;
constexpr double kCutoffHz = 14675.0;
constexpr double kBeta = 8.3;
// The window's half width, one tap wider than the taps', so the outermost taps stay above
// zero.
constexpr double kWindowHalf = 192.5;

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
    for (int n = 0; n < kLength; ++n) {
      const double x = n - centre;  // never 0: the centre falls between two taps
      const double sinc = std::sin(M_PI * a * x) / (M_PI * x);
      const double r = x / kWindowHalf;
      const double window = BesselI0(kBeta * std::sqrt(1.0 - r * r)) / i0Beta;
      taps[n] = sinc * window;
    }
    // Each phase sums to exactly 1, so DC passes unchanged at every phase; phase p and its
    // mirror 15 - p hold the same taps reversed and take the same factor.
    for (int p = 0; p < kSrcPhases / 2; ++p) {
      double phaseSum = 0.0;
      for (int j = 0; j < kSrcTaps; ++j) phaseSum += taps[kSrcPhases * j + p];
      for (int j = 0; j < kSrcTaps; ++j) {
        h[kSrcPhases * j + p] = float(taps[kSrcPhases * j + p] / phaseSum);
        h[kLength - 1 - (kSrcPhases * j + p)] = float(taps[kLength - 1 - (kSrcPhases * j + p)] / phaseSum);
      }
    }
    h[kLength] = 0.0f;
  }
};

}  // namespace

const float* srcPrototype() {
  static const SPrototype s_prototype;
  return s_prototype.h;
}

}  // namespace audio
