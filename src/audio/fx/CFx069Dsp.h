#pragma once
// Effect number 69, compressor + two-tap delay: the routing switch off (the stored default)
// runs the compressor into the delay stage, on runs the delay stage into the compressor with
// the output taken from the compressor; the second stage takes the first one's output of the
// previous sample. The delay damps every pass through its loop.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxChainCompressor.h"
#include "audio/fx/FxChainDelay.h"

namespace audio {

class CFx069Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamSensitivity = 32, kParamAttack, kParamOutputLevel, kParamEQTrim, kParamPreLEQGain,
    kParamPreHEQGain, kParamDTap1DelayTime, kParamDTap1Level, kParamDTap2DelayTime,
    kParamDFeedback, kParamHighDamp, kParamMtDelayWetDry, kParamRouting,
    kParamLast = kParamRouting
  };
  struct SState {
    SFxCompressorChannel comp;
    float compOut, delayOut;
    int32_t delayFirst;  // all bits: delay, then compressor
    SFxChainDelay delay;
  };

  CFx069Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  float tailSeconds() const override { return m_delay.tailSeconds(common().sampleRate) + 0.05f; }
  void advanceCounters(uint32_t frames) override;
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  SFxChainCompSettings m_comp;
  SFxChainDelaySettings m_delay;
};

}  // namespace audio
