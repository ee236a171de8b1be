#pragma once
// Early reflections (effect number 41): trim and shelving pre-equaliser, one long line read
// by 16 reflection taps (a fixed time profile scaled by the ER time, plus the pre-delay;
// gains from one of four reflection types), two series all-passes and one parallel
// all-pass per output. Calls of any length run in chunks of 64 frames.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxShelvingEq.h"

namespace audio {

struct SFx041State {
  // Written through the change queue.
  float trim;
  SFxShelfPair shelves;
  // Written at once.
  uint32_t taps[16];
  float gains[16];
  uint32_t allPass[4];
  float allPassCoeff[4];
  SFxShelfPairState eq;
  TDelayRing<65536> line;
  TDelayRing<2048> allPassLine[4];
};

class CFx041Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamERType = 32, kParamERTime, kParamPreDelay, kParamEQTrim, kParamPreLEQGain,
    kParamPreHEQGain, kParamLast = kParamPreHEQGain
  };
  static const float kTimeProfile[16];         // fractions of the ER time
  static const float kTypeGains[4][16];

  CFx041Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void applyModulation(int offset) override;
  void reset() override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  // The ER time in ms for the interpolated ERTime value (not monotonic across 99..100).
  static float erTimeMs(float y);
  const SFx041State& state() const { return *fxClassState<SFx041State>(workBuffer()); }

 private:
  static constexpr int kFirst = kParamERType;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx041State& st() { return *fxClassState<SFx041State>(workBuffer()); }
  float setClassParam(int id, int offset, float v) override;
  void restartState() override;
  void deriveAll() override;
  void writeTaps();
  void writeType();
  void writeTrim(int offset);
  void writeShelves(int offset);
  void processChunk(const float* in, float* outL, float* outR, int first, int n);
};

}  // namespace audio
