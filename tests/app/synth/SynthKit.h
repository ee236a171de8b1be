// Helpers of the synth, scale and style tests: a tone generator over the sound fixture (its
// executed messages read back through its fields and the recording effects), the hub's part
// tables at their defaults, AppState at its default, and the performance, style and synth seams
// answering from settable values and recording what the pages are asked to do.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/hub/MidiApi.h"
#include "app/presets/PresetRecords.h"
#include "app/state/AppState.h"
#include "app/state/PerformanceCalls.h"
#include "app/style/StyleCalls.h"
#include "app/style/StyleSelection.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthPeers.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace synthkit {

// What the seams answer; one rig at a time.
struct SPeerState {
  std::atomic<int> settings[64];
  std::atomic<int> mode{0}, page{0}, musicStyle{0};
  std::atomic<bool> demo{false}, recording{false}, setListPending{false};
  std::mutex mutex;
  std::vector<std::string> log;

  void add(const std::string& s) {
    std::lock_guard<std::mutex> o(mutex);
    log.push_back(s);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> o(mutex);
    std::vector<std::string> v;
    v.swap(log);
    return v;
  }
};

inline SPeerState& peers() {
  static SPeerState s_t;
  return s_t;
}

inline void installRecordingSeams() {
  SPeerState& r = peers();
  for (auto& n : r.settings) n = 0;
  r.settings[5] = -1;    // each part's own bend range
  r.settings[11] = 255;  // the setting's scale
  r.mode = 0;
  r.page = 0;
  r.musicStyle = 0;
  r.demo = false;
  r.recording = false;
  r.setListPending = false;
  r.take();
  app::CorePeers t = app::corePeers();
  t.ui = test::performanceUiStandIns();
  t.stylePages = test::stylePageStandIns();
  t.setLists = test::setListStageStandIns();
  t.synth = app::programSynthPeers();
  t.ui.userSetting = [](int n) { return n >= 0 && n < 64 ? peers().settings[n].load() : 0; };
  t.ui.isDemoMode = [] { return peers().demo.load(); };
  t.ui.currentMode = [] { return peers().mode.load(); };
  t.ui.currentPage = [] { return peers().page.load(); };
  t.ui.currentMusicStyleIndex = [] { return peers().musicStyle.load(); };
  t.stylePages.showCurrentStyle = [] { peers().add("showCurrentStyle"); };
  t.stylePages.resetStylePageState = [] { peers().add("resetStylePageState"); };
  t.stylePages.applyStyleTempo = [](int n) { peers().add("applyStyleTempo " + std::to_string(n)); };
  t.stylePages.applyMusicStyleTempo = [] { peers().add("applyMusicStyleTempo"); };
  t.stylePages.isSongRecording = [] { return peers().recording.load(); };
  t.stylePages.resetSongMixer = [] { peers().add("resetSongMixer"); };
  t.setLists.isSetListStage2Pending = [] { return peers().setListPending.load(); };
  t.setLists.applySetListStage2 = [] { peers().add("applySetListStage2"); };
  t.setLists.clearSetListPending = [] { peers().add("clearSetListPending"); };
  t.synth.copyPartCCsToKeyVoices = [](int channel) { peers().add("copyCCs " + std::to_string(channel)); };
  app::installCorePeers(t);
}

inline void resetSeams() {
  test::installPerformanceStandIns();
  test::installStyleStandIns();
  test::replaceCorePeers(&app::CorePeers::synth, app::programSynthPeers());
  app::style::resetStyleSelection();
  app::synth::resetQuarterTone();
}

// A record as the presets store it: every field set apart from the one a case changes.
inline STrackParams trackParams() {
  STrackParams r;
  std::memset(&r, 0, sizeof r);
  r.bankMsb = 121;
  r.bankLsb = 0;
  r.program = 1;
  r.volume = 100;
  r.pan = 64;
  r.fineTune = 64;
  r.monoPoly = 1;
  r.effectGroup = 1;
  r.reverbSend = 40;
  r.chorusSend = 10;
  r.bendRange = 2;
  for (int i = 0; i < 8; ++i) r.sound[i] = uint8_t(64 + i);
  return r;
}

// The tone generator over the fixture, the hub's tables and AppState at their defaults.
class Rig {
 public:
  explicit Rig(std::shared_ptr<const tonegen::SoundData> data = tgkit::fixtureData()) : tg(std::move(data)) {
    installRecordingSeams();
    resetAppState();
    api::midi::init();
  }
  ~Rig() { resetSeams(); }

  // Runs the input ring; returns the effects calls made meanwhile ("allSoundOff 3").
  std::vector<std::string> run() {
    for (int i = 0; i < 4; ++i) tg.render();
    std::vector<std::string> v;
    for (const tgkit::FxCall& c : tg.fx.calls)
      if (c.what == "allSoundOff") v.push_back("allSoundOff " + std::to_string(c.a));
    tg.fx.calls.clear();
    return v;
  }
  tonegen::CToneGenerator& t() { return *tg.tg; }
  // The receive channel of a panel part.
  int channel(int part) { return t().receiveChannel[api::midi::getTrackNumber(part)]; }

  tgkit::Generator tg;
};

}  // namespace synthkit
