#pragma once
// Effect number 2, compressor: trim and shelving pre-EQ, a look-ahead of 0.58 ms on the
// compressed path, a peak and smoothed envelope of the input, make-up gain and an output level
// that DMod slot 0 moves. Two channels fed with the same input.
#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxCompressorCore.h"

namespace audio {

class CFx002Dsp : public CFxDsp {
 public:
  enum : int {
    kParamEnvelopeSelect = 32,
    kParamSensitivity,
    kParamAttack,
    kParamEQTrim,
    kParamPreLEQGain,
    kParamPreHEQGain,
    kParamOutputLevel,
    kParamLast = kParamOutputLevel,
  };
  struct SState {
    SFxCompressorChannel channel[2];
  };

  CFx002Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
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
  float tailSeconds() const override { return 0.05f; }
  void advanceCounters(uint32_t frames) override;

  const SState& state() const { return *m_state; }

 private:
  void takeDefaults();
  void writeShelf(bool high, int offset);
  void writeLevel(int offset);

  float m_params[kParamLast - kParamClassFirst + 1];
  SState* m_state;
  float m_lowK = 0.0f, m_highK = 0.0f;
  float m_lowDb = 0.0f, m_highDb = 0.0f;
  float m_level = 0.35f;
  float m_attackMs = 2.1f;
};

}  // namespace audio
