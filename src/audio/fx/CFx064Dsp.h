#pragma once
// Effect number 64, compressor + amp simulator: the routing switch off runs the amp first
// (its output doubled) into the compressor, on runs the compressor into the amp; the second
// stage takes the first one's output of the previous sample.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxAmpCore.h"
#include "audio/fx/FxChainCompressor.h"

namespace audio {

class CFx064Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamSensitivity = 32, kParamAttack, kParamCompOutputLevel, kParamEQTrim,
    kParamPreLEQGain, kParamPreHEQGain, kParamAmpType, kParamRouting,
    kParamLast = kParamRouting
  };
  struct SState {
    SFxCompressorChannel comp;
    SFxAmpVoicing voicing;
    SFxAmpChannel amp;
    float compOut, ampOut;
    int32_t compFirst;  // all bits: compressor, then amp
  };

  CFx064Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  float tailSeconds() const override { return 0.55f; }
  void advanceCounters(uint32_t frames) override { st().comp.counter += frames; }
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  SFxChainCompSettings m_comp;
  int m_ampType = 0;
};

}  // namespace audio
