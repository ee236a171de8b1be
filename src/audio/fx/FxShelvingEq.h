#pragma once
// Input trim and shelving EQ of the effects' send path: first-order sections
// y = b0 x + b1 x[-1] + a1 y[-1], and the pair of a 500 Hz low shelf and a 1500 Hz high shelf
// with gains in dB. Sections in series are pipelined: each takes the previous section's
// output of the previous frame, so a chain of n sections adds n - 1 frames of delay.
#include "audio/fx/FxBlock.h"
#include "audio/fx/FxFilters.h"

namespace audio {

struct SFxFirstOrder {
  float b0, b1, a1;  // a1 is added (the negated denominator coefficient)
};
struct SFxFirstOrderState {
  float x1, y1;
};

inline float fxFirstOrderTick(const SFxFirstOrder& c, SFxFirstOrderState& s, float x) {
  const float y = c.b0 * x + c.b1 * s.x1 + c.a1 * s.y1;
  s.x1 = x;
  s.y1 = y;
  return y;
}

constexpr SFxFirstOrder kFxFirstOrderThru = {1.0f, 0.0f, 0.0f};

// A first-order shelf of gain a (linear) with the pre-warp term of its type.
SFxFirstOrder fxFirstOrderShelf(EShelfType type, float a, float k);

constexpr float kFxLowShelfHz = 500.0f;
constexpr float kFxHighShelfHz = 1500.0f;

// Six words, so a class queues a whole pair as one set.
struct SFxShelfPair {
  SFxFirstOrder low;
  SFxFirstOrder high;
};
struct SFxShelfPairState {
  SFxFirstOrderState low, high;
};

// The pair for gains in dB at the sample rate fs.
SFxShelfPair fxShelfPairDesign(float lowDb, float highDb, float fs);

// The high shelf runs on the low shelf's previous output (one frame of pipeline).
inline float fxShelfPairTick(const SFxShelfPair& c, SFxShelfPairState& s, float x) {
  const float y = fxFirstOrderTick(c.high, s.high, s.low.y1);
  fxFirstOrderTick(c.low, s.low, x);
  return y;
}

// A class's settings of the pair: the gains in dB and the pre-warp terms of its sample rate,
// so a change of one gain designs that shelf alone.
struct SFxShelfSettings {
  float lowDb = 0.0f, highDb = 0.0f;
  float lowK = 0.0f, highK = 0.0f;

  void setSampleRate(float fs);
  SFxFirstOrder design(bool high) const;
};

// An input trim in front of the pair, coefficients and memories in one record (the
// compressor's and the exciter's send path, a chain's compressor stage).
struct SFxTrimmedShelves {
  float trim;
  SFxShelfPair shelves;
  SFxShelfPairState state;

  float tick(float x) { return fxShelfPairTick(shelves, state, x * trim); }
  void clear() { state = SFxShelfPairState{}; }
};

inline void fxSnapTinyState(SFxShelfPairState& s) {
  fxSnapTiny(s.low.x1, s.low.y1, s.high.x1, s.high.y1);
}

// 10^(dB / 20).
float fxDbToGain(float db);

}  // namespace audio
