#pragma once
// Effect number 65, compressor + overdrive: the routing switch off runs the distortion (with
// its amp EQ) into the compressor, on runs the compressor into the distortion; the second
// stage takes the first one's output of the previous sample. DMod slot 0 moves the
// distortion level.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxChainCompressor.h"
#include "audio/fx/FxDriveStage.h"

namespace audio {

class CFx065Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamSensitivity = 32, kParamAttack, kParamCompOutputLevel, kParamHiGainOn, kParamDrive,
    kParamOutputLevel, kParamEQLowCutoff, kParamEQLowGain, kParamEQMid1Cutoff, kParamEQMid1Q,
    kParamEQMid1Gain, kParamEQMid2Cutoff, kParamEQMid2Q, kParamEQMid2Gain, kParamRouting,
    kParamLast = kParamRouting
  };
  struct SState {
    SFxCompressorChannel comp;
    SFxDriveStage drive;
    float compOut, driveOut;
    int32_t compFirst;  // all bits: compressor, then overdrive
  };

  CFx065Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  // The input high-pass barely leaks: what it holds after loud input fades very slowly.
  float tailSeconds() const override { return 60.0f; }
  void advanceCounters(uint32_t frames) override { st().comp.counter += frames; }
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  SFxChainCompSettings m_comp;
  SFxDriveSettings m_drive;
};

}  // namespace audio
