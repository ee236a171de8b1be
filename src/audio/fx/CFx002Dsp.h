#pragma once
// Effect number 2, compressor: trim and shelving pre-EQ, a look-ahead of 0.58 ms on the
// compressed path, a peak and smoothed envelope of the input, make-up gain and an output level
// that DMod slot 0 moves. Two channels fed with the same input.
#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxCompressorCore.h"

namespace audio {

class CFx002Dsp : public CFxClassParamsDsp {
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
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override { return 0.05f; }
  void advanceCounters(uint32_t frames) override;

  const SState& state() const { return *m_state; }

 private:
  void takeDefaults();
  void writeShelf(bool high, int offset);
  void writeLevel(int offset);

  SState* m_state;
  SFxShelfSettings m_shelves;
  float m_level = 0.35f;
  float m_attackMs = 2.1f;
};

}  // namespace audio
