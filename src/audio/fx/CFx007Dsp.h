#pragma once
// Effect number 7, four-band parametric EQ: trim and four sections; band 1 can be a low
// shelf, band 4 a high shelf; DMod slot 0 moves band 2's gain. Two chains, the same input.
#include "audio/fx/TFxEqDsp.h"

namespace audio {

class CFx007Dsp : public TFxEqDsp<4> {
 public:
  enum : int {
    kParamTrim = 32,
    kParamBand1Type,
    kParamBand4Type,
    kParamBand1Cutoff,  // then Q and gain of band 1, and the same for bands 2, 3, 4
    kParamLast = 46,
  };

  CFx007Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  float setParam(int id, int offset, float v) override;
  float getDefaultParam(int id) const override;

  // Band 2's gain with DMod slot 0, in dB.
  float band2Db() const;

 private:
  void takeDefaults() override;
  SFxEqBand bandDesign(int band) const override;
};

}  // namespace audio
