#pragma once
// What the application core calls of the subsystems it does not own: the tone generator and
// the effects, the platform clock of tap tempo, the engine's MIDI input for the arranger
// commands, and the pages, set lists and display above it. One struct, filled by the
// composition root (app::installProgramSeams: the program's entries, then the pages' and the
// set lists') and installed once before any thread starts; read without a lock after, on the
// threads each group names. Tests install theirs the same way. No entry has a default: an
// entry left null stays null, and start-up names it ("[Start] CorePeers.<group>.<entry> is
// not installed").
#include "app/state/PerformanceCalls.h"
#include "app/style/StyleCalls.h"
#include "app/synth/SynthPeers.h"

namespace app {
namespace hub {
class HubPeers;
}
namespace sequencer {
class SequencerPeers;
}

struct CorePeers {
  SynthPeers synth;  // the synth API's threads (UI, script, MIDI hub)
  // Tap tempo's clock: milliseconds now, false when the clock fails (the UI's or script's
  // thread). The program's is bootTimeMs (CLOCK_BOOTTIME).
  bool (*tapClock)(double* nowMs);
  // Where the arranger commands write, one command's bytes at a time under the command lock
  // (any thread): the program's writer hands them to the engine's MIDI input.
  void (*writeArrangerCommand)(const unsigned char* bytes, int count);
  // The application state's, the global tempo's and the beat clock's (any thread).
  SynthCalls synthApi;
  SequencerTempoCalls sequencerTempo;
  TempoDisplayCalls tempoDisplay;
  PerformanceUiCalls ui;
  // Style selection's (the UI thread's, and the pump's for a style the engine took).
  StylePageCalls stylePages;
  SetListStageCalls setLists;
  // The MIDI hub's (its routers' callers' threads) and the song sequencer's (the pump's, the
  // song API's callers').
  hub::HubPeers* hub;
  sequencer::SequencerPeers* sequencer;
};

const CorePeers& corePeers();
// Takes the peers as given, whole.
void installCorePeers(const CorePeers& rkPeers);
// Prints "[Start] CorePeers.<group>.<entry> is not installed" for each entry left out; their
// count.
int reportUninstalledCorePeers();

}  // namespace app
