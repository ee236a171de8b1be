#pragma once
// Stereo flanger (effect number 20): the send through a short delay swept by the LFO (with
// shape bend and a stereo phase offset), each channel's delayed output fed back through a
// damping low-pass into its own line.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxLfo.h"

namespace audio {

struct SFx020State {
  // Written through the change queue; the channels share them.
  float baseDelay;  // samples
  float feedback;
  float dampCoef;
  float depth;      // samples
  int32_t triangle; // 0 sine shape, -1 triangle
  float bend;
  SFxLfo lfo;
  // Running, per channel.
  float lastRead[2];
  float damped[2];
  TDelayRing<32768> ring[2];
};

class CFx020Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamDelayTime = 32, kParamLFOWaveform, kParamLFOShape, kParamLFOPhase, kParamLFOFreq,
    kParamBPMMIDISync, kParamBPM, kParamBPMBaseNote, kParamBPMTimes, kParamDepth,
    kParamFeedback, kParamHighDamp, kParamLast = kParamHighDamp
  };

  CFx020Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx020State& state() const { return *fxClassState<SFx020State>(workBuffer()); }
  float lfoRateHz() const { return rateLawHz(kParamLFOFreq); }

 private:
  static constexpr int kFirst = kParamDelayTime;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx020State& st() { return *fxClassState<SFx020State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  uint32_t* rateIncrement() override { return &st().lfo.increment; }
  void restartState() override;
  void deriveAll() override;
};

}  // namespace audio
