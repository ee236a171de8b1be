#pragma once
// Chorus with low/high split (effect number 17): a complementary first-order crossover
// splits the send; the high band feeds a modulated stereo delay with damped feedback. The
// return is the low band, the high band and the damped modulated high band, the latter with
// the sign of the feedback.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxLfo.h"

namespace audio {

struct SFx017State {
  // Written through the change queue.
  float splitCoef;  // c, -0.995..0: the pair's pole is at -c
  float feedback;
  float dampCoef;
  float depth;      // samples; can be negative on the steep segment (the read limits it)
  float preDelay;   // samples
  float lowGain, highGain, wetGain;
  int32_t triangle; // 0 sine shape, -1 triangle
  SFxLfo lfo;
  // Running. Both channels carry the same send, so the crossover runs once.
  float low, high, xPrev;
  float damped[2];
  TDelayRing<16384> ring[2];
};

class CFx017Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamLFOWaveform = 32, kParamLFOPhase, kParamLFOFreq, kParamBPMMIDISync, kParamBPM,
    kParamBPMBaseNote, kParamBPMTimes, kParamPreDelayTime, kParamDepth, kParamSplitPoint,
    kParamFeedback, kParamHighDamp, kParamLowLevel, kParamHighLevel,
    kParamLast = kParamHighLevel
  };

  CFx017Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx017State& state() const { return *fxClassState<SFx017State>(workBuffer()); }
  float lfoRateHz() const { return rateLawHz(kParamLFOFreq); }
  // The crossover coefficient c of a SplitPoint value 1..100.
  static float splitCoefficient(float splitPoint);
  float depthSamples() const;

 private:
  static constexpr int kFirst = kParamLFOWaveform;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx017State& st() { return *fxClassState<SFx017State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  void commonParamChanged(int id, int offset) override;
  uint32_t* rateIncrement() override { return &st().lfo.increment; }
  void restartState() override;
  void deriveAll() override;
  void writeDepth(int offset);
  void writeGains(int offset);
};

}  // namespace audio
