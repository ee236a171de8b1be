/*
 * Turns normalised rate parameters into a frequency in Hz and that frequency into a 32-bit phase
 * step. fxLfoRateFromParams fills an SFxLfoRate, fxLfoRateHz applies the tempo or the free-running
 * law to it, and fxLfoIncrement scales a rate to the sample rate.
 */
#include "audio/fx/FxLfo.h"

#include <cmath>

#include "audio/fx/FxConversions.h"

namespace audio {
namespace {
constexpr double kCycle = 4294967296.0;  // 2^32
constexpr double kPhaseUnitsPerDegree = 11930465.0;  // 2^32 / 360, rounded down
}  // namespace

uint32_t fxLfoIncrement(float hz, float fs) {
  const double inc = kCycle / double(fs) * double(hz);
  if (!(inc > 0.0)) return 0;  // also NaN
  // 1 Hz at 48000 gives 89478; converting a double beyond the range of uint32_t is undefined, so
  // large values stop here.
  if (inc >= kCycle / 2.0) return 0x7FFFFFFFu;
  return uint32_t(inc);
}

uint32_t fxLfoPhaseOffset(float degrees) {
  const double units = -double(degrees) * kPhaseUnitsPerDegree;
  if (!(units == units)) return 0;
  // +180 degrees gives -2147483700, just outside int32_t, so both ends saturate before the cast.
  if (units >= 2147483647.0) return 0x7FFFFFFFu;
  if (units <= -2147483648.0) return 0x80000000u;
  // Going through int32_t lets a negative offset wrap modulo 2^32; casting a negative double
  // straight to uint32_t is undefined.
  return uint32_t(int32_t(units));
}

SFxLfoRate fxLfoRateFromParams(const float* v) {
  SFxLfoRate r;
  r.lfoFreq = clampFinite(lerpParam(v[0], 1.0f, 230.0f), 1.0f, 230.0f);
  r.bpmSync = paramSwitch(v[1]);
  r.bpm = clampFinite(lerpParam(v[2], 39.0f, 240.0f), 39.0f, 240.0f);
  r.baseNote = valueToIndex(8, 2, v[3]);
  r.times = valueToIndex(16, 1, v[4]);
  return r;
}

float fxLfoRateParamResult(int k, float v) {
  switch (k) {
    case 1: return paramSwitch(v) ? 1.0f : 0.0f;
    case 3: return indexToValue(valueToIndex(8, 0, v), 8, 0);
    case 4: return indexToValue(valueToIndex(16, 0, v), 16, 0);
    default: return v;
  }
}

float fxLfoRateHz(const SFxLfoRate& rate, const SFxCommonArea& common) {
  if (rate.bpmSync) {
    const float bpm = rate.bpm >= 40.0f ? rate.bpm : common.tempo;
    const float times = rate.times < 1 ? 1.0f : float(rate.times);
    return noteRateHz(rate.baseNote, bpm, times);
  }
  const float amount = lerpParam(common.dmodAmount[0], -kFxRateDModSpan, kFxRateDModSpan);
  const float hz = lfoRateCurve(rate.lfoFreq) + signedRateCurve(amount * common.dmodEffective[0]);
  return clampFinite(hz, kFxLfoMinHz, kFxLfoMaxHz);
}

}  // namespace audio
