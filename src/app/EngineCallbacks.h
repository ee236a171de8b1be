#pragma once
// The application's side of the engine's calls on the engine pump's thread, in their least
// real form until the beat clock and the style settings exist: each call keeps the state it
// sets. The song sequencer's entries are its own (app/sequencer/SequencerApi.h). installEngineHooks puts them, the audio engine's and the user
// interface's into the engine's hook table; the engine pump calls it before the host port's
// Start.
#include "Varix/Interfaces/TMI/DriverRegistry.h"

namespace app {

struct EngineCallState {
  int beatsPerMeasure = 4;
  int metronomeNumerator = 4;
  int metronomeDenominator = 4;
};
const EngineCallState& engineCallState();

void installEngineHooks();

}  // namespace app

// The metronome's time signature, and setBeatsPerMeasure with the numerator.
void notifyTimeSignature(int numerator, int denominatorExp);
// Keeps 1-9, else the old value.
void setBeatsPerMeasure(int numerator);
// A stand-in until the audio engine's beat clock exists: there is no clock position to snap,
// so it corrects nothing and answers 0 units.
int beatClockSyncToArrangerBeat();
// Registers "MIDIRXDriver", then "MIDITXDriver".
void RegisterMIDIDrivers(IDriverRegistry& roRegistry);

namespace api {
namespace style {
// No parts exist yet to take the style performance's settings: returns at once.
void updateStyleData();
}  // namespace style
}  // namespace api
