#pragma once
// What the synth API asks of the tone generator's voices, its test commands and the effects
// processor: one installed table (SynthPeers.cpp): the tone generator's voice count and test
// commands and the audio engine's effects processor; the voices' controller copies do nothing,
// since the voices take the controllers through the ring. Tests install recorders. Install
// before the threads start: the table is read without a lock. Installing a table with null
// entries keeps the defaults for those.

namespace audio {
class CFx;
}

namespace app {

struct SynthPeers {
  // The voices sounding now (the tone generator's count; 0 without one).
  int (*numActiveVoices)();
  // The sounding notes of a key keep private copies of their channel's controllers. The
  // voices do it on the audio thread; the stand-in does nothing until they take the request
  // through the input ring.
  void (*copyPartCCsToKeyVoices)(int key);
  // The tone generator's test commands (procTgTest).
  int (*procTgTest)(int code);
  // The effects processor, null before the audio engine is built.
  audio::CFx* (*effects)();
};

const SynthPeers& synthPeers();
void installSynthPeers(const SynthPeers& peers);
void resetSynthPeers();

}  // namespace app
