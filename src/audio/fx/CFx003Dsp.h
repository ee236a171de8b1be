#pragma once
// Effect number 3, limiter: a ratio curve above a threshold, attack and release, an optional
// peaking EQ in the detector path, a trigger monitor that returns the detector signal, and an
// output gain adjust that DMod slot 0 moves. No look-ahead; two channels, the same input.
#include <cstdint>

#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxFilters.h"

namespace audio {

class CFx003Dsp : public CFxClassParamsDsp {
 public:
  enum : int {
    kParamEnvelopeSelect = 32,
    kParamRatio,
    kParamThreshold,
    kParamAttack,
    kParamRelease,
    kParamSidePEQInsert,
    kParamTriggerMonitor,
    kParamSidePEQFc,
    kParamSidePEQQ,
    kParamSidePEQGain,
    kParamGainAdjust,
    kParamLast = kParamGainAdjust,
  };
  static constexpr float kCeiling = 0.99999994f;
  struct SChannel {
    float decay, ceiling;
    float weight;  // the detector's sum of weights for this side
    float slope, threshold, attack, release;
    int32_t useInput;  // 0: the detector takes the side-chain EQ; all bits: the input
    int32_t normal;    // 0: the detector signal is returned (trigger monitor)
    SBiquadCoeffs eq;
    SBiquadState eqMem;
    float peak, envelope, gain;
  };
  struct SState {
    SChannel channel[2];
  };

  CFx003Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override { return 0.05f; }

  const SState& state() const { return *m_state; }
  // The level of the gain adjust with DMod slot 0, in dB (-39 mutes).
  float levelDb() const;

 private:
  void takeDefaults();
  void writeSideEq(int offset);
  void writeLevel(int offset);

  SState* m_state;
  float m_fc = 100.0f, m_q = 5.0f, m_eqGain = 1.0f, m_w0 = 0.0f, m_k = 0.0f;
  float m_gainAdjust = 5.0f, m_attackMs = 1.35f, m_releaseMs = 123.0f;
};

}  // namespace audio
