#include "audio/MetronomeApi.h"

#include "app/tempo/BeatClock.h"

namespace {
audio::BeatClockState g_beatClock;
}  // namespace

namespace api {
namespace metronome {

void followToStyleTimeSig(int numerator, int denominatorExp) {
  g_beatClock.numerator = numerator;
  g_beatClock.denominator = denominatorExp >= 0 && denominatorExp < 31 ? 1 << denominatorExp : 0;
  beatClockSetTimeSignature(numerator, g_beatClock.denominator);
  beatClockSetBeatUnit(g_beatClock.denominator);
}

void restart() {
  ++g_beatClock.restarts;
  beatClockRestart();
}

}  // namespace metronome
}  // namespace api

namespace audio {
const BeatClockState& beatClockState() { return g_beatClock; }
}  // namespace audio
