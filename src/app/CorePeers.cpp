/*
 * Holds the one installed set of calls into other subsystems and hands it out group by group.
 * installCorePeers overwrites the whole set, and the small accessors then return references into
 * it. reportUninstalledCorePeers walks the same set against tables of entry names and adds up what
 * was left null. The set has no lock, so installing has to be over before other threads use an
 * accessor.
 */
#include "app/CorePeers.h"

#include "Utility/EntryTable.h"
#include "app/hub/HubPeers.h"
#include "app/sequencer/SequencerPeers.h"

namespace app {
namespace {

// Value-initialised, so before installCorePeers runs each entry is null and counts as missing in
// the report.
CorePeers g_tPeers{};

// Each shorthand ties an entry to its group's type and is undefined after its table, so the short
// names do not reach further down.
#define SYNTH(name) ENTRY_NAME(SynthPeers, name)
const SEntryName kSynthNames[] = {SYNTH(numActiveVoices), SYNTH(copyPartCCsToKeyVoices), SYNTH(procTgTest),
                                  SYNTH(effects)};
#undef SYNTH
// The single entries of the peers, the groups' apart.
struct SingleEntries {
  // These mirror the members of CorePeers that belong to no group. decltype makes their types
  // follow CorePeers when it changes.
  decltype(CorePeers::tapClock) tapClock;
  decltype(CorePeers::writeArrangerCommand) writeArrangerCommand;
  decltype(CorePeers::hub) hub;
  decltype(CorePeers::sequencer) sequencer;
};
const SEntryName kSingleNames[] = {ENTRY_NAME(SingleEntries, tapClock), ENTRY_NAME(SingleEntries, writeArrangerCommand),
                                   ENTRY_NAME(SingleEntries, hub), ENTRY_NAME(SingleEntries, sequencer)};
const SEntryName kSynthApiNames[] = {ENTRY_NAME(SynthCalls, setSoundToTrack), ENTRY_NAME(SynthCalls, setEffectVariation),
                                     ENTRY_NAME(SynthCalls, setTempo)};
const SEntryName kSequencerTempoNames[] = {
    ENTRY_NAME(SequencerTempoCalls, setSeqtempo), ENTRY_NAME(SequencerTempoCalls, requestRecTempo),
    ENTRY_NAME(SequencerTempoCalls, useManualTempo), ENTRY_NAME(SequencerTempoCalls, isPlayingOrRecording)};
const SEntryName kTempoDisplayNames[] = {ENTRY_NAME(TempoDisplayCalls, tempo),
                                         ENTRY_NAME(TempoDisplayCalls, tempoDataString),
                                         ENTRY_NAME(TempoDisplayCalls, tempoLock)};
#define UI(name) ENTRY_NAME(PerformanceUiCalls, name)
const SEntryName kUiNames[] = {
    UI(postMessage),    UI(isDemoMode),      UI(userSetting),          UI(currentMode),
    UI(currentPage),    UI(isStyleRunning),  UI(isSongRunning),        UI(isAudioFileBusy),
    UI(requestSongTransport), UI(currentMusicStyleIndex), UI(applySpeakerEq),
};
#undef UI
#define PAGE(name) ENTRY_NAME(StylePageCalls, name)
const SEntryName kStylePageNames[] = {
    PAGE(showCurrentStyle),  PAGE(resetStylePageState), PAGE(applyStyleTempo),       PAGE(applyMusicStyleTempo),
    PAGE(loadUpperPartSounds), PAGE(loadPartMutes),     PAGE(loadPartOctaves),       PAGE(showSelectedPartSound),
    PAGE(showUpperPartLeds), PAGE(setEnsembleLed),      PAGE(refreshTransportMarks), PAGE(panelMode),
    PAGE(setPanelMode),      PAGE(showPanelModeMarks),  PAGE(selectedPart),          PAGE(clearSelectedPart),
    PAGE(isSongRecording),   PAGE(resetSongMixer),
};
#undef PAGE
#define STAGE(name) ENTRY_NAME(SetListStageCalls, name)
const SEntryName kSetListNames[] = {
    STAGE(isSetListStage2Pending), STAGE(applySetListStage2),    STAGE(clearSetListPending),
    STAGE(isSetListStage3Pending), STAGE(applySetListStage3),    STAGE(showSetListIndicators),
    STAGE(clearSetListIndicators),
};
#undef STAGE

// A new group or single entry makes CorePeers larger than this sum and stops the build until it is
// added here; give it a name table and a report line at the same time. An entry added inside an
// existing group grows both sides equally, so this check does not notice it and that group's name
// table needs its own update.
static_assert(sizeof(CorePeers) == sizeof(SynthPeers) + sizeof(SingleEntries) + sizeof(SynthCalls) +
                                       sizeof(SequencerTempoCalls) + sizeof(TempoDisplayCalls) +
                                       sizeof(PerformanceUiCalls) + sizeof(StylePageCalls) + sizeof(SetListStageCalls),
              "every group and entry of the peers is reported");

}  // namespace

const CorePeers& corePeers() { return g_tPeers; }
// Copies into the same object, so references handed out earlier by the group accessors show the
// new entries. An entry left null in the argument replaces one installed before.
void installCorePeers(const CorePeers& rkPeers) { g_tPeers = rkPeers; }

const SynthPeers& synthPeers() { return g_tPeers.synth; }
const SynthCalls& synthCalls() { return g_tPeers.synthApi; }
const SequencerTempoCalls& sequencerTempoCalls() { return g_tPeers.sequencerTempo; }
const TempoDisplayCalls& tempoDisplayCalls() { return g_tPeers.tempoDisplay; }
const PerformanceUiCalls& performanceUiCalls() { return g_tPeers.ui; }
const StylePageCalls& stylePageCalls() { return g_tPeers.stylePages; }
const SetListStageCalls& setListStageCalls() { return g_tPeers.setLists; }
namespace hub {
// Follows the stored pointer at the time of the call, so the hub must be installed by then. A
// reference kept from here stays with that hub even if other peers are installed later.
HubPeers& hubPeers() { return *g_tPeers.hub; }
}  // namespace hub
namespace sequencer {
SequencerPeers& sequencerPeers() { return *g_tPeers.sequencer; }
}  // namespace sequencer

int reportUninstalledCorePeers() {
  const CorePeers& rk = g_tPeers;
  // Copies the ungrouped entries side by side so that they can be checked against one name table
  // like any group. They are reported under plain "CorePeers", having no group name.
  const SingleEntries tSingle{rk.tapClock, rk.writeArrangerCommand, rk.hub, rk.sequencer};
  int nMissing = 0;
  nMissing += reportMissingEntries("CorePeers.synth", rk.synth, kSynthNames);
  nMissing += reportMissingEntries("CorePeers", tSingle, kSingleNames);
  nMissing += reportMissingEntries("CorePeers.synthApi", rk.synthApi, kSynthApiNames);
  nMissing += reportMissingEntries("CorePeers.sequencerTempo", rk.sequencerTempo, kSequencerTempoNames);
  nMissing += reportMissingEntries("CorePeers.tempoDisplay", rk.tempoDisplay, kTempoDisplayNames);
  nMissing += reportMissingEntries("CorePeers.ui", rk.ui, kUiNames);
  nMissing += reportMissingEntries("CorePeers.stylePages", rk.stylePages, kStylePageNames);
  nMissing += reportMissingEntries("CorePeers.setLists", rk.setLists, kSetListNames);
  return nMissing;
}

}  // namespace app
