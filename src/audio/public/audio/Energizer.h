#pragma once
// The energizer: the bass enhancer of the second output. A fourth-order 20 Hz high-pass per
// channel, and from the mono sum a 90 Hz band of the bass driven into a soft saturation whose
// harmonics (low-passed at 250 Hz) are added back with the mix. Runs once per period on the
// audio thread; off, it passes the block as it is.
//
// The settings (switch, gain, mix) are process-wide atomics that api::energizer writes from
// any thread at any time, also before the audio thread has made its state; the state reads
// them once per period. Both live in the energizer's one object (EnergizerUnit.h).
#include <cstdint>

#include "audio/StereoBlock.h"
#include "audio/fx/FxFilters.h"

namespace audio {

struct EnergizerState {
  float gain = 16.0f;
  float mix = 0.0f;
  uint8_t on = 1;
  // HP and LP1 are first-order sections (b2 = c2 = 0); LPA and LPB second-order.
  SBiquadCoeffs hp{}, lp1{}, lpa{}, lpb{};
  SBiquadState inputHp[2][2]{}, outputHp[2][2]{};  // per channel, two stages each
  SBiquadState lp1State{}, lpaState{}, lpbState{};
};

void initEnergizer(EnergizerState& state);
void processEnergizer(EnergizerState& state, StereoBlock in, StereoBlock out);

// The period pipeline's energizer hook: the audio thread's state, made and initialised at its
// first period.
void energizerPeriod(StereoBlock in, StereoBlock out);
// The settings back to their start values (tests).
void resetEnergizerSettings();

}  // namespace audio

namespace api {
namespace energizer {
void setSw(int on);
void setGain(int amount);  // 0..127 → 0..16
void setMix(int amount);   // 0..127 → 0..1
}  // namespace energizer
}  // namespace api
