#pragma once
// The loop laws the feedback delays share: loop damping (a high-damp low-pass followed by a
// low-damp high-pass normalised to unity at Nyquist), the feedback target with its DMod and
// its ceiling, the input-level gain under a DMod, and tap lengths from milliseconds or note
// values that always stay inside their ring.
#include <cstdint>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {

// 1 - 2^-15: a feedback of 100 % still decays.
constexpr float kFxFeedbackCeiling = 0.9999695f;

// a of the high-damp low-pass: 1 (transparent) above 20000 Hz.
float fxHighDampCoeff(float hz, float fs);
// c of the low-damp high-pass, negative.
float fxLowDampCoeff(float hz, float fs);

// One pass of the loop filters; lp and hp are the filter states, hp also the output.
inline float fxDampTick(float u, float a, float c, float& lp, float& hp) {
  const float d = a * (u - lp);
  lp += d;
  hp = 0.5f * d - c * (hp + 0.5f * d);
  return hp;
}

// clamp(feedback + A x V x 0.01, -1, 1) x ceiling; A the normalised amount over -100..100.
float fxFeedbackTarget(float feedback, float amount, float effective);
// 1 without a source; else 1 + k (V - 1) for k > 0, 1 + k V for k <= 0, limited to lo..1.
float fxInputLevelGain(int32_t source, float depth, float effective, float lo);

// truncate(fs x 0.001 x ms) with ms first limited to 0..maxMs and the result to limit.
uint32_t fxMsToSamples(float ms, float maxMs, float fs, uint32_t limit);
// truncate(seconds x rate) of a note length; a tempo of 0, below 0 or not finite, or a
// rate that is not, gives a length of 0 or the limit, never an undefined conversion.
uint32_t fxNoteSamples(int32_t noteIndex, float bpm, float multiple, float rate, uint32_t limit);

// A delay's loop damping as one set: the high-damp coefficient of highHz to each of its lines'
// a[0 .. lines - 1], then the low-damp coefficient of lowHz to each c.
void fxQueueLoopDamping(CFxDsp& dsp, float* a, float* c, int lines, float highHz, float lowHz,
                        int offset);

// Seconds until a loop of this gain and length falls by 120 dB (0 without feedback).
float fxFeedbackTail(float loopGain, uint32_t loopSamples, float fs);

}  // namespace audio
