#pragma once
// The composition root's installs: the program's services, the peers of the audio engine and
// of the application core, the calls of the display model, the user interface and the script
// binding, and the entries the pages and services put into the application core's peers. main
// calls installProgramSeams once, before any thread starts, and then checks that no entry is
// left out.
#include "app/CorePeers.h"
#include "app/Services.h"

namespace audio {
struct AudioPeers;
}
namespace apiCommands {
struct ScriptCalls;
}
namespace app {
namespace hub {
class HubPeers;
}
namespace sequencer {
class SequencerPeers;
}

void installProgramSeams();
// What the script binding calls: the script API's functions and the script host's hand-over.
apiCommands::ScriptCalls programScriptCalls();
// The calls that take the lower layers' functions as they are: the display model's, the user
// interface's (FrontTables.h) and the script binding's (part of installProgramSeams; every test
// executable runs on them).
void installProgramCalls();
// The program's own services (every field set) and peers.
Services programServices();
const audio::AudioPeers& programAudioPeers();
const SynthPeers& programSynthPeers();
hub::HubPeers& programHubPeers();
sequencer::SequencerPeers& programSequencerPeers();
// The user interface's group of the application core's peers; it leaves the song and style
// pages' answers (isSongRunning, isAudioFileBusy, currentMusicStyleIndex) to them.
PerformanceUiCalls programPerformanceUiCalls();
// The application core's peers of the program but the pages' and the set lists' entries.
CorePeers programCorePeers();
// The arranger commands' writer: the engine's MIDI input.
void writeArrangerCommandToEngine(const unsigned char* bytes, int count);
// Installs the audio engine's peers.
void installProgramPeers();

}  // namespace app
