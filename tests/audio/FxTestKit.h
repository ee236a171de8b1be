#pragma once
// Helpers of the effect tests: seeded noise, block buffers for one DSP, and
// measurements of levels and filter responses.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxFilters.h"

namespace fxtest {

constexpr int kFrames = 64;  // one engine block

// xorshift32 noise in -1..1, the same on every build.
class Noise {
 public:
  explicit Noise(uint32_t seed = 0x12345678u) : m_state(seed ? seed : 1u) {}
  uint32_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  float sample() { return float(int32_t(next())) * (1.0f / 2147483648.0f); }
  float unit() { return float(next() >> 8) * (1.0f / 16777216.0f); }

 private:
  uint32_t m_state;
};

// Mono input and stereo output of one DSP instance at bus index 0.
struct DspBlock {
  float in[kFrames] = {};
  float left[kFrames] = {};
  float right[kFrames] = {};
  const float* inputs[1] = {in};
  audio::SFxStereoOut outputs[1] = {{left, right}};

  void run(audio::CFxDsp& dsp, int frames = kFrames) {
    dsp.process(inputs, outputs, frames, 0);
    dsp.clearQueue();
  }
  float peak() const {
    float p = 0.0f;
    for (int i = 0; i < kFrames; ++i)
      p = std::fmax(p, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    return p;
  }
  bool finite() const {
    for (int i = 0; i < kFrames; ++i)
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
    return true;
  }
};

inline double Db(double linear) { return 20.0 * std::log10(linear); }

// |H| of a coefficient set at angle w (radians per sample).
inline double Magnitude(const audio::SBiquadCoeffs& c, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  const std::complex<double> num = double(c.b0) + double(c.b1) * z1 + double(c.b2) * z2;
  const std::complex<double> den = 1.0 - double(c.c1) * z1 - double(c.c2) * z2;
  return std::abs(num / den);
}

// Largest pole radius of a coefficient set.
inline double PoleRadius(const audio::SBiquadCoeffs& c) {
  // z^2 - c1 z - c2 = 0
  const std::complex<double> disc = std::sqrt(std::complex<double>(double(c.c1) * c.c1 + 4.0 * c.c2));
  const std::complex<double> p1 = (double(c.c1) + disc) / 2.0, p2 = (double(c.c1) - disc) / 2.0;
  return std::max(std::abs(p1), std::abs(p2));
}

}  // namespace fxtest
