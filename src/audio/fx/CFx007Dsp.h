#pragma once
// Effect number 7, four-band parametric EQ: trim and four sections; band 1 can be a low
// shelf, band 4 a high shelf; DMod slot 0 moves band 2's gain. Two chains, the same input.
#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxEqCore.h"

namespace audio {

class CFx007Dsp : public CFxDsp {
 public:
  enum : int {
    kParamTrim = 32,
    kParamBand1Type,
    kParamBand4Type,
    kParamBand1Cutoff,  // then Q and gain of band 1, and the same for bands 2, 3, 4
    kParamLast = 46,
  };
  static constexpr int kBands = 4;
  struct SState {
    float trim;
    SBiquadCoeffs bands[kBands];
    TFxEqChannel<kBands> channel[2];
  };

  CFx007Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  float getParam(int id) const override;
  float getDefaultParam(int id) const override;
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  SFxConvTable conversionTable() const override;
  float tailSeconds() const override { return 4.0f; }  // a band kept just below fs/2 rings long

  const SState& state() const { return *m_state; }
  // Band 2's gain with DMod slot 0, in dB.
  float band2Db() const;

 private:
  void takeDefaults();
  void writeBand(int band, int offset);

  float m_params[kParamLast - kParamClassFirst + 1];
  SState* m_state;
  SFxEqBand m_bands[kBands];
};

}  // namespace audio
