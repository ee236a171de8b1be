/*
 * Turns recorded samples into figures a test can compare, such as pitch, level, onsets and decay
 * time, and keeps no state between calls. levelDb is the common base: balanceDb subtracts its
 * results for two channels, while onsets and reverberationSeconds run it over short windows and
 * follow how it changes. Samples become seconds and hertz through kSampleRate, so the input has to
 * be at that rate.
 */
#include "instrument/AudioMeasure.h"

#include <algorithm>
#include <cmath>

namespace instrument {

// Times out of range are clamped and a reversed range gives an empty result. Both bounds come from
// the left channel, so the right one must be at least as long.
Stereo Stereo::slice(double fromSeconds, double toSeconds) const {
  const size_t from = std::min(left.size(), size_t(std::max(0.0, fromSeconds) * kSampleRate));
  const size_t to = std::min(left.size(), std::max(from, size_t(std::max(0.0, toSeconds) * kSampleRate)));
  Stereo out;
  out.left.assign(left.begin() + long(from), left.begin() + long(to));
  out.right.assign(right.begin() + long(from), right.begin() + long(to));
  return out;
}

double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

double cents(double hz, double referenceHz) {
  return hz > 0 && referenceHz > 0 ? 1200.0 * std::log2(hz / referenceHz) : 1e9;
}

double pitchHz(const std::vector<float>& x) {
  const int minLag = int(kSampleRate / 2000.0), maxLag = int(kSampleRate / 40.0);
  // The lags run from 22 to 1102 samples, so this needs at least 3306 samples, about 75 ms.
  if (x.size() < size_t(3 * maxLag)) return 0;
  const size_t window = x.size() - size_t(maxLag) - 2;
  std::vector<double> d(size_t(maxLag) + 2, 0.0), normalised(d.size(), 1.0);
  double running = 0;
  for (int lag = 1; lag <= maxLag + 1; ++lag) {
    double sum = 0;
    for (size_t i = 0; i < window; ++i) {
      const double diff = double(x[i]) - double(x[i + size_t(lag)]);
      sum += diff * diff;
    }
    d[size_t(lag)] = sum;
    running += sum;
    // Dividing by the mean difference of the lags so far keeps short lags near 1, so the small
    // differences there are not taken for a period; silence stays at 1 and yields no pitch.
    normalised[size_t(lag)] = running > 0 ? sum * lag / running : 1.0;
  }
  for (int lag = minLag; lag <= maxLag; ++lag) {
    // The first dip is taken, not the deepest, because multiples of the period dip as well and
    // would give too low a pitch.
    if (normalised[size_t(lag)] >= 0.15) continue;
    while (lag < maxLag && normalised[size_t(lag) + 1] < normalised[size_t(lag)]) ++lag;
    // A parabola through the dip and its neighbours of the plain difference function.
    const double a = d[size_t(lag) - 1], b = d[size_t(lag)], c = d[size_t(lag) + 1];
    const double denominator = a - 2 * b + c;
    // Differences of 4, 1 and 2 around lag 100 give a shift of 0.25, so 439.9 Hz rather than 441.
    const double shift = denominator > 0 ? 0.5 * (a - c) / denominator : 0.0;
    return kSampleRate / (lag + shift);
  }
  return 0;
}

double levelDb(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  const double rms = x.empty() ? 0 : std::sqrt(sum / double(x.size()));
  return rms > 0 ? 20.0 * std::log10(rms) : -200.0;
}

double peak(const std::vector<float>& x) {
  double p = 0;
  for (float v : x) p = std::max(p, double(std::fabs(v)));
  return p;
}

double balanceDb(const Stereo& audio) { return levelDb(audio.left) - levelDb(audio.right); }

double roughness(const std::vector<float>& x) {
  double r = 0;
  for (size_t i = 2; i < x.size(); ++i) r = std::max(r, std::fabs(double(x[i]) - 2.0 * x[i - 1] + x[i - 2]));
  return r;
}

std::vector<double> onsets(const std::vector<float>& x, double thresholdDb, double minGapSeconds) {
  const size_t step = size_t(0.005 * kSampleRate);
  std::vector<double> out;
  bool above = false;
  for (size_t at = 0; at + step <= x.size(); at += step) {
    const double db = levelDb(std::vector<float>(x.begin() + long(at), x.begin() + long(at + step)));
    const double t = double(at) / kSampleRate;
    if (db > thresholdDb && !above && (out.empty() || t - out.back() >= minGapSeconds)) out.push_back(t);
    // Follows the level even when the gap rule dropped the rise, so a sound that stays loud is not
    // reported later.
    above = db > thresholdDb;
  }
  return out;
}

double magnitudeAt(const std::vector<float>& x, double hz) {
  const double w = 2.0 * M_PI * hz / kSampleRate, coefficient = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (float v : x) {
    const double s = v + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // Scaled so that a sine of amplitude 1 at this frequency gives about 1; the clamp catches a
  // power that rounding pushed below 0.
  return x.empty() ? 0 : 2.0 * std::sqrt(std::max(0.0, power)) / double(x.size());
}

double reverberationSeconds(const std::vector<float>& x, double fromDb, double toDb) {
  const size_t step = size_t(0.02 * kSampleRate);
  std::vector<double> db;
  for (size_t at = 0; at + step <= x.size(); at += step)
    db.push_back(levelDb(std::vector<float>(x.begin() + long(at), x.begin() + long(at + step))));
  if (db.empty()) return 0;
  const size_t loudest = size_t(std::max_element(db.begin(), db.end()) - db.begin());
  size_t first = loudest, last = loudest;
  while (first < db.size() && db[first] > db[loudest] - fromDb) ++first;
  for (size_t i = first; i < db.size() && db[i] > db[loudest] - toDb; ++i) last = i;
  if (first >= db.size() || last < first + 5) return 0;
  // Least squares over the windows' levels against their times.
  double n = 0, st = 0, sd = 0, stt = 0, stl = 0;
  for (size_t i = first; i <= last; ++i) {
    const double t = double(i) * 0.02;
    n += 1;
    st += t;
    sd += db[i];
    stt += t * t;
    stl += t * db[i];
  }
  const double slope = (n * stl - st * sd) / (n * stt - st * st);
  // A slope of -30 dB per second gives 2 s; a level that does not fall gives 0.
  return slope < 0 ? -60.0 / slope : 0;
}

}  // namespace instrument
