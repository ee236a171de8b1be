#pragma once
// The compressor stage of the chain effects: one channel of the compressor with its detector
// on the stage input itself, the output level in a class lane of the chain. With the send
// EQ the trim and the two shelves shape what the look-ahead ring holds; without it the ring
// takes the input as it is.
#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxCompressorCore.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {

struct SFxChainCompSettings {
  float sensitivity = 50.0f;  // 1..100
  float attackMs = 2.1f;
  float trimDb = 0.0f, lowDb = 0.0f, highDb = 0.0f;

  // The settings in the chains' ID order from Sensitivity; kLevel is the chain's class lane.
  enum { kSensitivity, kAttack, kLevel, kTrim, kLowGain, kHighGain };
  void set(int k, float value);

  // Every word of the stage that follows from the settings and the sample rate.
  void write(CFxWriteSet& set, const SFxCompressorChannel& stage, float fs) const;
};

// With the send EQ: clamp(level x the compressed, equalised input, -1, 1).
inline float fxChainCompressEq(SFxCompressorChannel& c, float x, float level) {
  const float y = level * c.tick(x);
  return y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
}
// Without it.
inline float fxChainCompress(SFxCompressorChannel& c, float x, float level) {
  const float y = level * c.compress(x, x);
  return y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
}

}  // namespace audio
