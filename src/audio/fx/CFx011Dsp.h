#pragma once
// Effect number 11, exciter and stereo enhancer: trim and shelving EQ, an exciter made of a
// short fractional delay whose comb difference is blended back, and an enhancer that adds a
// delayed copy of the opposite side, scaled by minus the depth. DMod slots 0, 1 and 2 move
// the blend, the exciter delay and the depth.
#include <cstdint>

#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxCompressorCore.h"

namespace audio {

class CFx011Dsp : public CFxClassParamsDsp {
 public:
  static constexpr uint32_t kTypeTag = 0x65787431;  // 'ext1'
  enum : int {
    kParamBlend = 32,
    kParamPoint,
    kParamDelayL,
    kParamDelayR,
    kParamDepth,
    kParamEQTrim,
    kParamLEQGain,
    kParamHEQGain,
    kParamLast = kParamHEQGain,
  };
  static constexpr uint32_t kExciterFrames = 64;
  static constexpr uint32_t kEnhancerFrames = 16384;
  struct SState {
    SFxTrimmedShelves eq[2];
    int32_t tapL, tapR;  // delays of the cross-fed right (in the left) and left (in the right)
    uint32_t counter;    // counts down
    float exciter[kExciterFrames][4];  // delayed path L, R; comb difference L, R
    float enhancer[kEnhancerFrames][2];
  };

  CFx011Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  uint32_t typeTag() const override { return kTypeTag; }
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override { return 0.1f; }
  void advanceCounters(uint32_t frames) override { m_state->counter -= frames; }

  const SState& state() const { return *m_state; }
  // The exciter delay the point and DMod slot 1 ask for, in samples.
  float pointTarget() const;

 private:
  void takeDefaults();
  void writeBlend(int offset);
  void writePoint(int offset);
  void writeDepth(int offset);
  void writeShelf(bool high, int offset);

  SState* m_state;
  float m_blend = 0.5f, m_point = 2.0f, m_depth = 0.0f;
  SFxShelfSettings m_shelves;
};

}  // namespace audio
