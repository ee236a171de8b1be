// The program composed as main composes it: every table of the subsystems filled; with one
// entry left out start-up names it in one line and the program does not start.
#include <gtest/gtest.h>

#include <string>

#include "apiCommands/ScriptCalls.h"
#include "app/ProgramSeams.h"
#include "app/RequiredEntries.h"
#include "app/CorePeers.h"
#include "app/Services.h"
#include "audio/AudioPeers.h"
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"
#include "support/app/EditCalls.h"

namespace {

// The count of entries left out and what start-up printed about them.
std::pair<int, std::string> Report() {
  // The capture wraps just this one call, so the text returned is what start-up printed for this
  // report alone. Google Test allows one stdout capture at a time, so each one started here must
  // be ended by GetCapturedStdout before Report runs again.
  testing::internal::CaptureStdout();
  // Stored before the capture is read, so that every line printed during the count is in the text.
  const int nMissing = app::reportUninstalledEntries();
  return {nMissing, testing::internal::GetCapturedStdout()};
}

// The application core's peers as installed, one entry cleared.
void LeaveOut(void (*pfnClear)(app::CorePeers& rt)) {
  // The clearing is done on a local copy and the whole table is then installed again, so the other
  // peers keep the values they had.
  app::CorePeers t = app::corePeers();
  // A plain function pointer, so the lambdas passed in cannot capture anything; they get the table
  // as their argument.
  pfnClear(t);
  app::installCorePeers(t);
}

// The counterpart of the test below: it shows that a full install reports no gap, so the single
// gap found there comes from the entry cleared.
TEST(RequiredEntries, TheComposedProgramHasEveryEntry) {
  app::installProgramSeams();
  // The text must be empty too, so even a success message would fail this.
  EXPECT_EQ(Report(), std::make_pair(0, std::string()));
}

TEST(RequiredEntries, AnEntryLeftOutIsNamedAndTheProgramDoesNotStart) {
  // One row per gap, spread over the tables and their nested groups, since an entry inside a group
  // is named by its dotted path: clearing setTempo in synthApi gives CorePeers.synthApi.setTempo.
  const struct {
    // Takes no argument, so each row reaches its table through the global accessors.
    void (*leaveOut)();
    // The complete expected output including the newline, so a second line or a different spelling
    // of the path fails the case.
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
         // The getter and the installer are passed along with the edit, so one helper serves
         // FrontCalls, SystemCalls and ScriptCalls alike.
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
    // Puts back the entry that the previous case cleared. Without it the gaps would add up: the
    // second case would find keyboardRouter and songBeatNote missing and report 2 instead of 1.
    app::installProgramSeams();
    // Has to follow the install, which would otherwise fill the gap again before the report.
    rk.leaveOut();
    // Count and text are compared as a pair, so a failure prints both.
    EXPECT_EQ(Report(), std::make_pair(1, std::string(rk.line)));
  }
}

}  // namespace
