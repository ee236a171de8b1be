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

namespace test {
namespace {

std::atomic<void (*)(unsigned char)> g_pfnArrangerByte{nullptr};
std::atomic<int> g_nPanelMode{0};
std::atomic<int> g_nSelectedPart{-1};

void ApplyTempo(int nBpm) {
  using namespace app;
  if (isTempoLocked()) api::globalTempo::resend();
  else if (nBpm > 0) api::globalTempo::set(nBpm);
}

}  // namespace

app::StylePageSeam stylePageStandIns() {
  using namespace app;
  StylePageSeam t{};
  t.showCurrentStyle = [] {};
  t.resetStylePageState = [] {};
  t.applyStyleTempo = [](int n) { ApplyTempo(stylePerformanceTempo(n)); };
  t.applyMusicStyleTempo = [] { ApplyTempo(getCurrentMusicStyleTempo()); };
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

app::SetListStageSeam setListStageStandIns() {
  using app::SetListStageSeam;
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

void installStyleStandIns() {
  app::installStylePageSeam(stylePageStandIns());
  app::installSetListStageSeam(setListStageStandIns());
  g_nPanelMode.store(0, std::memory_order_relaxed);
  g_nSelectedPart.store(-1, std::memory_order_relaxed);
}

app::PerformanceUiSeam performanceUiStandIns() {
  app::PerformanceUiSeam t = app::programPerformanceUiSeam();
  t.isSongRunning = [] { return false; };
  t.isAudioFileBusy = [] { return false; };
  t.currentMusicStyleIndex = [] { return 0; };
  return t;
}

void installPerformanceStandIns() {
  app::installSynthSeam(app::programSynthSeam());
  app::installSequencerTempoSeam(app::programSequencerTempoSeam());
  app::installTempoDisplaySeam(app::programTempoDisplaySeam());
  app::installPerformanceUiSeam(performanceUiStandIns());
}

void installArrangerByteRecorder(void (*pfnByte)(unsigned char byte)) {
  g_pfnArrangerByte.store(pfnByte, std::memory_order_release);
  if (!pfnByte) {
    app::installArrangerCommandWriter(&app::writeArrangerCommandToEngine);
    return;
  }
  app::installArrangerCommandWriter([](const unsigned char* pkbyBytes, int nCount) {
    void (*const pfn)(unsigned char) = g_pfnArrangerByte.load(std::memory_order_acquire);
    for (int i = 0; i < nCount; ++i) pfn(pkbyBytes[i]);
  });
}

void installTestSeams() {
  app::installServices(app::programServices());
  app::installProgramPeers();
  app::installProgramCalls();
  app::installServiceCalls();
  installPerformanceStandIns();
  installStyleStandIns();
  installFrontStandIns();
}

}  // namespace test
