#pragma once
// Effect number 80, overdrive + chorus/flanger: the routing switch off runs the chorus/flanger
// into the distortion (the modulation is distorted), on runs the distortion into the
// chorus/flanger, whose crossfade then mixes the distorted signal with its tap (subtracted
// while the output-mode switch is off). The second stage takes the first one's output of the
// previous frame; DMod slot 0 moves the distortion level.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxChainChorus.h"
#include "audio/fx/FxDriveStage.h"

namespace audio {

class CFx080Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamHiGainOn = 32, kParamDrive, kParamOutputLevel, kParamEQLowCutoff, kParamEQLowGain,
    kParamEQMid1Cutoff, kParamEQMid1Q, kParamEQMid1Gain, kParamEQMid2Cutoff, kParamEQMid2Q,
    kParamEQMid2Gain, kParamFLFOFreq, kParamFLFOWaveform, kParamFDelayTime, kParamFDepth,
    kParamFFeedback, kParamChoFlngWetDry, kParamFOutputMode, kParamRouting,
    kParamLast = kParamRouting
  };
  struct SState {
    SFxDriveStage drive;
    float chorusOut, driveOut;
    int32_t driveFirst;  // all bits: overdrive, then chorus/flanger
    int32_t invert;      // all bits: the tap is subtracted in the last stage's mix
    SFxChainChorus chorus;
  };

  CFx080Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  float tailSeconds() const override { return 60.0f; }  // the barely leaking input high-pass
  void advanceCounters(uint32_t frames) override;
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  SFxDriveSettings m_drive;
  SFxChainChorusSettings m_chorus;
};

}  // namespace audio
