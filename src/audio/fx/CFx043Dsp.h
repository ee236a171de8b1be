#pragma once
// Effect number 43, the L/C/R delay with its tap times in milliseconds (up to 1360 ms).
#include "audio/fx/CFxLcrDelayDsp.h"

namespace audio {

class CFx043Dsp : public CFxLcrDelayDsp {
 public:
  static constexpr uint32_t kTypeTag = 0x6C637231;  // 'lcr1'
  static constexpr uint32_t kLineMask = 65535;

  CFx043Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

 protected:
  float setTapParam(int id, float v) override;
  uint32_t tapSamples(int k) const override;
  void setTapDefaults() override;

 private:
  float m_tapMs[3];  // L, C, R
};

}  // namespace audio
