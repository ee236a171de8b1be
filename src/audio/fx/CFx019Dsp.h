#pragma once
// Ensemble (effect number 19): three voices read one delay line at 20 ms plus a slow and a
// fast triangle LFO, the voices a quarter cycle apart; left is voices 1 and 2, right
// voices 2 and 3. The rates are fixed multiples of one speed value.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxDelayLine.h"

namespace audio {

struct SFx019State {
  // Written through the change queue.
  uint32_t slowIncrement, fastIncrement;
  float fastWeight;
  float baseDelay;  // samples, the same for the three voices
  float depth;      // samples; can be negative on the steep segment (the read limits it)
  // Running.
  uint32_t slowPhase, fastPhase;
  uint32_t offsetA, offsetB;  // a quarter cycle back and forward
  float slowWeight;
  TDelayRing<4096> ring;
};

class CFx019Dsp : public CFxParamDsp {
 public:
  enum : int { kParamLFOFreq = 32, kParamDepth, kParamShimmer, kParamLast = kParamShimmer };

  CFx019Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx019State& state() const { return *fxClassState<SFx019State>(workBuffer()); }
  // The speed after DMod slot 0 (1..100) and the depth in samples for the current settings.
  float speed() const;
  float depthSamples() const;

 private:
  static constexpr int kFirst = kParamLFOFreq;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx019State& st() { return *fxClassState<SFx019State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  void commonParamChanged(int id, int offset) override;
  void restartState() override;
  void deriveAll() override;
  void writeRates(int offset);
  void writeDepth(int offset);
};

}  // namespace audio
