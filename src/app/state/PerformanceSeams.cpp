/*
 * Keeps one program-wide copy of each of four groups of function pointers, hands it out by const
 * reference and replaces it whole on install. The groups start zeroed, so an entry is null until
 * an install supplies it, and the getters do not check for that. Nothing here locks, so installs
 * have to be finished before other threads read the groups.
 */
#include "app/state/PerformanceSeams.h"

#include "Utility/EntryTable.h"

namespace app {
namespace {

SynthSeam g_tSynth{};
SequencerTempoSeam g_tSequencer{};
TempoDisplaySeam g_tDisplay{};
PerformanceUiSeam g_tUi{};

// An entry added to a group needs a line in its table too, because the report is given only the
// group and this table.
const SEntryName kSynthNames[] = {ENTRY_NAME(SynthSeam, setSoundToTrack), ENTRY_NAME(SynthSeam, setEffectVariation),
                                  ENTRY_NAME(SynthSeam, setTempo)};
const SEntryName kSequencerNames[] = {
    ENTRY_NAME(SequencerTempoSeam, setSeqtempo), ENTRY_NAME(SequencerTempoSeam, requestRecTempo),
    ENTRY_NAME(SequencerTempoSeam, useManualTempo), ENTRY_NAME(SequencerTempoSeam, isPlayingOrRecording)};
const SEntryName kDisplayNames[] = {ENTRY_NAME(TempoDisplaySeam, tempo), ENTRY_NAME(TempoDisplaySeam, tempoDataString),
                                    ENTRY_NAME(TempoDisplaySeam, tempoLock)};
#define UI(name) ENTRY_NAME(PerformanceUiSeam, name)
const SEntryName kUiNames[] = {
    UI(postMessage),    UI(isDemoMode),      UI(userSetting),          UI(currentMode),
    UI(currentPage),    UI(isStyleRunning),  UI(isSongRunning),        UI(isAudioFileBusy),
    UI(requestSongTransport), UI(currentMusicStyleIndex), UI(applySpeakerEq),
};
#undef UI

}  // namespace

const SynthSeam& synthSeam() { return g_tSynth; }
const SequencerTempoSeam& sequencerTempoSeam() { return g_tSequencer; }
const TempoDisplaySeam& tempoDisplaySeam() { return g_tDisplay; }
const PerformanceUiSeam& performanceUiSeam() { return g_tUi; }

// The whole group is copied, so an entry left null in the argument also clears the one installed
// before.
void installSynthSeam(const SynthSeam& rk) { g_tSynth = rk; }
void installSequencerTempoSeam(const SequencerTempoSeam& rk) { g_tSequencer = rk; }
void installTempoDisplaySeam(const TempoDisplaySeam& rk) { g_tDisplay = rk; }
void installPerformanceUiSeam(const PerformanceUiSeam& rk) { g_tUi = rk; }

// The four results are added without stopping early, so one call covers the gaps of all the
// groups.
int reportUninstalledPerformanceSeams() {
  int nMissing = 0;
  nMissing += reportMissingEntries("SynthSeam", g_tSynth, kSynthNames);
  nMissing += reportMissingEntries("SequencerTempoSeam", g_tSequencer, kSequencerNames);
  nMissing += reportMissingEntries("TempoDisplaySeam", g_tDisplay, kDisplayNames);
  nMissing += reportMissingEntries("PerformanceUiSeam", g_tUi, kUiNames);
  return nMissing;
}

}  // namespace app
