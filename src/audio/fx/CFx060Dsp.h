#pragma once
// Effect number 60, parametric EQ + chorus/flanger: trim and four peaking bands (stepped
// cutoff and Q laws, band 4 kept just below half the sample rate) feed the chorus/flanger
// stage in the same frame; the stage crossfades the equalised signal with its tap, which
// the output-mode switch off subtracts.
#include "audio/fx/CFxChainDsp.h"
#include "audio/fx/FxBiquadCascade.h"
#include "audio/fx/FxChainChorus.h"

namespace audio {

class CFx060Dsp : public CFxChainDsp {
 public:
  enum : int {
    kParamTrim = 32, kParamBand1Cutoff, kParamBand1Q, kParamBand1Gain, kParamBand2Cutoff,
    kParamBand2Q, kParamBand2Gain, kParamBand3Cutoff, kParamBand3Q, kParamBand3Gain,
    kParamBand4Cutoff, kParamBand4Q, kParamBand4Gain, kParamFLFOFreq, kParamFLFOWaveform,
    kParamFDelayTime, kParamFDepth, kParamFFeedback, kParamChoFlngWetDry, kParamFOutputMode,
    kParamLast = kParamFOutputMode
  };
  static constexpr int kBands = 4;
  struct SState {
    float trim;
    SBiquadCoeffs bands[kBands];
    TBiquadCascade<kBands> eq;
    int32_t invert;  // all bits: the tap is subtracted
    SFxChainChorus chorus;
  };

  CFx060Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;
  const SState& state() const { return *fxClassState<SState>(workBuffer()); }
  // Band b's design (cutoff in Hz and Q after the stepped laws) as set.
  float bandCutoff(int b) const { return m_cutoff[b]; }
  float bandQ(int b) const { return m_q[b]; }

 private:
  float setClassParam(int id, int offset, float v) override;
  void deriveAll() override;
  void restartState() override;
  SState& st() { return *fxClassState<SState>(workBuffer()); }
  void writeStages(int offset);

  float m_cutoff[kBands] = {80.0f, 1000.0f, 6400.0f, 16000.0f};
  float m_q[kBands] = {4.0f, 4.0f, 4.0f, 4.0f};
  float m_gainDb[kBands] = {};
  SFxChainChorusSettings m_chorus;
};

// The stepped laws: Q of a step 0..15, and the centre of band 2, 3 or 4 for a step.
float fxChainEqQ(float step);
float fxChainEqCutoff(int band, float step);

}  // namespace audio
