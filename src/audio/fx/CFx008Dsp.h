#pragma once
// Effect number 8, seven-band graphic EQ: trim and seven peaking sections with Q 1 at the
// centres of one of twelve band layouts. Two chains, the same input.
#include "audio/fx/TFxEqDsp.h"

namespace audio {

class CFx008Dsp : public TFxEqDsp<7> {
 public:
  enum : int { kParamBandType = 32, kParamTrim, kParamBand1Gain, kParamLast = 40 };
  static constexpr int kLayouts = 12;

  CFx008Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  float setParam(int id, int offset, float v) override;

  int layout() const { return m_layout; }
  static float layoutCentre(int layout, int band);

 private:
  void takeDefaults() override;

  int m_layout = 0;
};

}  // namespace audio
