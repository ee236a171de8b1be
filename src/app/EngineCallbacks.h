#pragma once
// The application's side of the arranger's calls on the engine pump's thread, until the song
// sequencer, the beat clock and the style settings exist: each call keeps the state it sets
// and is reported to an observer (tests record them).
#include <cstdint>

#include "Varix/Interfaces/TMI/EngineStartParams.h"

// The start record the engine pump passes to CKernelHostPort::Start.
extern SEngineStartParams chordVariationResources;

// Sets the metronome's time signature and the beats per measure.
void notifyTimeSignature(int numerator, int denominatorExp);
// Keeps 1-9, else the old value.
void setBeatsPerMeasure(int numerator);
// Answers the beat clock's unit count (no beat clock yet: 0).
int beatClockSyncToArrangerBeat();

namespace api {
namespace sequencer {
// Numerator 1-16; denominator 1, 2, 4, 8 or 16 (others are refused).
void setSeqTimeSignature(int numerator, int denominatorExp);
void tellArrangerBeatPosition(int beat, int denominatorExp);
}  // namespace sequencer
namespace style {
void updateStyleData();
}  // namespace style
}  // namespace api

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

}  // namespace app
