#pragma once
// Four-tap modulated chorus (effect number 18): one long mono line read by four taps, each
// with its own time (1..570 ms), depth, level and pan, all swept in phase by one triangle
// LFO; the first tap feeds back into the line. Short times make a four-voice chorus, long
// ones a modulated multi-tap echo.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxDelayLine.h"

namespace audio {

struct SFx018State {
  uint32_t increment;  // written at once
  uint32_t phase;      // the four taps share it: they start together at one rate
  // Written through the change queue.
  float baseDelay[4];  // samples
  float depth[4];      // samples
  float gainL[4], gainR[4];
  // Running.
  float lastTap1;  // feedback source
  TDelayRing<131072> ring;
};

class CFx018Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamLFOFreq = 32,
    kParamTap1Time, kParamTap1Depth, kParamTap1Level, kParamTap1Pan,  // tap n at 33 + 4n
    kParamTap1Feedback = 49, kParamLast = kParamTap1Feedback
  };
  static constexpr int tapTime(int n) { return kParamTap1Time + 4 * n; }
  static constexpr int tapDepth(int n) { return kParamTap1Depth + 4 * n; }
  static constexpr int tapLevel(int n) { return kParamTap1Level + 4 * n; }
  static constexpr int tapPan(int n) { return kParamTap1Pan + 4 * n; }

  CFx018Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx018State& state() const { return *fxClassState<SFx018State>(workBuffer()); }
  float rateHz() const;
  // The loop gain after DMod slot 0, limited below unity.
  float feedbackGain() const;
  static float tapMs(float step);
  static float tapDepthSamples(float step);

 private:
  static constexpr int kFirst = kParamLFOFreq;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx018State& st() { return *fxClassState<SFx018State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  void commonParamChanged(int id, int offset) override;
  void restartState() override;
  void deriveAll() override;
  void writeRate();
  void writeFeedback(int offset);
  void writeTap(int n, int offset);
};

}  // namespace audio
