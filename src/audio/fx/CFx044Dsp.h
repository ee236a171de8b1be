#pragma once
// Effect number 44, the stereo/cross delay with its left and right times in milliseconds
// (up to 680 ms) and a spread cross-fade at the output.
#include "audio/fx/CFxStereoDelayDsp.h"

namespace audio {

class CFx044Dsp : public CFxStereoDelayDsp {
 public:
  static constexpr uint32_t kTypeTag = 0x73746431;  // 'std1'

  CFx044Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

 protected:
  float setOwnParam(int id, int offset, float v) override;
  uint32_t tapSamples(int k) const override;
  void setOwnDefaults() override;

 private:
  int32_t m_ms[2];
};

}  // namespace audio
