#pragma once
// The metronome's side of the arranger's calls, until the metronome exists: the calls keep the
// meter they set and pass it on to the beat clock (app/tempo/BeatClock.h).

namespace audio {

struct BeatClockState {
  int numerator = 4;
  int denominator = 4;
  int restarts = 0;
};
const BeatClockState& beatClockState();

}  // namespace audio

namespace api {
namespace metronome {
// The beat clock's meter follows the style (denominator 1 << exponent, 0 from 32 on).
void followToStyleTimeSig(int numerator, int denominatorExp);
// The next beat-clock step reports a bar.
void restart();
}  // namespace metronome
}  // namespace api
