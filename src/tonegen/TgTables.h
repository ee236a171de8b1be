// Constant tables of the voices: start delays, pitch, scales, pan, controller curves, the
// LFO, envelope, portamento and filter rates. Every lookup clamps its index to its table,
// since most indices come from program data.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tonegen {
namespace tables {

template <class T, int N>
struct TTable {
  T v[N];
  static constexpr int size = N;
  T operator()(int i) const { return v[std::clamp(i, 0, N - 1)]; }
};

// The tables that the control update of every voice reads (TgTables.cpp builds them): their
// lookups are inline below, reading .v directly where the index is in the table by its
// making.
namespace detail {
struct SPanGains {
  TTable<int16_t, 128> left, right;
};
extern const TTable<int32_t, 224> kCoarse;
extern const TTable<int32_t, 256> kFine;
extern const TTable<int32_t, 128> kPanPosition;
extern const SPanGains kPanGains;
extern const TTable<int32_t, 128> kUnipolar, kBipolar;
extern const TTable<int32_t, 129> kDepth;
extern const TTable<int32_t, 256> kTempo;
extern const TTable<int32_t, 513> kFilter;
extern const TTable<int32_t, 33> kResonanceLimit, kCompensation;

// A 33-entry table by value >> 10, interpolated.
inline int32_t interpolate33(const TTable<int32_t, 33>& t, int32_t value) {
  value = std::clamp(value, 0, 32767);
  const int i = value >> 10, f = value & 1023;  // i + 1 <= 32
  return t.v[i] + ((t.v[i + 1] - t.v[i]) * f >> 10);
}
}  // namespace detail

// A time or level parameter 0..top moved by a controller value (64: no change; values
// above 127, "not set", change nothing).
inline int adjusted(int p, int c, int top = 99) {
  if (c < 64) return p - ((64 - c) * p >> 6);
  if (c > 64 && c < 128) return p + ((c - 64) * (top - p) * 261 >> 14);
  return p;
}

// A channel's level: volume × expression × track volume × 131 >> 21 (100, 127, 127 → 100).
// Volume and expression 0..127, the track volume 0..255: the product stays below 2^32.
inline int32_t channelLevel(int volume, int expression, int trackVolume) {
  return static_cast<int32_t>(static_cast<uint32_t>(volume * expression * trackVolume) * 131 >> 21);
}

// Start delay of element byte 8, in units of 64 samples; -1 (index 97) starts at note-off.
int16_t startDelay(int index);
// Controller 67 → velocity reduction.
int softPedal(int value);
// Scale rows 0-8 (cents per degree), key corrections of rows 1 and 2, the stretch tuning.
int scaleCents(int row, int degree);
int scaleKeyCorrection(int row, int key);
int stretchCents(int note);

// Pitch (1/256 semitone relative to the sample's root) → phase increment in 1/8192 sample.
// x is clamped to -32768..24575.
inline int32_t pitchToIncrement(int32_t x) {
  const int32_t i = std::clamp(x, -32768, 24575) + 32768;  // i >> 8 <= 223
  const int32_t c = detail::kCoarse.v[i >> 8];
  return c + static_cast<int32_t>((int64_t{detail::kFine.v[i & 255]} * c) >> 16);
}

// Pan: position (0..32767) of a pan value 0-127 and the constant-power gains at p >> 8.
inline int32_t panPosition(int value) { return detail::kPanPosition(value); }
inline int16_t panLeft(int index) { return detail::kPanGains.left(index); }
inline int16_t panRight(int index) { return detail::kPanGains.right(index); }

// Controller curves (128 entries; values above 127, "not set", give 0).
inline int32_t unipolarCurve(int value) {
  return static_cast<unsigned>(value) > 127 ? 0 : detail::kUnipolar.v[value];
}
inline int32_t bipolarCurve(int value) { return static_cast<unsigned>(value) > 127 ? 0 : detail::kBipolar.v[value]; }
// The signed depth curve of the pitch modulation, indexed by a signed byte.
inline int32_t depthCurve(int depth) {
  depth = std::clamp(depth, -128, 127);
  return depth < 0 ? -detail::kDepth.v[-depth] : detail::kDepth.v[depth];
}

// Envelope segment rate of a time index 0-99, and the exponential time factor (index 0-255,
// 256 at 128).
int32_t envelopeRate(int time);
int32_t timeFactor(int index);
// LFO: rate of index 0-99, fade-in increment of index 0-99.
int32_t lfoRate(int index);
int32_t lfoFadeIn(int index);
int32_t lfoSine(int phase16);  // one cycle over 16 bits, -0x4000..0x3FFF
// Portamento rate (1/256 semitone per control period) of index 0-127.
int32_t portamentoRate(int index);
// Tempo source: a 16-bit value of the integer tempo - 30.
inline int32_t tempoSource(int index) { return detail::kTempo(index); }

// Filter: coefficient of a cutoff value, resonance limit and gain compensation (33 entries
// each, indexed by value >> 10 and interpolated). The coefficient: a := cutoff / 4 × 331, at
// index a >> 19 interpolated in eighths, 0 above a = 0xFFFFFFF (cutoff / 4 above 810983), so
// that a is a 32-bit product.
inline int32_t filterCoefficient(int64_t cutoff) {
  if (cutoff < 0) return detail::kFilter(0);
  const int64_t quarter = cutoff >> 2;
  if (quarter > 0xFFFFFFF / 331) return 0;
  const int32_t a = static_cast<int32_t>(quarter) * 331;
  const int i = a >> 19, f = (a >> 16) & 7;  // i + 1 <= 512
  return detail::kFilter.v[i] + ((detail::kFilter.v[i + 1] - detail::kFilter.v[i]) * f >> 3);
}
inline int32_t resonanceLimit(int32_t k) { return detail::interpolate33(detail::kResonanceLimit, k); }
inline int32_t resonanceCompensation(int32_t rho) { return detail::interpolate33(detail::kCompensation, rho); }

}  // namespace tables
}  // namespace tonegen
