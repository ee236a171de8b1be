#pragma once
// Effect number 8, seven-band graphic EQ: trim and seven peaking sections with Q 1 at the
// centres of one of twelve band layouts. Two chains, the same input.
#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxEqCore.h"

namespace audio {

class CFx008Dsp : public CFxDsp {
 public:
  enum : int { kParamBandType = 32, kParamTrim, kParamBand1Gain, kParamLast = 40 };
  static constexpr int kBands = 7;
  static constexpr int kLayouts = 12;
  struct SState {
    float trim;
    SBiquadCoeffs bands[kBands];
    TFxEqChannel<kBands> channel[2];
  };

  CFx008Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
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
  int layout() const { return m_layout; }
  static float layoutCentre(int layout, int band);

 private:
  void takeDefaults();
  void writeBand(int band, int offset);

  float m_params[kParamLast - kParamClassFirst + 1];
  SState* m_state;
  int m_layout = 0;
  SFxEqBand m_bands[kBands];
};

}  // namespace audio
