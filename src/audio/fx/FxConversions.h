#pragma once
// Pure conversions shared by the effect classes and the effects processor: normalised
// parameter values (0..1) to indices, values and switches; the level table of the common
// level parameters; piecewise-linear rate and time curves; tempo-synchronised note times.
#include <cstdint>

namespace audio {

constexpr int kFxLevelSteps = 55;              // entries 0..54 are selectable
extern const float fxLevelTable[kFxLevelSteps + 1];
extern const float tempoNoteRates[10];         // notes per beat, thirty-second .. whole

constexpr float kFxPi = 3.1415927f;
constexpr float kFxTwoPi = 6.2831855f;

// Float to int32 towards zero, saturating at the integer range; NaN gives 0.
int32_t saturatingTrunc(float x);
// Limits x to lo..hi; NaN gives lo.
inline float clampFinite(float x, float lo, float hi) {
  if (!(x >= lo)) return lo;  // also NaN
  return x > hi ? hi : x;
}

float normaliseParam(float x, float min, float max);
float lerpParam(float t, float min, float max);
int32_t valueToIndex(int32_t n, int32_t base, float v);
int32_t valueToIndexCentred(int32_t n, int32_t base, float v);
float indexToValue(int32_t i, int32_t n, int32_t base);
inline bool paramSwitch(float v) { return v >= 0.5f; }

float lfoRateCurve(float x);
float signedRateCurve(float x);
float reciprocalCurve(float x);
float delayTimeCurve(float x);
float noteTimeSeconds(int32_t noteIndex, float bpm, float count);
float noteRateHz(int32_t noteIndex, float bpm, float count);

}  // namespace audio
