#pragma once
// The band designs of the equalisers: a peaking section or a first-order shelf from a
// cutoff, a Q and a gain in dB. Design frequencies stay below half the sample rate (the
// shared limit), so a band set near or above fs/2 keeps its poles inside the unit circle.
// The parametric EQ runs four bands per channel, the graphic EQ seven; a chain takes one
// channel of them.
#include <cstdint>

#include "audio/fx/FxBiquadCascade.h"

namespace audio {

enum EFxEqBandKind : int32_t { kEqPeaking = 0, kEqShelf = 1 };

struct SFxEqBand {
  int32_t kind;       // kEqShelf: a first-order shelf (low or high by shelfType)
  EShelfType shelfType;
  float cutoff, q, gainDb;
};

SBiquadCoeffs fxEqBandCoeffs(const SFxEqBand& band, float fs);

template <int N>
struct TFxEqChannel {
  TBiquadCascade<N> cascade;
  float tick(const SBiquadCoeffs* c, float trim, float x) { return cascade.tick(c, x * trim); }
};

}  // namespace audio
