#pragma once
// What the synth API asks of the tone generator's voices, its test commands and the effects
// processor: a group of the application core's peers (app/CorePeers.h), which the composition
// root fills with the real functions; tests install recorders. Called on the synth API's
// threads (UI, script, MIDI hub).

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

// The installed peers' group.
const SynthPeers& synthPeers();

}  // namespace app
