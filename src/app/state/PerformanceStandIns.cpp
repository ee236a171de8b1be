// The stand-ins behind the performance seams: the synth's entries are the synth API's own; the
// song sequencer's tempo entries and the demo mode are the sequencer's own; the display calls
// reach the panel's display model; the user interface's queries answer from the page manager,
// the MIDI hub's peers and the device seams, with nothing running and no transport until the
// song and style pages install theirs; the speaker EQ is the quick popups' (the amplifier).
#include <cstdint>

#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "app/SeamEntry.h"
#include "app/hub/HubPeers.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/state/PerformanceSeams.h"
#include "app/synth/SynthApi.h"
#include "services/DeviceSeams.h"
#include "ui/core/LcdModel.h"
#include "ui/PageManager.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/StyleTransport.h"

namespace app {
namespace {

// Entries hold plain function pointers, so a lambda used as one must capture nothing. The value
// initialisation leaves any entry not assigned below null.
SynthSeam SynthStandIns() {
  SynthSeam t{};
  t.setSoundToTrack = &api::synth::setSoundToTrack;
  t.setEffectVariation = [](int slot, int variation) { api::synth::setEffectVariation(slot, variation); };
  t.setTempo = &api::synth::setTempo;
  return t;
}

SequencerTempoSeam SequencerStandIns() {
  SequencerTempoSeam t{};
  t.setSeqtempo = [](int bpm) { api::sequencer::setSeqtempo(bpm); };
  // The sequencer records its own tempo, which the global tempo has just set.
  t.requestRecTempo = [](int) { api::sequencer::requestRecTempo(); };
  // Only switching on has an effect here: useManualTempo(0) returns without calling the sequencer.
  t.useManualTempo = [](int on) {
    if (on) api::sequencer::useManualTempo();
  };
  // Recording counts by itself, so the answer is true even when the sequencer reports that it is
  // not playing.
  t.isPlayingOrRecording = []() { return api::sequencer::isPlaying() || api::sequencer::isRecording(); };
  return t;
}

TempoDisplaySeam DisplayStandIns() {
  TempoDisplaySeam t{};
  t.tempo = [](int bpm) { api::lcd::tempo(bpm); };
  t.tempoDataString = [](const char* text, int dots) { api::lcd::tempoDataString(text, dots); };
  t.tempoLock = [](bool on) { api::lcd::tempoLock(on); };
  return t;
}

PerformanceUiSeam UiStandIns() {
  PerformanceUiSeam t{};
  // The two int arguments are widened to pointer size with their sign, so -1 arrives with all bits
  // set and the receiver has to cast it back to int.
  t.postMessage = [](int kind, int param, int value) {
    ui_core::QueueEntry tEntry{};
    tEntry.set(uint32_t(kind), uintptr_t(param), uintptr_t(value));
    m52600::ui::postMessage(tEntry);
  };
  t.isDemoMode = []() { return ::isDemoMode(); };
  t.userSetting = [](int index) { return hub::hubPeers().userSetting(index); };
  t.currentMode = []() { return m52600::ui::currentMode(); };
  t.currentPage = []() { return m52600::ui::currentPage(); };
  // A song being recorded counts as running even while the transport state is something other than
  // Playing. Both are asked afresh at each call.
  t.isStyleRunning = []() { return m52600::ui::songTransportState() == m52600::ui::SongTransport_Playing ||
                                   m52600::ui::isSongRecording(); };
  t.isSongRunning = []() { return false; };
  t.isAudioFileBusy = []() { return false; };
  t.requestSongTransport = [](int state) { m52600::ui::requestSongTransport(state); };
  // Index 0 is a fixed answer, so lookups by the current music style use entry 0 until an install
  // replaces this.
  t.currentMusicStyleIndex = []() { return 0; };
  t.applySpeakerEq = &m52600::ui::applySpeakerEq;
  return t;
}

template <class Seam>
Seam& Installed(Seam (*pfnStandIns)()) {
  static Seam s_t = pfnStandIns();
  return s_t;
}
SynthSeam& Synth() { return Installed(&SynthStandIns); }
SequencerTempoSeam& Sequencer() { return Installed(&SequencerStandIns); }
TempoDisplaySeam& Display() { return Installed(&DisplayStandIns); }
PerformanceUiSeam& Ui() { return Installed(&UiStandIns); }

}  // namespace

// The reference is to the live group, so a caller that keeps it sees entries installed or reset
// later.
const SynthSeam& synthSeam() { return Synth(); }
const SequencerTempoSeam& sequencerTempoSeam() { return Sequencer(); }
const TempoDisplaySeam& tempoDisplaySeam() { return Display(); }
const PerformanceUiSeam& performanceUiSeam() { return Ui(); }

void installSynthSeam(const SynthSeam& rk) {
  // Counts the pointers in the struct, so adding a fourth entry stops the build here until a line
  // below takes it as well.
  static_assert(sizeof(SynthSeam) == 3 * sizeof(void*), "installSynthSeam takes every entry");
  const SynthSeam t = SynthStandIns();
  takeSeamEntry(Synth().setSoundToTrack, t.setSoundToTrack, rk.setSoundToTrack);
  takeSeamEntry(Synth().setEffectVariation, t.setEffectVariation, rk.setEffectVariation);
  takeSeamEntry(Synth().setTempo, t.setTempo, rk.setTempo);
}

// Entries change one after another and not as a unit, so a reader in the middle of an install can
// meet old and new entries together.
void installSequencerTempoSeam(const SequencerTempoSeam& rk) {
  static_assert(sizeof(SequencerTempoSeam) == 4 * sizeof(void*), "installSequencerTempoSeam takes every entry");
  const SequencerTempoSeam t = SequencerStandIns();
  takeSeamEntry(Sequencer().setSeqtempo, t.setSeqtempo, rk.setSeqtempo);
  takeSeamEntry(Sequencer().requestRecTempo, t.requestRecTempo, rk.requestRecTempo);
  takeSeamEntry(Sequencer().useManualTempo, t.useManualTempo, rk.useManualTempo);
  takeSeamEntry(Sequencer().isPlayingOrRecording, t.isPlayingOrRecording, rk.isPlayingOrRecording);
}

void installTempoDisplaySeam(const TempoDisplaySeam& rk) {
  static_assert(sizeof(TempoDisplaySeam) == 3 * sizeof(void*), "installTempoDisplaySeam takes every entry");
  const TempoDisplaySeam t = DisplayStandIns();
  takeSeamEntry(Display().tempo, t.tempo, rk.tempo);
  takeSeamEntry(Display().tempoDataString, t.tempoDataString, rk.tempoDataString);
  takeSeamEntry(Display().tempoLock, t.tempoLock, rk.tempoLock);
}

// The size check covers only the number of entries. Two entries of the same signature, such as
// currentMode and currentPage, could be swapped below without a compile error, so each line has to
// name the same entry three times.
void installPerformanceUiSeam(const PerformanceUiSeam& rk) {
  static_assert(sizeof(PerformanceUiSeam) == 11 * sizeof(void*), "installPerformanceUiSeam takes every entry");
  const PerformanceUiSeam t = UiStandIns();
  PerformanceUiSeam& ro = Ui();
  takeSeamEntry(ro.postMessage, t.postMessage, rk.postMessage);
  takeSeamEntry(ro.isDemoMode, t.isDemoMode, rk.isDemoMode);
  takeSeamEntry(ro.userSetting, t.userSetting, rk.userSetting);
  takeSeamEntry(ro.currentMode, t.currentMode, rk.currentMode);
  takeSeamEntry(ro.currentPage, t.currentPage, rk.currentPage);
  takeSeamEntry(ro.isStyleRunning, t.isStyleRunning, rk.isStyleRunning);
  takeSeamEntry(ro.isSongRunning, t.isSongRunning, rk.isSongRunning);
  takeSeamEntry(ro.isAudioFileBusy, t.isAudioFileBusy, rk.isAudioFileBusy);
  takeSeamEntry(ro.requestSongTransport, t.requestSongTransport, rk.requestSongTransport);
  takeSeamEntry(ro.currentMusicStyleIndex, t.currentMusicStyleIndex, rk.currentMusicStyleIndex);
  takeSeamEntry(ro.applySpeakerEq, t.applySpeakerEq, rk.applySpeakerEq);
}

void resetPerformanceSeams() {
  Synth() = SynthStandIns();
  Sequencer() = SequencerStandIns();
  Display() = DisplayStandIns();
  Ui() = UiStandIns();
}

}  // namespace app
