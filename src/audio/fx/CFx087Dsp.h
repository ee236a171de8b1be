#pragma once
// Effect number 87, chorus/flanger + two-tap delay: trim and shelving EQ in front of the
// chorus/flanger's line, whose crossfade mixes the untrimmed input with the tap; the delay
// stage takes that output one frame later, so a tap of length L repeats it L + 1 frames
// later. The delay damps only what returns through tap 2.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxChainChorus.h"
#include "audio/fx/FxChainDelay.h"
#include "audio/fx/FxShelvingEq.h"

namespace audio {

class CFx087Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamFDelayTime = 32, kParamFLFOFreq, kParamFLFOWaveform, kParamFDepth, kParamFFeedback,
    kParamFEQTrim, kParamFLEQGain, kParamFHEQGain, kParamChoFlngWetDry, kParamDTap1DelayTime,
    kParamDTap1Level, kParamDTap2DelayTime, kParamDFeedback, kParamMtDelayWetDry,
    kParamHighDamp, kParamLast = kParamHighDamp
  };
  struct SState {
    float trim;
    SFxShelfPair shelves;
    SFxShelfPairState eq;
    float chorusOut;  // the chorus stage's output of the previous frame
    SFxChainChorus chorus;
    SFxChainDelay delay;
  };

  CFx087Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  SFxChainChorusSettings m_chorus;
  SFxChainDelaySettings m_delay;
};

}  // namespace audio
