#pragma once
// Base of the equalisers: a trim and N biquad bands designed from their settings, run on two
// chains fed with the same input. A class keeps its bands' settings and their defaults, and
// may move a band's design (the parametric EQ moves band 2's gain with DMod slot 0).
#include <cmath>
#include <cstdint>

#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxEqCore.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {

template <int N>
class TFxEqDsp : public CFxClassParamsDsp {
 public:
  static constexpr int kBands = N;
  struct SState {
    float trim;
    SBiquadCoeffs bands[N];
    TFxEqChannel<N> channel[2];
  };

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override {
    const float* in = inputs[index];
    const SFxStereoOut out = outputs[index];
    const SFxCommonArea& a = common();
    SState& s = *m_state;
    for (int i = 0; i < frames; ++i) {
      beginFrame(uint32_t(i));
      const float xin = laneInput(in[i]);
      const float x = clampFinite(xin, -1.0f, 1.0f);
      const float w = a.lanes[kLaneDryWet];
      out.left[i] = finishFrame(xin, w * s.channel[0].tick(s.bands, s.trim, x));
      out.right[i] = finishFrame(xin, w * s.channel[1].tick(s.bands, s.trim, x));
    }
  }
  void setSampleRate(float fs) override {
    CFxDsp::setSampleRate(fs);
    for (int b = 0; b < N; ++b) writeBand(b, 0);
  }
  void reset() override {
    CFxDsp::reset();
    for (TFxEqChannel<N>& ch : m_state->channel) ch = TFxEqChannel<N>{};
  }
  void applyModulationNow() override {
    CFxDsp::applyModulationNow();
    SState initial{};
    initial.bands[0].b0 = 1.0f;
    m_state = restartFxClassState(workBuffer(), initial);
    reset();
  }
  void attachWorkBuffer(SFxWorkBuffer* buffer) override {
    CFxDsp::attachWorkBuffer(buffer);
    m_state = fxClassState<SState>(workBuffer());
    takeDefaults();
  }
  float tailSeconds() const override { return 4.0f; }  // a band kept just below fs/2 rings long

  const SState& state() const { return *m_state; }

 protected:
  // The class calls its takeDefaults itself.
  TFxEqDsp(SFxWorkBuffer* buffer, uint32_t queueSets, int count, const SFxParamRange* ranges,
           SFxConvTable table)
      : CFxClassParamsDsp(buffer, queueSets, kParamClassFirst, count, ranges, table),
        m_state(fxClassState<SState>(workBuffer())) {}

  // The values and the bands' settings back to their defaults.
  virtual void takeDefaults() = 0;
  // The design of a band: its settings, unless the class moves them.
  virtual SFxEqBand bandDesign(int band) const { return m_bands[band]; }

  void writeBand(int band, int offset) {
    CFxWriteSet set(*this);
    set.addStruct(&m_state->bands[band], fxEqBandCoeffs(bandDesign(band), common().sampleRate));
    set.queue(offset);
  }
  void writeTrim(float db, int offset) {
    queueFloatChange(offset, &m_state->trim, std::pow(10.0f, db / 20.0f));
  }

  SState* m_state;
  SFxEqBand m_bands[N];
};

}  // namespace audio
