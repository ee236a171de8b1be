#pragma once
// The chorus/flanger stage of the chain effects: one LFO-modulated tap on a mono line with
// undamped feedback of the tap, and a bipolar crossfade between the stage's dry signal and
// the tap (+-50 % give 0.75 of each, the tap inverted for negative settings).
#include <cstdint>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxLfo.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {

struct SFxChainChorus {
  float baseDelay, depth;  // samples
  float feedback;
  float wet, dry;          // the crossfade
  int32_t triangle;        // 0 sine shape, -1 triangle
  uint32_t increment, phase;
  float lastTap;           // the feedback source
  TDelayRing<2048> ring;   // the longest read is 14 + 10 ms

  // Writes x plus the fed-back tap, reads the modulated tap and returns it.
  float tap(float x);
  float mix(float dryIn, float t) const { return dryIn * dry + t * wet; }
  void clear();  // ring and phase; the last tap and the write position stay
};

struct SFxChainChorusSettings {
  float lfoFreq = 25.0f;       // rate curve step 1..230
  bool sine = false;           // the waveform switch
  float delayStep = 0.0f;      // chain base-delay step 0..115
  float depthPercent = 50.0f;
  float feedbackPercent = -50.0f;
  float wetDryPercent = 50.0f;  // -100..100

  enum { kLfoFreq, kWaveform, kDelayTime, kDepth, kFeedback, kWetDry };
  // Parameter k (above) with its value on its row.
  void set(int k, float value);
  void write(CFxWriteSet& set, const SFxChainChorus& stage, float fs) const;
  // Seconds until the fed-back tap has fallen by 120 dB.
  float tailSeconds(float fs) const;
};

// The longest tap the stage reads, in seconds (for the tails).
float fxChainChorusLongest(float fs);

}  // namespace audio
