#pragma once
// Stereo phaser (effect number 23): per channel a cascade of four first-order all-pass
// stages whose common coefficient the LFO sweeps around a manual offset, with damped
// feedback from the cascade's output to its input. The return is the all-pass output; the
// notches appear where the processor adds it to the dry signal.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxLfo.h"

namespace audio {

struct SFx023State {
  // Written through the change queue.
  int32_t triangle;  // 0 sine shape, -1 triangle
  float bend;
  float dampCoef;
  float feedback;
  float manual;      // 0..1
  SFxLfo lfo;
  // Running, per channel: the cascade input and the four stage outputs of the last frame,
  // the damping state, and the coefficient the last frame used.
  float stage[5][2];
  float damped[2];
  float coef[2];
};

class CFx023Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamLFOWaveform = 32, kParamLFOShape, kParamLFOPhase, kParamLFOFreq, kParamBPMMIDISync,
    kParamBPM, kParamBPMBaseNote, kParamBPMTimes, kParamManual, kParamDepth, kParamFeedback,
    kParamHighDamp, kParamLast = kParamHighDamp
  };

  CFx023Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx023State& state() const { return *fxClassState<SFx023State>(workBuffer()); }
  float lfoRateHz() const { return rateLawHz(kParamLFOFreq); }
  // The sweep depth L (0..2) after DMod slot 1: the coefficient spans M x L - manual.
  float sweepDepth() const;

 private:
  static constexpr int kFirst = kParamLFOWaveform;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx023State& st() { return *fxClassState<SFx023State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  void commonParamChanged(int id, int offset) override;
  uint32_t* rateIncrement() override { return &st().lfo.increment; }
  void restartState() override;
  void clearRunning();
  void deriveAll() override;
  void writeSweep(int offset);
};

}  // namespace audio
