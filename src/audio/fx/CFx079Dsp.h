#pragma once
// Effect number 79, overdrive + amp simulator: the routing switch off runs the distortion
// (with its amp EQ) into the amp, on runs the amp (its output times four) into the
// distortion; the second stage takes the first one's output of the previous sample. DMod
// slot 0 moves the distortion level.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxAmpCore.h"
#include "audio/fx/FxDriveStage.h"

namespace audio {

class CFx079Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamHiGainOn = 32, kParamDrive, kParamOutputLevel, kParamEQLowCutoff, kParamEQLowGain,
    kParamEQMid1Cutoff, kParamEQMid1Q, kParamEQMid1Gain, kParamEQMid2Cutoff, kParamEQMid2Q,
    kParamEQMid2Gain, kParamAmpType, kParamRouting, kParamLast = kParamRouting
  };
  struct SState {
    SFxDriveStage drive;
    SFxAmpVoicing voicing;
    SFxAmpChannel amp;
    float driveOut, ampOut;
    int32_t ampFirst;  // all bits: amp, then overdrive
  };

  CFx079Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  float tailSeconds() const override { return 60.0f; }  // the barely leaking input high-pass
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  SFxDriveSettings m_drive;
  int m_ampType = 0;
};

}  // namespace audio
