#pragma once
// Effect number 1, amp simulator: the input gain and six sections of the chosen amp type,
// a left and a right chain fed with the same input; the wet path is doubled.
#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxAmpCore.h"

namespace audio {

class CFx001Dsp : public CFxClassParamsDsp {
 public:
  enum : int { kParamAmpType = 32 };
  struct SState {
    SFxAmpVoicing voicing;  // shared by both chains
    SFxAmpChannel channel[2];
  };

  CFx001Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override { return 0.5f; }

  const SState& state() const { return *m_state; }
  static int typeOf(float v);

 private:
  void writeVoicing(int type, int offset);

  SState* m_state;
};

}  // namespace audio
