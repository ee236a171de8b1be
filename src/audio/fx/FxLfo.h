#pragma once
// The modulation LFO of the chorus-type effects: a 32-bit phase accumulator (one cycle is
// the full unsigned range, so it wraps without overflow), a parabolic sine or a triangle as
// its unit shape with an optional bend, and the rate law that turns the rate parameters
// (free-running or locked to the tempo) into the phase increment.
#include <cstdint>

#include "audio/fx/FxWorkBuffer.h"

namespace audio {

struct SFxLfo {
  uint32_t increment;  // added every frame
  uint32_t offsetR;    // added to the phase for the right channel
  uint32_t phase;
};

inline void fxLfoStep(SFxLfo& lfo) { lfo.phase += lfo.increment; }

// The phase as -1 <= p < 1.
inline float fxLfoPhaseValue(uint32_t phase) {
  return float(int32_t(phase)) * (1.0f / 2147483648.0f);
}

// Unit shape B in 0..1: triangle |p|; parabolic sine 0.5 at p = 0, 0 at 0.5, 1 at -0.5.
inline float fxLfoShape(float p, bool triangle) {
  const float a = p < 0.0f ? -p : p;
  return triangle ? a : 0.5f + 2.0f * p * (a - 1.0f);
}

// Bend k in -1..1: 1 gives B^2, -1 gives B (2 - B), 0 leaves B.
inline float fxLfoBend(float b, float k) { return b * (1.0f + k * (b - 1.0f)); }

constexpr float kFxLfoMinHz = 0.02f;
constexpr float kFxLfoMaxHz = 20.0f;

// truncate(2^32 / fs x hz), saturating at 0 and at half a cycle per frame (any faster rate
// aliases): a tempo far out of range cannot wrap the increment.
uint32_t fxLfoIncrement(float hz, float fs);
// Right-channel phase offset for a phase difference in degrees (-180..180): -deg x 2^32/360,
// saturated, so +180 and -180 both give half a cycle.
uint32_t fxLfoPhaseOffset(float degrees);

// The rate parameters of a class with a free-running or tempo-locked LFO.
struct SFxLfoRate {
  bool bpmSync = false;
  float bpm = 39.0f;       // 39..240; below 40 the system tempo
  int32_t baseNote = 6;    // index into tempoNoteRates, 2..9
  int32_t times = 4;       // note values per cycle, 1..16
  float lfoFreq = 50.0f;   // curve step 1..230
};

// The rate parameters from their normalised values, which every class with this law keeps
// in the same order: LFOFreq (1..230), BPMMIDISync, BPM (39..240), BPMBaseNote (2..9),
// BPMTimes (1..16).
SFxLfoRate fxLfoRateFromParams(const float* normalised);
// What setParam returns for rate parameter k (0..4 in that order): switches 1 or 0, the
// base note and times as their chosen index normalised, the others v.
float fxLfoRateParamResult(int k, float v);

constexpr float kFxRateDModSpan = 115.0f;  // DMod slot 0 amount spans -115..115 curve steps

// The LFO rate in Hz. Free-running: the rate curve of lfoFreq plus the signed curve of DMod
// slot 0, limited to 0.02..20 Hz. Synced: the note rate at the BPM parameter, or at the
// system tempo held in the common area when it is below 40; DMod has no effect.
float fxLfoRateHz(const SFxLfoRate& rate, const SFxCommonArea& common);

}  // namespace audio
