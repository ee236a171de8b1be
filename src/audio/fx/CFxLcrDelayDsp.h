#pragma once
// The L/C/R delay shared by effect numbers 43 and 49: one mono line read by a left, a centre
// and a right tap; the centre tap feeds back through the loop damping; each output carries
// its own tap and the centre tap, with a spread cross-fade. The classes differ in how the
// tap lengths are given (milliseconds, or note values at a tempo) and in the line's size.
#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxDelayLoop.h"

namespace audio {

class CFxLcrDelayDsp : public CFxClassParamsDsp {
 public:
  static constexpr uint32_t kLongestLine = 1u << 18;

  struct SRecord {
    uint32_t writeMask;
    uint32_t mask[3];  // L, C, R
    uint32_t d[3];     // L, C, R
    float gL, gR, gC;
    float sL, sR;
    float a, lp, c, hp;
    uint32_t writeCount;
    uint32_t pad[3];
  };
  struct SState {
    SRecord r;
    float line[kLongestLine];
  };

  // Where a class keeps the parameters both share.
  struct SLayout {
    const SFxParamRange* ranges;  // IDs 32 .. 32 + count - 1
    int count;
    int level[3];  // IDs of the L, C, R levels
    int feedback, highDamp, lowDamp, inputDepth, spread;
  };

  uint32_t typeTag() const override { return m_typeTag; }
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  float getDefaultParam(int id) const override;
  void applyModulation(int offset) override;
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override { m_state->r.writeCount += frames; }

  const SRecord& record() const { return m_state->r; }
  uint32_t lineMask() const { return m_mask; }

 protected:
  CFxLcrDelayDsp(SFxWorkBuffer* buffer, uint32_t queueSets, uint32_t typeTag, uint32_t lineMask,
                 const SLayout& layout, SFxConvTable table);
  // A class's own parameter (the tap times); v is stored already. Returns what setParam returns.
  virtual float setTapParam(int id, float v) = 0;
  // Length of tap k (0 L, 1 C, 2 R) in samples, at most the line mask.
  virtual uint32_t tapSamples(int k) const = 0;
  // Restores the class's cached tap settings to their defaults.
  virtual void setTapDefaults() = 0;
  void writeTaps();

 private:
  void restart();
  void setDefaults();
  void queueFeedback(int offset);
  void queueInputGain(int offset);
  void queueDamping(int offset);

  uint32_t m_typeTag;
  uint32_t m_mask;
  SLayout m_layout;
  SState* m_state;
  float m_feedback, m_inputDepth, m_highHz, m_lowHz;
};

}  // namespace audio
