#pragma once
// Measurements of one DSP instance on the engine's blocks: a prepared instance (restart,
// 32 kHz, class defaults, unity levels, fully wet), signals run through it, and the complex
// response at a frequency from a Hann-windowed single-bin DFT of input and output.
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "audio/FlushDenormals.h"
#include "tests/audio/FxTestKit.h"

namespace fxtest {

constexpr double kFs = 32000.0;
constexpr float kUnityLevel = 0.777778f;  // level table entry 42: 0 dB

inline void Prepare(audio::CFxDsp& d) {
  audio::flushDenormalsOnThisThread();
  d.applyModulationNow();
  d.setSampleRate(audio::kFxEngineRate);
  d.reset();
  for (int id = audio::kParamClassFirst; id < audio::kFxParamCount; ++id)
    d.setParam(id, 0, d.getDefaultParam(id));
  d.setParam(audio::kParamCmnInputLevel, 0, kUnityLevel);
  d.setParam(audio::kParamCmnOutputLevel, 0, kUnityLevel);
  d.setParam(audio::kParamCmnDryWet, 0, 1.0f);
  // 0.1 s of silence: the lanes have faded in.
  DspBlock b;
  for (int k = 0; k < 50; ++k) b.run(d);
}

struct Stereo {
  std::vector<float> left, right;
};

// Runs the input through in whole blocks (the tail of the last block is silence).
inline Stereo Run(audio::CFxDsp& d, const std::vector<float>& in) {
  Stereo out;
  DspBlock b;
  for (std::size_t at = 0; at < in.size(); at += kFrames) {
    for (int i = 0; i < kFrames; ++i) b.in[i] = at + i < in.size() ? in[at + i] : 0.0f;
    b.run(d);
    for (int i = 0; i < kFrames && at + i < in.size(); ++i) {
      out.left.push_back(b.left[i]);
      out.right.push_back(b.right[i]);
    }
  }
  return out;
}

inline std::vector<float> Sine(double f, double amplitude, std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = float(amplitude * std::sin(2.0 * M_PI * f * double(i) / kFs));
  return v;
}

// Hann-windowed DFT bin of x[from, from + n) at f.
inline std::complex<double> Bin(const std::vector<float>& x, std::size_t from, std::size_t n, double f) {
  std::complex<double> acc;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
    acc += w * double(x[from + i]) * std::polar(1.0, -2.0 * M_PI * f * double(from + i) / kFs);
  }
  return acc;
}

// Output over input at f, after settle samples of the steady sine.
inline std::complex<double> Response(audio::CFxDsp& d, double f, double amplitude = 0.01,
                                     std::size_t settle = 6400, std::size_t n = 8192,
                                     bool right = false) {
  const std::vector<float> in = Sine(f, amplitude, settle + n);
  const Stereo out = Run(d, in);
  return Bin(right ? out.right : out.left, settle, n, f) / Bin(in, settle, n, f);
}

inline double ResponseDb(audio::CFxDsp& d, double f, double amplitude = 0.01) {
  return Db(std::abs(Response(d, f, amplitude)));
}

inline double Rms(const std::vector<float>& x, std::size_t from, std::size_t n) {
  double s = 0.0;
  for (std::size_t i = from; i < from + n; ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / double(n));
}

// Normalised value of x on min..max.
inline float Norm(double x, double min, double max) { return float((x - min) / (max - min)); }

}  // namespace fxtest
