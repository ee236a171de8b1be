/*
 * Maps effect parameters between normalised values, indices and physical units. The index
 * functions share saturatingTrunc and ClampIndex, so a NaN or oversized value still lands on a
 * valid index, while the note functions clamp only the note index and leave tempo and count to the
 * caller. The functions keep no state, so they can be called in any order and from any thread.
 */
#include "audio/fx/FxConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audio {
// 10^(dB/20): entry 0 silence; 1-6 -56..-36 dB in 4 dB steps; 7-12 -34..-24 dB in 2 dB;
// 13-30 -23..-6 dB in 1 dB; 31-54 -5.5..+6 dB in 0.5 dB (42 is 0 dB); 55 unity, never selected.
const float fxLevelTable[kFxLevelSteps + 1] = {
    0.0f, 0.00158489319f, 0.00251188643f, 0.00398107171f, 0.00630957344f, 0.01f,
    0.0158489319f, 0.0199526231f, 0.0251188643f, 0.0316227766f, 0.0398107171f, 0.0501187234f,
    0.0630957344f, 0.0707945784f, 0.0794328235f, 0.0891250938f, 0.1f, 0.112201845f,
    0.125892541f, 0.141253754f, 0.158489319f, 0.177827941f, 0.199526231f, 0.223872114f,
    0.251188643f, 0.281838293f, 0.316227766f, 0.354813389f, 0.398107171f, 0.446683592f,
    0.501187234f, 0.530884444f, 0.562341325f, 0.595662144f, 0.630957344f, 0.668343918f,
    0.707945784f, 0.749894209f, 0.794328235f, 0.841395142f, 0.891250938f, 0.944060876f,
    1.0f, 1.05925373f, 1.12201845f, 1.18850223f, 1.25892541f, 1.33352143f,
    1.41253754f, 1.49623566f, 1.58489319f, 1.67880402f, 1.77827941f, 1.88364909f,
    1.99526231f, 1.0f,
};

const float tempoNoteRates[10] = {8.0f, 6.0f, 4.0f, 3.0f, 2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.25f};

// Converting an out-of-range float or a NaN to int32_t is undefined, hence the tests first. The
// upper test uses 2^31 because 2147483647 has no exact float.
int32_t saturatingTrunc(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(x);
}

// min and max must differ, as their difference is the divisor; x outside the range gives a result
// outside 0..1.
float normaliseParam(float x, float min, float max) { return (x - min) / (max - min); }
float lerpParam(float t, float min, float max) { return min + t * (max - min); }

// n must be at least 1, or the upper limit n - 1 would be negative.
static int32_t ClampIndex(int32_t i, int32_t n) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); }

// Cuts 0..1 into n equal bins: with n = 4, 0.5 gives 2, and 1.0 gives 4, which is clamped to 3.
int32_t valueToIndex(int32_t n, int32_t base, float v) {
  return base + ClampIndex(saturatingTrunc(float(n) * v), n);
}

// The small offset moves values on a bin edge down: with n = 4, 0.5 gives 2 - 0.125 = 1.875, so
// index 1.
int32_t valueToIndexCentred(int32_t n, int32_t base, float v) {
  return base + ClampIndex(saturatingTrunc(float(n) * v - 1.0f / float(2 * n)), n);
}

// Needs n of at least 2, since n - 1 divides. The 64-bit subtraction cannot overflow; with n = 5
// and base 1, index 3 gives 2/4 = 0.5.
float indexToValue(int32_t i, int32_t n, int32_t base) {
  const int64_t j = std::max<int64_t>(int64_t(i) - base, 0);
  return j < n ? float(j) / float(n - 1) : 1.0f;
}

// The segments meet at their joins: 2 at x = 100, 5 at 160 and 10 at 210. Changing one slope means
// moving the offsets after it.
float lfoRateCurve(float x) {
  if (x < 100) return 0.02f * x;
  if (x < 160) return 2.0f + 0.05f * (x - 100);
  if (x < 210) return 5.0f + 0.1f * (x - 160);
  return 10.0f + 0.5f * (x - 210);
}

// Shapes the magnitude and then restores the sign: -90 gives -(5 + 0.2 * 10) = -7.
float signedRateCurve(float x) {
  const float s = x < 0 ? -1.0f : 1.0f;
  const float a = std::fabs(x);
  float g;
  if (a < 50) g = 0.04f * a;
  else if (a < 80) g = 2.0f + 0.1f * (a - 50);
  else if (a < 105) g = 5.0f + 0.2f * (a - 80);
  else g = a - 95;
  return s * g;
}

// In whole steps the divisor runs from 1.0 to 10.0 in tenths, then from 11 to 50 in ones; from 131
// on the result is 0.
float reciprocalCurve(float x) {
  if (x < 91) return 10.0f / (x + 10.0f);
  if (x < 131) return 1.0f / (x - 80.0f);
  return 0.0f;
}

float delayTimeCurve(float x) { return x < 100 ? 0.1f * x : x - 90.0f; }

static float NoteRate(int32_t i) { return tempoNoteRates[ClampIndex(i, 10)]; }

// At 120 bpm, index 4 (2 notes per beat) and count 1 give 60 / 240 = 0.25 s; noteRateHz gives the
// reciprocal, 4 Hz.
float noteTimeSeconds(int32_t i, float bpm, float count) {
  return 60.0f * count / (bpm * NoteRate(i));
}

float noteRateHz(int32_t i, float bpm, float count) {
  return bpm * NoteRate(i) / (60.0f * count);
}

}  // namespace audio
