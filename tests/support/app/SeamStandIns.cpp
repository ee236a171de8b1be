/*
 * Fills the application core's peer table for the tests. corePeersWithStandIns copies the
 * program's table and overwrites the groups that pages and set lists would supply; the install
 * functions mostly copy the installed table, change some groups and install it again, so their
 * effects add up. The panel mode and the selected part are kept in atomics that the style page
 * entries share. installTestSeams lays the base and has to run before the functions that edit the
 * installed table.
 */
#include "support/app/SeamStandIns.h"

#include <atomic>

#include "app/ProgramSeams.h"
#include "app/ServiceTables.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/tempo/GlobalTempo.h"
#include "support/app/FrontStandIns.h"
#include "ui/PartHelpers.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"

namespace test {
namespace {

// These atomics are constant-initialised, so they hold their start values even when
// installTestSeams runs during the static initialisation of another source file.
std::atomic<void (*)(unsigned char)> g_pfnArrangerByte{nullptr};
std::atomic<int> g_nPanelMode{0};
std::atomic<int> g_nSelectedPart{-1};

// A locked tempo wins over the style's: the current one is sent again and nBpm is ignored.
// Unlocked, 120 is set, while 0 or a negative value changes nothing.
void ApplyTempo(int nBpm) {
  using namespace app;
  if (isTempoLocked()) api::globalTempo::resend();
  else if (nBpm > 0) api::globalTempo::set(nBpm);
}

}  // namespace

app::StylePageCalls stylePageStandIns() {
  using namespace app;
  StylePageCalls t{};
  t.showCurrentStyle = [] {};
  t.resetStylePageState = [] {};
  t.applyStyleTempo = [](int n) { ApplyTempo(stylePerformanceTempo(n)); };
  t.applyMusicStyleTempo = [] { ApplyTempo(getCurrentMusicStyleTempo()); };
  t.loadUpperPartSounds = [] {
    // Runs over the parts from Upper1 up to and including Lower. The sound is looked up by track,
    // so each part number goes through getTrackNumber first, but the setting is stored under the
    // part.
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
  // Relaxed order is enough here, as the number stands alone and no other data is published with
  // it.
  t.panelMode = [] { return g_nPanelMode.load(std::memory_order_relaxed); };
  t.setPanelMode = [](int n) { g_nPanelMode.store(n, std::memory_order_relaxed); };
  t.showPanelModeMarks = [] {};
  t.selectedPart = [] { return g_nSelectedPart.load(std::memory_order_relaxed); };
  // -1 stands for no selected part and is also the start value.
  t.clearSelectedPart = [] { g_nSelectedPart.store(-1, std::memory_order_relaxed); };
  t.isSongRecording = [] { return false; };
  t.resetSongMixer = [] {};
  return t;
}

app::SetListStageCalls setListStageStandIns() {
  using app::SetListStageCalls;
  SetListStageCalls t{};
  t.isSetListStage2Pending = [] { return false; };
  t.applySetListStage2 = [] {};
  t.clearSetListPending = [] {};
  t.isSetListStage3Pending = [] { return false; };
  t.applySetListStage3 = [] {};
  t.showSetListIndicators = [] {};
  t.clearSetListIndicators = [] {};
  return t;
}

void installStyleStandIns() {
  // Each call edits the installed table, so the application core's peers must be in place first.
  // The two stores below then undo what an earlier test selected.
  replaceCorePeers(&app::CorePeers::stylePages, stylePageStandIns());
  replaceCorePeers(&app::CorePeers::setLists, setListStageStandIns());
  g_nPanelMode.store(0, std::memory_order_relaxed);
  g_nSelectedPart.store(-1, std::memory_order_relaxed);
}

app::PerformanceUiCalls performanceUiStandIns() {
  app::PerformanceUiCalls t = app::programPerformanceUiCalls();
  t.isSongRunning = [] { return false; };
  t.isAudioFileBusy = [] { return false; };
  t.currentMusicStyleIndex = [] { return 0; };
  return t;
}

app::CorePeers corePeersWithStandIns() {
  app::CorePeers t = app::programCorePeers();
  t.ui = performanceUiStandIns();
  t.stylePages = stylePageStandIns();
  t.setLists = setListStageStandIns();
  return t;
}

void installStylePageEntries() {
  // Starts from the installed peers, so fakes in the groups these pages do not fill are kept.
  app::CorePeers t = app::corePeers();
  m52600::ui::addPartHelperEntries(t);
  m52600::ui::addStylePageEntries(t);
  app::installCorePeers(t);
}

void installSongPageEntries() {
  app::CorePeers t = app::corePeers();
  m52600::ui::addSongPageEntries(t);
  app::installCorePeers(t);
}

void installPerformanceStandIns() {
  const app::CorePeers tGiven = corePeersWithStandIns();
  app::CorePeers t = app::corePeers();
  // These four groups go back to the base. The rest, such as the style pages, the set lists and
  // the arranger writer, stay as the test installed them.
  t.synthApi = tGiven.synthApi;
  t.sequencerTempo = tGiven.sequencerTempo;
  t.tempoDisplay = tGiven.tempoDisplay;
  t.ui = tGiven.ui;
  app::installCorePeers(t);
}

void installArrangerByteRecorder(void (*pfnByte)(unsigned char byte)) {
  // Stored before the forwarding writer is installed, so that writer finds the recorder from its
  // first command on. The lambda captures nothing and reaches the recorder through this atomic.
  g_pfnArrangerByte.store(pfnByte, std::memory_order_release);
  if (!pfnByte) {
    replaceCorePeers(&app::CorePeers::writeArrangerCommand, &app::writeArrangerCommandToEngine);
    return;
  }
  replaceCorePeers(&app::CorePeers::writeArrangerCommand, [](const unsigned char* pkbyBytes, int nCount) {
    // Loaded once for each command, so all bytes of one command go to the same recorder even if
    // another is attached meanwhile.
    void (*const pfn)(unsigned char) = g_pfnArrangerByte.load(std::memory_order_acquire);
    for (int i = 0; i < nCount; ++i) pfn(pkbyBytes[i]);
  });
}

void installTestSeams() {
  app::installServices(app::programServices());
  app::installCorePeers(corePeersWithStandIns());
  app::installProgramPeers();
  app::installProgramCalls();
  app::installServiceCalls();
  // Replaces two groups of the peers installed above, so it cannot come before installCorePeers.
  installStyleStandIns();
  installFrontStandIns();
}

}  // namespace test
