#pragma once
// What the synth API asks of the tone generator's voices, its test commands and the effects
// processor: one table, which the composition root fills with the real functions; tests install
// recorders. Install before the threads start: the table is read without a lock.

namespace audio {
class CFx;
}

namespace app {

struct SynthPeers {
  // The voices sounding now (the tone generator's count; 0 without one).
  int (*numActiveVoices)();
  // The sounding notes of a channel keep private copies of its controllers: the tone
  // generator's voices, through its input ring (nothing without a tone generator).
  void (*copyPartCCsToKeyVoices)(int channel);
  // The tone generator's test commands (procTgTest).
  int (*procTgTest)(int code);
  // The effects processor, null before the audio engine is built.
  audio::CFx* (*effects)();
};

const SynthPeers& synthPeers();
// Takes the table as given: an entry left null stays null, and start-up names it.
void installSynthPeers(const SynthPeers& peers);
// Prints "[Start] SynthPeers.<entry> is not installed" for each entry left out; their count.
int reportUninstalledSynthPeers();

}  // namespace app
