#pragma once
// Effect number 82, overdrive + two-tap delay: the distortion (with its amp EQ) feeds the
// delay stage in the same frame; the stage's balance mixes the distorted signal with the
// echoes, and the delay damps every pass through its loop. DMod slot 0 moves the distortion
// level.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxChainDelay.h"
#include "audio/fx/FxDriveStage.h"

namespace audio {

class CFx082Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamHiGainOn = 32, kParamDrive, kParamOutputLevel, kParamEQLowCutoff, kParamEQLowGain,
    kParamEQMid1Cutoff, kParamEQMid1Q, kParamEQMid1Gain, kParamEQMid2Cutoff, kParamEQMid2Q,
    kParamEQMid2Gain, kParamDTap1DelayTime, kParamDTap1Level, kParamDTap2DelayTime,
    kParamDFeedback, kParamHighDamp, kParamMtDelayWetDry, kParamLast = kParamMtDelayWetDry
  };
  struct SState {
    SFxDriveStage drive;
    SFxChainDelay delay;
  };

  CFx082Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  float tailSeconds() const override { return 60.0f; }  // the barely leaking input high-pass
  void advanceCounters(uint32_t frames) override { st().delay.ring.writePos += frames; }
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  SFxDriveSettings m_drive;
  SFxChainDelaySettings m_delay;
};

}  // namespace audio
