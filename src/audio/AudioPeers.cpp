/*
 * Keeps the one table of application functions the audio engine calls, and names at start-up those
 * left null.
 */
#include "audio/AudioPeers.h"

#include "Utility/EntryTable.h"

namespace audio {
namespace {

// Each entry is null until installAudioPeers replaces the whole table by a copy.
AudioPeers g_tPeers{};

#define PEER(name) ENTRY_NAME(AudioPeers, name)
const SEntryName kAudioPeersNames[] = {
    PEER(metronomeTimeSigIndexSetting), PEER(storeMetronomeTimeSigIndexSetting),
    PEER(beatClockMeter),               PEER(beatClockUnit),
    PEER(beatClockRestartAtBar),        PEER(songNumBeats),
    PEER(songBeatNote),                 PEER(allPartsSoundOff),
};
#undef PEER

}  // namespace

const AudioPeers& audioPeers() { return g_tPeers; }
void installAudioPeers(const AudioPeers& rkPeers) { g_tPeers = rkPeers; }
int reportUninstalledAudioPeers() { return reportMissingEntries("AudioPeers", g_tPeers, kAudioPeersNames); }

}  // namespace audio
