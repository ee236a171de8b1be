#pragma once
// The reverb network shared by effect numbers 52 to 57: a four-stage pre-equaliser (two
// fixed stages per variant, a 500 Hz low shelf and a 1500 Hz high shelf) with a trim, a
// pre-delay with an undelayed share, two series all-passes, four damped combs with
// alternating feedback signs, the output taps, one all-pass per output and the output
// stage. The variants differ only in their constants; those with early reflections (56, 57)
// take their taps differently and add four reflections read from the pre-delay line.
//
// Lengths are given at 48 kHz and scaled to the running rate, each limited to its line.
// Calls of any length run in chunks of 64 frames over block-sized work areas.
#include <cstdint>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxDelayLine.h"
#include "audio/fx/FxFilters.h"
#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxShelvingEq.h"

namespace audio {

enum class EFxReverbParam : uint8_t {
  kTime, kHighDamp, kPreDelay, kThru, kERLevel, kReverbLevel, kTrim, kLowEq, kHighEq
};

// A fixed pre-equaliser stage of a variant.
struct SFxReverbStage {
  enum Kind : uint8_t { kThru, kPeaking, kLowShelf, kHighShelf } kind;
  float hz;
  float q;     // peaking only
  float gain;  // linear
};

struct SFxReverbVariant {
  const char* name;
  uint32_t combs48[4];
  uint32_t allPasses48[4];
  int16_t allPassCoeffs[4];  // x 1/32768
  uint32_t leftTaps48[4];    // with reflections: the four output taps t1..t4
  uint32_t rightTaps48[4];
  float rtExponents[4];      // (D48 - 1) / 48000 per comb
  SFxReverbStage stageA, stageB;
  bool earlyReflections;
  uint32_t reflections48[4];
  float dryWetDefault;       // 0..100
  int paramCount;            // class IDs 32 .. 32 + paramCount - 1
  EFxReverbParam params[9];
  SFxParamRange ranges[9];
  SFxConvTable conversion;
};

// The reverb's whole state, in the class area of the work buffer.
struct SFxReverbState {
  // Written through the change queue.
  float trim;
  SBiquadCoeffs stageA;
  SFxFirstOrder stageB;
  SFxShelfPair shelves;  // stages C and D
  float damp[4];
  float combGain[4];
  float thru;
  uint32_t preDelay;
  float reverbLevel;
  float reflectionGain[4];
  // Lengths in samples at the running rate.
  uint32_t comb[4];
  uint32_t leftTap[4];
  uint32_t rightTap[4];
  uint32_t allPass[4];
  uint32_t reflection[4];
  float allPassCoeff[4];
  // Filter histories.
  SBiquadState a;
  SFxFirstOrderState b;
  SFxShelfPairState cd;
  float lp[4];
  // Lines.
  TDelayRing<8192> preDelayLine;
  TDelayRing<4096> allPassLine[4];
  TDelayRing<8192> combLine[4];
};

class CFxReverbDsp : public CFxDsp {
 public:
  static constexpr float kRtMin = 0.1f;

  CFxReverbDsp(SFxWorkBuffer* buffer, uint32_t queueSets, const SFxReverbVariant& variant);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  float getParam(int id) const override;
  float getDefaultParam(int id) const override;
  void applyModulation(int offset) override;
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  SFxConvTable conversionTable() const override { return m_variant.conversion; }
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFxReverbVariant& variant() const { return m_variant; }
  const SFxReverbState& state() const { return *fxClassState<SFxReverbState>(workBuffer()); }

 private:
  SFxReverbState& st() { return *fxClassState<SFxReverbState>(workBuffer()); }
  int paramIndex(int id) const;
  const SFxParamRange& range(EFxReverbParam p) const;
  float value(EFxReverbParam p) const;  // the current internal value of a role
  void restartState();
  void deriveAll();
  void applyRole(EFxReverbParam role, int offset);
  void writeLengths(float fs);
  void writeFixedStages(float fs);
  void processChunk(const float* in, float* left, float* right, int first, int n);
  void preEqualise(const float* in, float* t, SFxLaneFrames& lanes, int first, int n);

  const SFxReverbVariant& m_variant;
  float m_normalised[9];
};

}  // namespace audio
