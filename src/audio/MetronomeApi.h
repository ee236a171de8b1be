#pragma once
// The audio engine's beat clock as the arranger drives it, until the beat clock exists: the
// calls keep the meter they set and are reported like the application's.
#include "Varix/Interfaces/TMI/ArrAppHooks.h"

namespace audio {

struct BeatClockState {
  int numerator = 4;
  int denominator = 4;
  int restarts = 0;
};
const BeatClockState& beatClockState();

}  // namespace audio
