#pragma once
// Modulated pitch shifter (effect number 39): a two-tap delay-line shifter moves the send by
// up to +-100 cents, an LFO (triangle or square) swings the shift by up to +-100 cents more,
// and one pan control places the shifted signal and the unshifted input across the field.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxLfo.h"

namespace audio {

struct SFx039State {
  // Written through the change queue.
  float depthSlope;   // slope difference the LFO sweeps, 2^-22 samples per sample
  int32_t triangle;   // -1 triangle, 0 square
  SFxLfo lfo;         // offsetR unused
  int32_t baseSlope;  // slope of the static shift
  float gainPitchL, gainPitchR, gainDirectL, gainDirectR;
  // Running.
  uint32_t position;  // tap A's phase; tap B is half a cycle on
  TDelayRing<32768> ring;
};

class CFx039Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamPitchShift = 32, kParamLFOWaveform, kParamLFOFreq, kParamBPMMIDISync, kParamBPM,
    kParamBPMBaseNote, kParamBPMTimes, kParamDepth, kParamPan, kParamLast = kParamPan
  };
  static constexpr int kSlopeCells = 40;  // 10-cent cells from -200 to +200 cents

  CFx039Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx039State& state() const { return *fxClassState<SFx039State>(workBuffer()); }
  float lfoRateHz() const { return rateLawHz(kParamLFOFreq); }
  // The change of the tap delay per sample (2^-22 samples) that shifts by the given cents,
  // interpolated in the 10-cent cells; the cents are limited to +-200.
  float slope(float cents) const;
  // The LFO's swing in cents after DMod slot 1, -100..100.
  float depthCents() const;

 private:
  static constexpr int kFirst = kParamPitchShift;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx039State& st() { return *fxClassState<SFx039State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  void commonParamChanged(int id, int offset) override;
  uint32_t* rateIncrement() override { return &st().lfo.increment; }
  void restartState() override;
  void deriveAll() override;
  void writeSlopes(int offset);
  void writePan(int offset);

  float m_slopeTable[kSlopeCells + 1];
};

}  // namespace audio
