/*
 * Connects the engine to the application: it fills a table of function pointers and installs it in
 * one call. It also keeps the time signature the engine reports, which others read through
 * engineCallState.
 */
#include "app/EngineCallbacks.h"

#include <cstdint>

#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "app/sequencer/SequencerApi.h"
#include "app/style/StyleSelection.h"
#include "app/tempo/BeatClock.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/HostHooks.h"
#include "audio/MetronomeApi.h"
#include "ui/core/PostMessage.h"

namespace {
app::EngineCallState g_state;

// Turns a power-of-two exponent into the note value: 2 gives 4 and 3 gives 8. Exponents outside 0
// to 30 give 0, since the shift would not fit an int.
int denominatorOf(int denominatorExp) {
  return denominatorExp >= 0 && denominatorExp < 31 ? 1 << denominatorExp : 0;
}
}  // namespace

void notifyTimeSignature(int numerator, int denominatorExp) {
  g_state.metronomeNumerator = numerator;
  g_state.metronomeDenominator = denominatorOf(denominatorExp);
  setBeatsPerMeasure(numerator);
}


namespace api {
}  // namespace api

namespace app {

const EngineCallState& engineCallState() { return g_state; }

void installEngineHooks() {
  // Starts with every hook null, so one that is not assigned below is installed as null.
  SEngineHooks tHooks = {};
  tHooks.HostLevelEnter = &audio::hostLevelEnter;
  tHooks.HostLevelLeave = &audio::hostLevelLeave;
  tHooks.HostSleep = &audio::hostSleep;
  tHooks.RegisterMIDIDrivers = &::RegisterMIDIDrivers;
  tHooks.songSequencerSetTempo = &::songSequencerSetTempo;
  tHooks.notifySongPosition = &::notifySongPosition;
  tHooks.markStyleChanging = &::markStyleChanging;
  tHooks.notifyTimeSignature = &::notifyTimeSignature;
  tHooks.setSeqTimeSignature = &api::sequencer::setSeqTimeSignature;
  tHooks.setBeatsPerMeasure = &::setBeatsPerMeasure;
  tHooks.followToStyleTimeSig = &api::metronome::followToStyleTimeSig;
  tHooks.metronomeRestart = &api::metronome::restart;
  tHooks.updateStyleData = &api::style::updateStyleData;
  tHooks.beatClockSyncToArrangerBeat = &::beatClockSyncToArrangerBeat;
  tHooks.tellArrangerBeatPosition = &api::sequencer::tellArrangerBeatPosition;
  tHooks.postMessage = &m52600::ui::postMessage;
  CEngineHooks::Install(tHooks);
}

}  // namespace app
