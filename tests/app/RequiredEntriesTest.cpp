// The program composed as main composes it: every table of the subsystems filled; with one
// entry left out start-up names it in one line and the program does not start.
#include <gtest/gtest.h>

#include <string>

#include "apiCommands/ScriptCalls.h"
#include "app/ProgramAudio.h"
#include "app/ProgramSeams.h"
#include "app/RequiredEntries.h"
#include "app/Services.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/HubPeers.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/state/PerformanceSeams.h"
#include "app/style/StyleSeams.h"
#include "app/synth/SynthPeers.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/AudioPeers.h"
#include "audio/AudioThread.h"
#include "audio/player/AudioPlayer.h"
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"
#include "support/app/EditCalls.h"

namespace {

// The count of entries left out and what start-up printed about them.
std::pair<int, std::string> Report() {
  testing::internal::CaptureStdout();
  const int nMissing = app::reportUninstalledEntries();
  return {nMissing, testing::internal::GetCapturedStdout()};
}

TEST(RequiredEntries, TheComposedProgramHasEveryEntry) {
  app::installProgramSeams();
  EXPECT_EQ(Report(), std::make_pair(0, std::string()));
}

TEST(RequiredEntries, AnEntryLeftOutIsNamedAndTheProgramDoesNotStart) {
  const struct {
    void (*leaveOut)();
    const char* line;
  } kCases[] = {
      {[] { app::services().keyboardRouter = nullptr; }, "[Start] Services.keyboardRouter is not installed\n"},
      {[] {
         audio::AudioPeers t = audio::audioPeers();
         t.songBeatNote = nullptr;
         audio::installAudioPeers(t);
       },
       "[Start] AudioPeers.songBeatNote is not installed\n"},
      {[] { audio::installAudioPlayerPeers({}); }, "[Start] AudioPlayerPeers.postMessage is not installed\n"},
      {[] {
         app::SynthPeers t = app::synthPeers();
         t.effects = nullptr;
         app::installSynthPeers(t);
       },
       "[Start] SynthPeers.effects is not installed\n"},
      {[] { app::installTapClock(nullptr); }, "[Start] TapTempo.clock is not installed\n"},
      {[] { app::installArrangerCommandWriter(nullptr); }, "[Start] ArrangerCommands.writer is not installed\n"},
      {[] {
         app::PerformanceUiSeam t = app::performanceUiSeam();
         t.isSongRunning = nullptr;
         app::installPerformanceUiSeam(t);
       },
       "[Start] PerformanceUiSeam.isSongRunning is not installed\n"},
      {[] {
         app::StylePageSeam t = app::stylePageSeam();
         t.resetSongMixer = nullptr;
         app::installStylePageSeam(t);
       },
       "[Start] StylePageSeam.resetSongMixer is not installed\n"},
      {[] { app::hub::installHubPeers(nullptr); }, "[Start] MidiHub.peers is not installed\n"},
      {[] { app::sequencer::installSequencerPeers(nullptr); }, "[Start] SongSequencer.peers is not installed\n"},
      {[] {
         test::editCalls(&m52600::ui::frontCalls, &m52600::ui::installFrontCalls,
                         [](m52600::ui::FrontCalls& c) { c.power.batteryTick = nullptr; });
       },
       "[Start] FrontCalls.power.batteryTick is not installed\n"},
      {[] {
         test::editCalls(&m52600::ui::frontCalls, &m52600::ui::installFrontCalls,
                         [](m52600::ui::FrontCalls& c) { c.pages.deleteCurrentUserSong = nullptr; });
       },
       "[Start] FrontCalls.pages.deleteCurrentUserSong is not installed\n"},
      {[] {
         test::editCalls(&m52600::ui::frontCalls, &m52600::ui::installFrontCalls,
                         [](m52600::ui::FrontCalls& c) { c.setList.setListPanelKey = nullptr; });
       },
       "[Start] FrontCalls.setList.setListPanelKey is not installed\n"},
      {[] {
         test::editCalls(&m52600::ui::frontCalls, &m52600::ui::installFrontCalls,
                         [](m52600::ui::FrontCalls& c) { c.songTransport.disableAbLoop = nullptr; });
       },
       "[Start] FrontCalls.songTransport.disableAbLoop is not installed\n"},
      {[] {
         test::editCalls(&m52600::ui::frontCalls, &m52600::ui::installFrontCalls,
                         [](m52600::ui::FrontCalls& c) { c.styleTransport.recstopAll = nullptr; });
       },
       "[Start] FrontCalls.styleTransport.recstopAll is not installed\n"},
      {[] {
         test::editCalls(&m52600::ui::systemCalls, &m52600::ui::installSystemCalls,
                         [](m52600::ui::SystemCalls& c) { c.media.runSystemUpdate = nullptr; });
       },
       "[Start] SystemCalls.media.runSystemUpdate is not installed\n"},
      {[] {
         test::editCalls(&apiCommands::scriptCalls, &apiCommands::installScriptCalls,
                         [](apiCommands::ScriptCalls& c) { c.host.waitForEngine = nullptr; });
       },
       "[Start] ScriptCalls.host.waitForEngine is not installed\n"},
  };
  for (const auto& rk : kCases) {
    app::installProgramSeams();
    rk.leaveOut();
    EXPECT_EQ(Report(), std::make_pair(1, std::string(rk.line)));
  }
}

// The audio thread's options, as the program makes them, each with one entry left out.
TEST(RequiredEntries, AnAudioThreadEntryLeftOutIsNamed) {
  using Options = audio::SAudioThreadOptions;
  const struct {
    void (*leaveOut)(Options&);
    const char* name;
  } kCases[] = {
      {[](Options& t) { t.audioInLevel = nullptr; }, "audioInLevel"},
      {[](Options& t) { t.diagnosisOutputGainOn = nullptr; }, "diagnosisOutputGainOn"},
      {[](Options& t) { t.fillPlayer = nullptr; }, "fillPlayer"},
      {[](Options& t) { t.testSignal = nullptr; }, "testSignal"},
      {[](Options& t) { t.testPatternActive = nullptr; }, "testPatternActive"},
      {[](Options& t) { t.energizer = nullptr; }, "energizer"},
      {[](Options& t) { t.setScheduling = nullptr; }, "setScheduling"},
      {[](Options& t) { t.engineBuilt = nullptr; }, "engineBuilt"},
  };
  for (const auto& rk : kCases) {
    Options t = app::programAudioThreadOptions();
    rk.leaveOut(t);
    testing::internal::CaptureStdout();
    const int nMissing = audio::reportMissingAudioThreadOptions(t);
    EXPECT_EQ(std::make_pair(1, "[Start] AudioThreadOptions." + std::string(rk.name) + " is not installed\n"),
              std::make_pair(nMissing, testing::internal::GetCapturedStdout()));
  }
}

}  // namespace
