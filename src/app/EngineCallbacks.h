#pragma once
// The application's side of the arranger's calls on the engine pump's thread, until the song
// sequencer, the beat clock and the style settings exist: each call keeps the state it sets
// and is reported to an observer (tests record them).
#include <cstdint>

#include "Varix/Interfaces/TMI/ArrAppHooks.h"
#include "Varix/Interfaces/TMI/EngineStartParams.h"

namespace app {

struct EngineCallState {
  int beatsPerMeasure = 4;
  int metronomeNumerator = 4;
  int metronomeDenominator = 4;
  int seqNumerator = 4;
  int seqDenominator = 4;
};
const EngineCallState& engineCallState();

struct EngineCall {
  const char* name;
  int first;
  int second;
};
typedef void (*EngineCallObserver)(const EngineCall& call);
void setEngineCallObserver(EngineCallObserver observer);
// Tells the observer of one call (the stand-ins of the other layers report here too).
void reportEngineCall(const char* name, int first, int second);

}  // namespace app
