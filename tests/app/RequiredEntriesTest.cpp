// The program composed as main composes it: every table of the subsystems filled; with one
// entry left out start-up names it in one line and the program does not start.
#include <gtest/gtest.h>

#include <string>

#include "apiCommands/ScriptHost.h"
#include "app/ProgramSeams.h"
#include "app/RequiredEntries.h"
#include "app/CorePeers.h"
#include "app/Services.h"
#include "audio/AudioPeers.h"
#include "ui/FrontSeams.h"
#include "ui/MediaPage.h"
#include "ui/SongTransport.h"
#include "ui/StyleTransport.h"

namespace {

// The count of entries left out and what start-up printed about them.
std::pair<int, std::string> Report() {
  testing::internal::CaptureStdout();
  const int nMissing = app::reportUninstalledEntries();
  return {nMissing, testing::internal::GetCapturedStdout()};
}

// The application core's peers as installed, one entry cleared.
void LeaveOut(void (*pfnClear)(app::CorePeers& rt)) {
  app::CorePeers t = app::corePeers();
  pfnClear(t);
  app::installCorePeers(t);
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
      {[] { LeaveOut([](app::CorePeers& t) { t.synth.effects = nullptr; }); },
       "[Start] CorePeers.synth.effects is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.tapClock = nullptr; }); }, "[Start] CorePeers.tapClock is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.writeArrangerCommand = nullptr; }); },
       "[Start] CorePeers.writeArrangerCommand is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.synthApi.setTempo = nullptr; }); },
       "[Start] CorePeers.synthApi.setTempo is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.sequencerTempo.useManualTempo = nullptr; }); },
       "[Start] CorePeers.sequencerTempo.useManualTempo is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.tempoDisplay.tempoLock = nullptr; }); },
       "[Start] CorePeers.tempoDisplay.tempoLock is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.ui.isSongRunning = nullptr; }); },
       "[Start] CorePeers.ui.isSongRunning is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.stylePages.resetSongMixer = nullptr; }); },
       "[Start] CorePeers.stylePages.resetSongMixer is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.setLists.applySetListStage3 = nullptr; }); },
       "[Start] CorePeers.setLists.applySetListStage3 is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.hub = nullptr; }); }, "[Start] CorePeers.hub is not installed\n"},
      {[] { LeaveOut([](app::CorePeers& t) { t.sequencer = nullptr; }); },
       "[Start] CorePeers.sequencer is not installed\n"},
      {[] {
         m52600::ui::PowerSeam t = m52600::ui::power();
         t.batteryTick = nullptr;
         m52600::ui::installPowerSeam(t);
       },
       "[Start] PowerSeam.batteryTick is not installed\n"},
      {[] {
         m52600::ui::PageFunctionsSeam t = m52600::ui::pageFunctions();
         t.deleteCurrentUserSong = nullptr;
         m52600::ui::installPageFunctionsSeam(t);
       },
       "[Start] PageFunctionsSeam.deleteCurrentUserSong is not installed\n"},
      {[] { m52600::ui::installSetListKeysSeam({}); }, "[Start] SetListKeysSeam.setListPanelKey is not installed\n"},
      {[] {
         m52600::ui::SongTransportPeers t = m52600::ui::songTransportPeers();
         t.disableAbLoop = nullptr;
         m52600::ui::installSongTransportPeers(t);
       },
       "[Start] SongTransportPeers.disableAbLoop is not installed\n"},
      {[] {
         m52600::ui::StyleTransportPeers t = m52600::ui::styleTransportPeers();
         t.goToTop = nullptr;
         m52600::ui::installStyleTransportPeers(t);
       },
       "[Start] StyleTransportPeers.goToTop is not installed\n"},
      {[] {
         m52600::ui::MediaActions t = m52600::ui::mediaActions();
         t.runSystemUpdate = nullptr;
         m52600::ui::installMediaActions(t);
       },
       "[Start] MediaActions.runSystemUpdate is not installed\n"},
      {[] {
         apiCommands::ScriptHostHooks t = apiCommands::scriptHostHooks();
         t.waitForEngine = nullptr;
         apiCommands::installScriptHostHooks(t);
       },
       "[Start] ScriptHostHooks.waitForEngine is not installed\n"},
  };
  for (const auto& rk : kCases) {
    app::installProgramSeams();
    rk.leaveOut();
    EXPECT_EQ(Report(), std::make_pair(1, std::string(rk.line)));
  }
}

}  // namespace
