#pragma once
// Effect number 49, the L/C/R delay with its taps as note values times a multiple, at a BPM
// of its own or (BPM 39) at the processor's tempo. Its line holds 2^18 samples (8.19 s at
// 32 kHz), what slow tempos need.
#include "audio/fx/CFxLcrDelayDsp.h"

namespace audio {

class CFx049Dsp : public CFxLcrDelayDsp {
 public:
  static constexpr uint32_t kTypeTag = 0x6C637232;  // 'lcr2'
  static constexpr uint32_t kLineMask = kLongestLine - 1;

  CFx049Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void setTempo(int offset, float bpm) override;

 protected:
  float setTapParam(int id, float v) override;
  uint32_t tapSamples(int k) const override;
  void setTapDefaults() override;

 private:
  float m_bpm;
  int32_t m_note[3];      // note indexes 2..9 of L, C, R
  int32_t m_multiple[3];  // 1..16
};

}  // namespace audio
