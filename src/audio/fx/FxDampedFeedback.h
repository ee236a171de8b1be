#pragma once
// Damped feedback of the delay effects: a one-pole low-pass in the loop whose top setting
// switches damping off, and the feedback gain that stays below unity at 100 %.
namespace audio {

constexpr float kFxDampOffHz = 20000.0f;  // above it no damping

// exp(-2 pi hz / fs); 0 (no damping) above 20000 Hz.
float fxDampCoefficient(float hz, float fs);

// Feedback in % (-100..100) as the loop gain; 100 % never reaches unity.
inline float fxFeedbackGain(float percent) { return percent / 100.0f * 0.99996943f; }

// What a feedback loop writes into its line is held to -1..0.99999994 (just below 1.0).
inline float fxClampLoop(float w) {
  return w > 0.99999994f ? 0.99999994f : (w < -1.0f ? -1.0f : w);
}

// The value written into the line: the input plus fb times the low-passed previous read.
inline float fxDampedFeedbackWrite(float x, float fb, float c, float& lp, float previousRead) {
  lp = c * lp + (1.0f - c) * previousRead;
  return fxClampLoop(x + fb * lp);
}

}  // namespace audio
