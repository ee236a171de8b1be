#pragma once
// What the synth API asks of the tone generator's voices, its test commands and the effects
// processor: one installed table, each entry the real function from the start
// (SynthPeers.cpp); tests install recorders. Install before the threads start: the table is
// read without a lock. Installing a table with null entries keeps the real ones for those.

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
void installSynthPeers(const SynthPeers& peers);
void resetSynthPeers();

}  // namespace app
