#pragma once
// Measurements of effect returns: an instance prepared as the effects processor prepares
// it, responses run in engine blocks, energy decay curves with their T30 reverb time,
// correlation, band filters and onsets.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "audio/fx/CFxDsp.h"

namespace fxmeasure {

using audio::CFxDsp;

constexpr float kUnityLevel = 0.777778f;  // the level parameters' 0 dB step

struct Response {
  std::vector<float> left, right;
};

// Runs the input through in calls of `block` frames, applying what is queued after each.
inline Response Process(CFxDsp& dsp, const std::vector<float>& in, int block = 64) {
  Response r;
  r.left.assign(in.size(), 0.0f);
  r.right.assign(in.size(), 0.0f);
  for (size_t first = 0; first < in.size(); first += size_t(block)) {
    const int n = int(std::min(in.size() - first, size_t(block)));
    const float* inputs[1] = {in.data() + first};
    const audio::SFxStereoOut outputs[1] = {{r.left.data() + first, r.right.data() + first}};
    dsp.process(inputs, outputs, n, 0);
    dsp.clearQueue();
  }
  return r;
}

// Rate, reset, unity levels, the settings (normalised), then 200 ms of silence so every
// lane has reached its target.
inline void Prepare(CFxDsp& dsp, std::initializer_list<std::pair<int, float>> settings,
                    float fs = 32000.0f) {
  dsp.setSampleRate(fs);
  dsp.reset();
  dsp.setParam(audio::kParamCmnInputLevel, 0, kUnityLevel);
  dsp.setParam(audio::kParamCmnOutputLevel, 0, kUnityLevel);
  dsp.setParam(audio::kParamCmnMute, 0, 0.0f);
  for (const auto& s : settings) dsp.setParam(s.first, 0, s.second);
  Process(dsp, std::vector<float>(size_t(fs * 0.2f), 0.0f));
}

inline float Norm(float y, float min, float max) { return (y - min) / (max - min); }

inline Response Impulse(CFxDsp& dsp, size_t frames, float amplitude = 0.5f) {
  std::vector<float> in(frames, 0.0f);
  in[0] = amplitude;
  return Process(dsp, in);
}

inline long FirstNonZero(const std::vector<float>& x) {
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != 0.0f) return long(i);
  return -1;
}

// Backward-integrated energy decay curve in dB relative to the total energy.
inline std::vector<double> EdcDb(const std::vector<float>& x) {
  std::vector<double> e(x.size());
  double sum = 0.0;
  for (size_t i = x.size(); i-- > 0;) {
    sum += double(x[i]) * x[i];
    e[i] = sum;
  }
  for (double& v : e) v = 10.0 * std::log10(v / sum + 1e-300);
  return e;
}

struct Decay {
  double rt60;             // seconds, from the line fitted to -5..-35 dB
  double maxDeviationDb;   // of the curve from that line
};

inline Decay T30(const std::vector<float>& x, double fs) {
  const std::vector<double> edc = EdcDb(x);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  size_t n = 0, first = 0, last = 0;
  for (size_t i = 0; i < edc.size(); ++i) {
    if (edc[i] > -5.0 || edc[i] < -35.0) continue;
    if (n == 0) first = i;
    last = i;
    const double t = double(i) / fs;
    sx += t; sy += edc[i]; sxx += t * t; sxy += t * edc[i];
    ++n;
  }
  if (n < 2) return {0.0, 1e9};
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double intercept = (sy - slope * sx) / n;
  double dev = 0.0;
  for (size_t i = first; i <= last; ++i)
    dev = std::fmax(dev, std::fabs(edc[i] - (intercept + slope * double(i) / fs)));
  return {-60.0 / slope, dev};
}

inline double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t from,
                          size_t to) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = from; i < to && i < a.size(); ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

// Band-pass biquad (constant 0 dB peak gain) at f0 with quality q.
inline std::vector<float> BandPass(const std::vector<float>& x, double f0, double q, double fs) {
  const double w = 2.0 * M_PI * f0 / fs, alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0,
               a2 = (1.0 - alpha) / a0;
  std::vector<float> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double v = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1; x1 = x[i]; y2 = y1; y1 = v;
    y[i] = float(v);
  }
  return y;
}

// A 1 kHz sine at 32 kHz (32 samples a cycle) at half scale, and the instantaneous delay in
// samples of a return against it: the phase of y against the reference, averaged over one
// cycle centred on each sample, unwrapped. The sine fixes a delay only up to whole cycles.
constexpr double kOmega1k = 2.0 * M_PI * 1000.0 / 32000.0;

inline std::vector<float> Sine1k(size_t frames, double amplitude = 0.5) {
  std::vector<float> x(frames);
  for (size_t n = 0; n < frames; ++n) x[n] = float(amplitude * std::sin(kOmega1k * double(n)));
  return x;
}

inline std::vector<double> DelayTrajectory(const std::vector<float>& y, size_t from, size_t to) {
  std::vector<double> d;
  double previous = 0.0, turns = 0.0;
  for (size_t n = from; n < to; ++n) {
    double i = 0.0, q = 0.0;
    for (size_t k = n - 16; k < n + 16; ++k) {
      i += y[k] * std::sin(kOmega1k * double(k));
      q += y[k] * std::cos(kOmega1k * double(k));
    }
    const double phase = std::atan2(-q, i);
    if (n > from) {
      if (phase - previous > M_PI) turns -= 1.0;
      if (phase - previous < -M_PI) turns += 1.0;
    }
    previous = phase;
    d.push_back((phase + 2.0 * M_PI * turns) / kOmega1k);
  }
  return d;
}

// The I/Q demodulation of y against the 1 kHz reference over the cycle centred on n: a
// return A sin(w (n - d)) gives -i A e^(-i w d), a sum of such returns the sum of theirs.
inline std::complex<double> Demodulate1k(const std::vector<float>& y, size_t n) {
  std::complex<double> z;
  for (size_t k = n - 16; k < n + 16; ++k)
    z += double(y[k]) * std::polar(1.0 / 16.0, -kOmega1k * double(k));
  return z;
}

// How far a measured delay trajectory strays from a model (after taking the whole cycles
// of the model's first value), and the range it covers, in samples.
struct Swing {
  double worst, lo, hi;
};
template <class Model>
Swing CompareTrajectory(const std::vector<double>& measured, size_t from, Model model) {
  const double shift = 32.0 * std::round((model(from) - measured[0]) / 32.0);
  Swing s{0.0, 1e9, -1e9};
  for (size_t j = 0; j < measured.size(); ++j) {
    const double m = measured[j] + shift;
    s.worst = std::fmax(s.worst, std::fabs(m - model(from + j)));
    s.lo = std::fmin(s.lo, m);
    s.hi = std::fmax(s.hi, m);
  }
  return s;
}

// The measured figures the report quotes.
inline void Report(const char* what, double value) {
  std::printf("[measure] %s = %.4f\n", what, value);
}

}  // namespace fxmeasure
