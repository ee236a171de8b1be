#pragma once
// The two-line feedback delay shared by effect numbers 44 and 50: a left and a right line in
// one interleaved memory, each with its own time and feedback, damped on the tap (so the
// first echo is damped too), routed stereo (each line feeds itself) or cross (each feeds the
// other), with a spread cross-fade at the output. The classes differ in how the times are
// given (milliseconds, or note values at a tempo).
#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxDelayLoop.h"

namespace audio {

class CFxStereoDelayDsp : public CFxClassParamsDsp {
 public:
  static constexpr uint32_t kFrames = 32768;
  static constexpr uint32_t kMask = kFrames - 1;

  struct SRecord {
    uint32_t d[4];  // -, dL, dR, -
    float a[4], lp[4], c[4], hp[4];
    int32_t same[2];  // -1: a line feeds itself (stereo); 0: the other (cross)
    uint32_t pad0[2];
    float fb[4];      // damped taps: feedback sources and outputs
    float spread[4];
    uint32_t mask[4];  // write, left, right, -
    uint32_t writeCount;
    uint32_t pad1[3];
  };
  struct SState {
    SRecord r;
    float memory[2 * kFrames];
  };

  struct SLayout {
    const SFxParamRange* ranges;
    int count;
    int feedback[2];  // IDs of the left and right feedback (DMod 0 and 1)
    int highDamp, lowDamp, inputDepth;  // input depth on DMod 2
    bool stereoOnly;  // initial image routed stereo with spread 1 (no routing or spread IDs)
  };

  uint32_t typeTag() const override { return m_typeTag; }
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  float getDefaultParam(int id) const override;
  void setTempo(int offset, float bpm) override;
  void applyModulation(int offset) override;
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override { m_state->r.writeCount += frames; }

  const SRecord& record() const { return m_state->r; }

 protected:
  CFxStereoDelayDsp(SFxWorkBuffer* buffer, uint32_t queueSets, uint32_t typeTag,
                    const SLayout& layout, SFxConvTable table);
  // A class's own parameter; v is stored already. Returns what setParam returns.
  virtual float setOwnParam(int id, int offset, float v) = 0;
  // Length of side k (0 left, 1 right) in samples, at most the mask.
  virtual uint32_t tapSamples(int k) const = 0;
  virtual void setOwnDefaults() = 0;
  void queueTap(int k, int offset);
  void queueTaps(int offset);
  SRecord& rec() { return m_state->r; }

 private:
  void restart();
  void setDefaults();
  void queueFeedback(int k, int offset);
  void queueInputGain(int offset);
  void queueDamping(int offset);

  uint32_t m_typeTag;
  SLayout m_layout;
  SState* m_state;
  float m_feedback[2], m_inputDepth, m_highHz, m_lowHz;
};

}  // namespace audio
