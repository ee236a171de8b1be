#pragma once
// Effect number 50, the stereo delay with its left and right times as note values times a
// multiple, each adjustable by +-2.5 %, at a BPM of its own or (BPM 39) at the processor's
// tempo; routed stereo, without spread.
#include "audio/fx/CFxStereoDelayDsp.h"

namespace audio {

class CFx050Dsp : public CFxStereoDelayDsp {
 public:
  static constexpr uint32_t kTypeTag = 0x73746432;  // 'std2'

  CFx050Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

 protected:
  float setOwnParam(int id, int offset, float v) override;
  uint32_t tapSamples(int k) const override;
  void setOwnDefaults() override;

 private:
  float m_bpm;
  int32_t m_note[2];
  int32_t m_multiple[2];
  float m_adjust[2];
};

}  // namespace audio
