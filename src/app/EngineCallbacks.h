#pragma once
// The application's side of the engine's calls on the engine pump's thread, in their least
// real form: each call keeps the state it sets. The song sequencer's entries are its own
// (app/sequencer/SequencerApi.h), the beats per measure and the beat clock's snap the global
// tempo's and the beat clock's (app/tempo), the style data style selection's (app/style).
// installEngineHooks puts them, the audio engine's and the user interface's into the engine's
// hook table; the engine pump calls it before the host port's Start.
#include "Varix/Interfaces/TMI/DriverRegistry.h"

namespace app {

struct EngineCallState {
  int metronomeNumerator = 4;
  int metronomeDenominator = 4;
};
const EngineCallState& engineCallState();

void installEngineHooks();

}  // namespace app

// The metronome's time signature, and the global tempo's beats per measure with the numerator.
void notifyTimeSignature(int numerator, int denominatorExp);
// Registers "MIDIRXDriver", then "MIDITXDriver".
void RegisterMIDIDrivers(IDriverRegistry& roRegistry);

namespace api {
}  // namespace api
