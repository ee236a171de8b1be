#pragma once
// Stereo chorus (effect number 16): trim and shelving EQ, then a delay ring read at two
// LFO-modulated delays, one per output, with a settable phase difference between them.
// Both channels carry the same send, so one ring serves both reads.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxLfo.h"
#include "audio/fx/FxShelvingEq.h"

namespace audio {

struct SFx016State {
  // Written through the change queue.
  float trim;
  SFxShelfPair shelves;
  float preDelay[2];   // samples, left and right
  float depth;         // samples
  int32_t triangle;    // 0 sine shape, -1 triangle
  SFxLfo lfo;
  SFxShelfPairState eq;
  static constexpr uint32_t kRingSize = 32768;
  TDelayRing<kRingSize> ring;
};

class CFx016Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamLFOWaveform = 32, kParamLFOPhase, kParamLFOFreq, kParamBPMMIDISync, kParamBPM,
    kParamBPMBaseNote, kParamBPMTimes, kParamLPreDelayTime, kParamRPreDelayTime, kParamDepth,
    kParamEQTrim, kParamLEQGain, kParamHEQGain, kParamLast = kParamHEQGain
  };

  CFx016Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx016State& state() const { return *fxClassState<SFx016State>(workBuffer()); }
  // The rate the LFO runs at for the current settings, in Hz.
  float lfoRateHz() const { return rateLawHz(kParamLFOFreq); }

 private:
  static constexpr int kFirst = kParamLFOWaveform;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx016State& st() { return *fxClassState<SFx016State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  uint32_t* rateIncrement() override { return &st().lfo.increment; }
  void restartState() override;
  void deriveAll() override;
  void writeDelays(int offset);
  void writeDepth(int offset);
  void writeShelves(int offset);
};

}  // namespace audio
