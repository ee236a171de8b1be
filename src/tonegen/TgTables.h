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

// A time or level parameter 0..top moved by a controller value (64: no change; values
// above 127, "not set", change nothing).
int adjusted(int p, int c, int top = 99);

// A channel's level: volume × expression × track volume × 131 >> 21 (100, 127, 127 → 100).
inline int32_t channelLevel(int volume, int expression, int trackVolume) {
  return static_cast<int32_t>(int64_t{volume} * expression * trackVolume * 131 >> 21);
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
int32_t pitchToIncrement(int32_t x);

// Pan: position (0..32767) of a pan value 0-127 and the constant-power gains at p >> 8.
int32_t panPosition(int value);
int16_t panLeft(int index);
int16_t panRight(int index);

// Controller curves (128 entries; values above 127, "not set", give 0).
int32_t unipolarCurve(int value);
int32_t bipolarCurve(int value);
// The signed depth curve of the pitch modulation, indexed by a signed byte.
int32_t depthCurve(int depth);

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
int32_t tempoSource(int index);

// Filter: coefficient of a cutoff value, resonance limit and gain compensation (33 entries
// each, indexed by value >> 10 and interpolated).
int32_t filterCoefficient(int64_t cutoff);
int32_t resonanceLimit(int32_t k);
int32_t resonanceCompensation(int32_t rho);

}  // namespace tables
}  // namespace tonegen
