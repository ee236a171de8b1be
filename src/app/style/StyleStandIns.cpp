// The stand-ins behind the style seams. The tempo follows the style as the style pages will
// set it, and the keyboard parts' sounds, mutes and octaves are copied into AppState as the
// pages will; the display and LED calls do nothing, the panel mode and the selected part are
// kept here, nothing records and nothing waits in a set list.
#include <atomic>

#include "app/SeamEntry.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/style/StyleSeams.h"
#include "app/tempo/GlobalTempo.h"

namespace app {
namespace {

// Lives outside the seam tables: the panel-mode entries of each table PageStandIns builds use this
// same word, so rebuilding a table does not reset it.
std::atomic<int> g_nPanelMode{0};
// -1 stands for no selected part; it is the start value and the one clearSelectedPart stores.
std::atomic<int> g_nSelectedPart{-1};

// A locked tempo wins over the style's: the tempo is resent and nBpm is not looked at, even when
// it is 0 or less. Unlocked, only a positive nBpm is set, so a style that yields 0 leaves the
// tempo as it was.
void ApplyTempo(int nBpm) {
  if (isTempoLocked()) api::globalTempo::resend();
  else if (nBpm > 0) api::globalTempo::set(nBpm);
}

// Builds a fresh table by value on each call. The lambdas capture nothing, which lets them convert
// to the plain function pointers the seam holds; state an entry needs must therefore sit outside
// the table.
StylePageSeam PageStandIns() {
  StylePageSeam t{};
  t.showCurrentStyle = [] {};
  t.resetStylePageState = [] {};
  t.applyStyleTempo = [](int n) { ApplyTempo(stylePerformanceTempo(n)); };
  t.applyMusicStyleTempo = [] { ApplyTempo(getCurrentMusicStyleTempo()); };
  // The sound is looked up by track, so the panel part goes through getTrackNumber first; mutes
  // and octaves below are asked for by the panel part itself. Lower is included in all three
  // loops.
  t.loadUpperPartSounds = [] {
    for (int i = api::midi::Upper1; i <= api::midi::Lower; ++i)
      storePartSoundSetting(i, api::midi::getTrackSoundNum(api::midi::getTrackNumber(i)));
  };
  t.loadPartMutes = [] {
    for (int i = api::midi::Upper1; i <= api::midi::Lower; ++i) storePartMuteSetting(i, api::midi::getTrackMute(i));
  };
  t.loadPartOctaves = [] {
    for (int i = api::midi::Upper1; i <= api::midi::Lower; ++i)
      storePartOctaveSetting(i, api::midi::getTrackOctave(i));
  };
  t.showSelectedPartSound = [] {};
  t.showUpperPartLeds = [] {};
  t.setEnsembleLed = [](bool) {};
  t.refreshTransportMarks = [] {};
  t.panelMode = [] { return g_nPanelMode.load(std::memory_order_relaxed); };
  t.setPanelMode = [](int n) { g_nPanelMode.store(n, std::memory_order_relaxed); };
  t.showPanelModeMarks = [] {};
  t.selectedPart = [] { return g_nSelectedPart.load(std::memory_order_relaxed); };
  t.clearSelectedPart = [] { g_nSelectedPart.store(-1, std::memory_order_relaxed); };
  t.isSongRecording = [] { return false; };
  t.resetSongMixer = [] {};
  return t;
}

SetListStageSeam SetListStandIns() {
  SetListStageSeam t{};
  t.isSetListStage2Pending = [] { return false; };
  t.applySetListStage2 = [] {};
  t.clearSetListPending = [] {};
  t.isSetListStage3Pending = [] { return false; };
  t.applySetListStage3 = [] {};
  t.showSetListIndicators = [] {};
  t.clearSetListIndicators = [] {};
  return t;
}

StylePageSeam& Page() {
  static StylePageSeam s_t = PageStandIns();
  return s_t;
}
SetListStageSeam& SetList() {
  static SetListStageSeam s_t = SetListStandIns();
  return s_t;
}

}  // namespace

const StylePageSeam& stylePageSeam() { return Page(); }
const SetListStageSeam& setListStageSeam() { return SetList(); }

void installStylePageSeam(const StylePageSeam& rk) {
  // A new entry in the struct changes its size and stops the build here, until the count is raised
  // and a line is added below.
  static_assert(sizeof(StylePageSeam) == 18 * sizeof(void*), "installStylePageSeam takes every entry");
  const StylePageSeam t = PageStandIns();
  StylePageSeam& ro = Page();
  takeSeamEntry(ro.showCurrentStyle, t.showCurrentStyle, rk.showCurrentStyle);
  takeSeamEntry(ro.resetStylePageState, t.resetStylePageState, rk.resetStylePageState);
  takeSeamEntry(ro.applyStyleTempo, t.applyStyleTempo, rk.applyStyleTempo);
  takeSeamEntry(ro.applyMusicStyleTempo, t.applyMusicStyleTempo, rk.applyMusicStyleTempo);
  takeSeamEntry(ro.loadUpperPartSounds, t.loadUpperPartSounds, rk.loadUpperPartSounds);
  takeSeamEntry(ro.loadPartMutes, t.loadPartMutes, rk.loadPartMutes);
  takeSeamEntry(ro.loadPartOctaves, t.loadPartOctaves, rk.loadPartOctaves);
  takeSeamEntry(ro.showSelectedPartSound, t.showSelectedPartSound, rk.showSelectedPartSound);
  takeSeamEntry(ro.showUpperPartLeds, t.showUpperPartLeds, rk.showUpperPartLeds);
  takeSeamEntry(ro.setEnsembleLed, t.setEnsembleLed, rk.setEnsembleLed);
  takeSeamEntry(ro.refreshTransportMarks, t.refreshTransportMarks, rk.refreshTransportMarks);
  takeSeamEntry(ro.panelMode, t.panelMode, rk.panelMode);
  takeSeamEntry(ro.setPanelMode, t.setPanelMode, rk.setPanelMode);
  takeSeamEntry(ro.showPanelModeMarks, t.showPanelModeMarks, rk.showPanelModeMarks);
  takeSeamEntry(ro.selectedPart, t.selectedPart, rk.selectedPart);
  takeSeamEntry(ro.clearSelectedPart, t.clearSelectedPart, rk.clearSelectedPart);
  takeSeamEntry(ro.isSongRecording, t.isSongRecording, rk.isSongRecording);
  takeSeamEntry(ro.resetSongMixer, t.resetSongMixer, rk.resetSongMixer);
}

// Works as installStylePageSeam does, with its own size check for the seven set-list entries.
void installSetListStageSeam(const SetListStageSeam& rk) {
  static_assert(sizeof(SetListStageSeam) == 7 * sizeof(void*), "installSetListStageSeam takes every entry");
  const SetListStageSeam t = SetListStandIns();
  SetListStageSeam& ro = SetList();
  takeSeamEntry(ro.isSetListStage2Pending, t.isSetListStage2Pending, rk.isSetListStage2Pending);
  takeSeamEntry(ro.applySetListStage2, t.applySetListStage2, rk.applySetListStage2);
  takeSeamEntry(ro.clearSetListPending, t.clearSetListPending, rk.clearSetListPending);
  takeSeamEntry(ro.isSetListStage3Pending, t.isSetListStage3Pending, rk.isSetListStage3Pending);
  takeSeamEntry(ro.applySetListStage3, t.applySetListStage3, rk.applySetListStage3);
  takeSeamEntry(ro.showSetListIndicators, t.showSetListIndicators, rk.showSetListIndicators);
  takeSeamEntry(ro.clearSetListIndicators, t.clearSetListIndicators, rk.clearSetListIndicators);
}

// Assigns both tables in place, so references handed out earlier stay valid. The panel mode and
// selected part need their own stores, since they are not held in the tables.
void resetStyleSeams() {
  Page() = PageStandIns();
  SetList() = SetListStandIns();
  g_nPanelMode.store(0, std::memory_order_relaxed);
  g_nSelectedPart.store(-1, std::memory_order_relaxed);
}

}  // namespace app
