#pragma once
// Effect number 45, the two-tap delay: a left and a right line in one interleaved memory,
// each read by two taps, feedback from the second tap through the loop damping, four
// routing modes and a spread cross-fade at the output.
#include "audio/fx/CFxClassParamsDsp.h"

namespace audio {

class CFx045Dsp : public CFxClassParamsDsp {
 public:
  static constexpr uint32_t kTypeTag = 0x64743032;  // 'dt02'
  static constexpr uint32_t kFrames = 32768;        // frames of the stereo memory
  static constexpr uint32_t kMask = kFrames - 1;

  struct SRecord {
    uint32_t d[4];          // d0, d1 left line; d2, d3 right line
    float a[4], lp[4], c[4], hp[4];
    int32_t fbSame[2];      // -1: a line feeds back its own second tap
    int32_t outSame[2];     // -1: a side's first tap is its own line's
    float fb[4];            // last second-tap reads: the feedback sources
    float gain[4];          // gTap2L, gTap1L, gTap2R, gTap1R
    float spread[4];
    uint32_t mask[4];
    uint32_t writeCount;
    uint32_t pad[3];
  };
  struct SState {
    SRecord r;
    float memory[2 * kFrames];
  };

  CFx045Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  uint32_t typeTag() const override { return kTypeTag; }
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

 private:
  void restartRecord();
  void setDefaults();
  void queueTaps(int offset);
  void queueFeedback(int offset);
  void queueInputGain(int offset);
  void queueSpread(int offset);
  void queueDamping(int offset);

  SState* m_state;
  float m_feedback, m_inputDepth, m_highHz, m_lowHz, m_spread;
  int32_t m_tapMs[4];
};

}  // namespace audio
