#include "audio/MetronomeApi.h"

#include "app/EngineCallbacks.h"

namespace {
audio::BeatClockState g_beatClock;
}  // namespace

namespace api {
namespace metronome {

void followToStyleTimeSig(int numerator, int denominatorExp) {
  app::reportEngineCall("followToStyleTimeSig", numerator, denominatorExp);
  g_beatClock.numerator = numerator;
  g_beatClock.denominator = denominatorExp >= 0 && denominatorExp < 31 ? 1 << denominatorExp : 0;
}

void restart() {
  app::reportEngineCall("restart", 0, 0);
  ++g_beatClock.restarts;
}

}  // namespace metronome
}  // namespace api

namespace audio {
const BeatClockState& beatClockState() { return g_beatClock; }
}  // namespace audio
