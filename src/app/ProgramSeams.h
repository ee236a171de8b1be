#pragma once
// The composition root's installs: the program's services, the peers of the audio engine and
// of the application core, and the entries the pages and services put into the application
// core's and the front controller's tables. main calls installProgramSeams once, before any
// thread starts, and then checks that no entry is left out.
#include "app/CorePeers.h"
#include "app/Services.h"

namespace audio {
struct AudioPeers;
}
namespace m52600 {
namespace ui {
struct SongTransportPeers;
struct MediaActions;
struct StyleTransportPeers;
}
}  // namespace m52600
namespace app {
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
// The tables that take the lower layers' functions as they are: the display model's calls,
// the UI runtime's services, the small pages' services, the script API and its host's hooks,
// the media page's actions (part of
// installProgramSeams; every test executable runs on them).
void installProgramCalls();

// The media page's actions: the USB media service's and the system update's.
m52600::ui::MediaActions programMediaActions();
// The program's own services (every field set) and peers.
Services programServices();
const audio::AudioPeers& programAudioPeers();
const SynthPeers& programSynthPeers();
hub::HubPeers& programHubPeers();
sequencer::SequencerPeers& programSequencerPeers();
// The application core's groups of the program; the user interface's leaves the song and style
// pages' answers (isSongRunning, isAudioFileBusy, currentMusicStyleIndex) to them.
SynthCalls programSynthCalls();
SequencerTempoCalls programSequencerTempoCalls();
TempoDisplayCalls programTempoDisplayCalls();
PerformanceUiCalls programPerformanceUiCalls();
// The application core's peers of the program but the pages' and the set lists' entries.
CorePeers programCorePeers();
// The same with the part helpers', the style and song pages' and the set lists' entries: what
// installProgramSeams installs.
CorePeers composedCorePeers();
// The arranger commands' writer: the engine's MIDI input.
void writeArrangerCommandToEngine(const unsigned char* bytes, int count);
// The song transport's peers: the song sequencer, the audio-file player, the beat clock, the LEDs.
m52600::ui::SongTransportPeers programSongTransportPeers();
// The style transport's: the LEDs, the song recorder, the beat clock.
m52600::ui::StyleTransportPeers programStyleTransportPeers();
// Installs the audio engine's peers and the song and style transports'.
void installProgramPeers();

}  // namespace app
