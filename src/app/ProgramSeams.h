#pragma once
// The composition root's installs: the program's services, the peers of the audio engine, the
// synth API, the MIDI hub and the song sequencer, the calls of the display model, the user
// interface and the script binding, and the entries the pages and services put into the
// application core's tables. main calls installProgramSeams once, before any thread starts,
// and then checks that no entry is left out.
#include "app/Services.h"

namespace audio {
struct AudioPeers;
}
namespace apiCommands {
struct ScriptCalls;
}
namespace app {
struct SynthPeers;
struct SynthSeam;
struct SequencerTempoSeam;
struct TempoDisplaySeam;
struct PerformanceUiSeam;
namespace hub {
class HubPeers;
}
namespace sequencer {
class SequencerPeers;
}

void installProgramSeams();
// The display model's calls: the panel link's LCD frames, the transpose setting and the
// sound-name blink delay.
void installProgramDisplayCalls();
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
// The program's performance seams; the user interface's leaves the song and style pages' answers
// (isSongRunning, isAudioFileBusy, currentMusicStyleIndex) to them.
SynthSeam programSynthSeam();
SequencerTempoSeam programSequencerTempoSeam();
TempoDisplaySeam programTempoDisplaySeam();
PerformanceUiSeam programPerformanceUiSeam();
// The arranger commands' writer: the engine's MIDI input.
void writeArrangerCommandToEngine(const unsigned char* bytes, int count);
// Installs the four peers, the tap tempo's clock, the arranger commands' writer and the
// program's performance seams but the entries the song and style pages add.
void installProgramPeers();

}  // namespace app
