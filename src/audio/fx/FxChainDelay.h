#pragma once
// The delay stage of the chain effects: one mono line with two taps, feedback from tap 2
// through a one-pole damping low-pass, and its own balance between the stage input and the
// echoes. Tap lengths are whole samples limited to the line when they are set; a tap of 0
// reads the sample written in the same frame.
#include <cstdint>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxDampedFeedback.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {

constexpr uint32_t kChainDelayFrames = 32768;
constexpr uint32_t kChainLongestTap = kChainDelayFrames - 1;

struct SFxChainDelay {
  float feedback, damp;
  uint32_t tap1, tap2;  // samples, 0..32767
  float level1, level2;
  float wet, dry;       // the stage balance
  float lp, last2;      // damping state; tap 2 of the previous frame
  TDelayRing<kChainDelayFrames> ring;

  // Damping on the loop input: every pass is damped, the first echo included.
  float tickDampedLoop(float x, float dryIn) {
    lp = damp * lp + (1.0f - damp) * fxClampLoop(x + feedback * last2);
    ring.write(lp);
    return taps(dryIn);
  }
  // Damping on what returns through tap 2 only: the first echo of each tap is undamped.
  float tickDampedReturn(float x, float dryIn) {
    ring.write(fxDampedFeedbackWrite(x, feedback, damp, lp, last2));
    return taps(dryIn);
  }
  void clear();  // line and filter state; the write position stays

 private:
  float taps(float dryIn) {
    const float t2 = ring.read(tap2 + 1), t1 = ring.read(tap1 + 1);
    last2 = t2;
    return dryIn * dry + (t1 * level1 + t2 * level2) * wet;
  }
};

struct SFxChainDelaySettings {
  float tap1Step = 105.0f, tap2Step = 100.0f;  // 0..138
  float level1 = 0.3f;
  float feedbackPercent = 20.0f;
  float highDampHz = 20001.0f;
  float wetDryPercent = 50.0f;

  // Parameter k of the stage's block: tap 1 time, tap 1 level, tap 2 time, feedback, high
  // damp, delay balance (values on their rows).
  enum { kTap1Time, kTap1Level, kTap2Time, kFeedback, kHighDamp, kWetDry };
  void set(int k, float value);
  void write(CFxWriteSet& set, const SFxChainDelay& stage, float fs) const;
  // Seconds until the echoes have fallen by 120 dB.
  float tailSeconds(float fs) const;
};

// The tap-time law: steps 0..49 are 0..49 ms, 50..99 are 50..295 ms in 5 ms steps, 100..138
// are 300..680 ms in 10 ms steps (a step between two whole steps takes the nearer).
float fxChainTapMs(float step);
// truncate(fs x 0.001 x ms) of a step, limited to the line.
uint32_t fxChainTapSamples(float step, float fs);

}  // namespace audio
