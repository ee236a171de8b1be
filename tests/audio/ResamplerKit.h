#pragma once
// Measurements of a 32000 to 44100 Hz resampler on sines: the level of the fitted output
// tone, the signal-to-noise ratio (everything that is not the tone), and the level of its
// image at 32000 - f (folded into the output band). Ours and libsamplerate's are measured
// the same way, in blocks of 64 input frames.
#include <cmath>
#include <functional>
#include <vector>

#include "audio/SampleRateConverter.h"

namespace srckit {

constexpr double kIn = 32000.0, kOut = 44100.0;

// Resamples a mono signal (both channels carry it) in blocks of 64 frames.
using Resampler = std::function<std::vector<float>(const std::vector<float>&)>;

inline std::vector<float> Ours(const std::vector<float>& in) {
  audio::CSampleRateConverter src;
  src.setRatio(32000, 44100);
  std::vector<float> out;
  float left[128], right[128];
  for (size_t first = 0; first + 64 <= in.size(); first += 64) {
    const int n = src.convert({in.data() + first, in.data() + first}, {left, right}, 64, 128);
    out.insert(out.end(), left, left + n);
  }
  return out;
}

// Ours advances by the fixed-point step, so its output rate differs from 44100 by a few ppm.
inline double OursOutputRate() { return kIn * audio::CSampleRateConverter::kOne / 190217.0; }

struct Tone {
  double amplitude;  // of the fitted sine
  double residual;   // RMS of what remains
};

// Least-squares fit of a sine of frequency f (Hz at rate fs) over x[first, last).
inline Tone Fit(const std::vector<float>& x, double f, double fs, size_t first, size_t last) {
  double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0, xx = 0;
  const double w = 2 * M_PI * f / fs;
  for (size_t n = first; n < last; ++n) {
    const double s = std::sin(w * n), c = std::cos(w * n), v = x[n];
    ss += s * s, sc += s * c, cc += c * c, xs += v * s, xc += v * c, xx += v * v;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  const double fitted = a * xs + b * xc;  // energy of the projection
  const double count = double(last - first);
  return {std::hypot(a, b), std::sqrt(std::max(0.0, xx - fitted) / count)};
}

struct Measure {
  double gainDb;   // output tone against the input's
  double snrDb;    // tone against everything else
  double imageDb;  // the image at 32000 - f against the input
};

inline Measure Sine(const Resampler& resample, double f, double outRate, double amplitude = 0.5,
                    double seconds = 0.5) {
  std::vector<float> in(size_t(kIn * seconds) / 64 * 64);
  for (size_t n = 0; n < in.size(); ++n) in[n] = float(amplitude * std::sin(2 * M_PI * f * n / kIn));
  const std::vector<float> out = resample(in);
  const size_t first = 2048, last = out.size() - 2048;
  const Tone tone = Fit(out, f, outRate, first, last);
  double image = kIn - f;
  if (image > outRate / 2) image = outRate - image;
  const Tone alias = Fit(out, image, outRate, first, last);
  return {20 * std::log10(tone.amplitude / amplitude),
          20 * std::log10(tone.amplitude / std::sqrt(2.0) / tone.residual),
          20 * std::log10(std::max(1e-12, alias.amplitude) / amplitude)};
}

}  // namespace srckit
