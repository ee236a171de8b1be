#pragma once
// The application's side of the engine's calls on the engine pump's thread, in their least
// real form until the song sequencer exists: each call keeps the state it sets. The beats
// per measure and the beat clock's snap are the global tempo's and the beat clock's own
// (app/tempo), the style data style selection's (app/style). installEngineHooks puts them, the
// audio engine's and the user interface's into the engine's hook table; the engine pump calls
// it before the host port's Start.
#include "Varix/Interfaces/TMI/DriverRegistry.h"

namespace app {

struct EngineCallState {
  int metronomeNumerator = 4;
  int metronomeDenominator = 4;
  int seqNumerator = 4;
  int seqDenominator = 4;
  int songTempo = 120;
};
const EngineCallState& engineCallState();

void installEngineHooks();

}  // namespace app

// Limits the tempo to 30..240 BPM and keeps it as the song sequencer's; answers its tick
// increment per millisecond (480 ticks per quarter, 16.16 fixed point).
int songSequencerSetTempo(int nBpm);
// The song sequencer does not follow positions yet: returns at once.
void notifySongPosition(int nMeasure, int nBeat, int nTick, int nNumerator, int nDenomExp);
// The metronome's time signature, and the global tempo's beats per measure with the numerator.
void notifyTimeSignature(int numerator, int denominatorExp);
// Registers "MIDIRXDriver", then "MIDITXDriver".
void RegisterMIDIDrivers(IDriverRegistry& roRegistry);

namespace api {
namespace sequencer {
// Numerator 1-16; denominator 1, 2, 4, 8 or 16 (others are refused).
void setSeqTimeSignature(int numerator, int denominatorExp);
// The song sequencer has no beat phase to correct yet: returns at once.
void tellArrangerBeatPosition(int beat, int denominatorExp);
}  // namespace sequencer
}  // namespace api
