/*
 * Checks the transport that ties the arranger, the beat clock and the song recorder together,
 * driven by panel presses, key activity, arranger reports and requests from another thread. The
 * fixture swaps the functions the transport calls for ones that append to a single text log, and
 * the arranger's bytes end in the same log, so one expected string covers both the calls and their
 * order. A test brings the transport into a state, empties the log with take(), gives an input,
 * then compares the state and the new entries. The closing test uses the program's own functions,
 * apart from the LEDs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramSeams.h"
#include "app/BoardRoot.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/sequencer/SequencerApi.h"
#include "app/state/AppState.h"
#include "ui/core/PostMessage.h"
#include "ui/StyleTransport.h"
#include "ui/UiTestKit.h"
#include "support/app/SeamStandIns.h"
#include "support/app/FrontStandIns.h"
#include "app/FrontTables.h"

namespace {
namespace ui = m52600::ui;

// One log for the arranger commands ("arr 7F", the value of each B5 52 vv), the LEDs
// ("led 1,13": command, index) and the song recorder and beat clock calls.
std::vector<std::string> g_log;
// Bytes of the arranger message now arriving; emptied as soon as the third one has been logged.
std::vector<unsigned char> g_bytes;
// The answer of the isUserSongMax peer. A test sets it after reach(), because a full memory would
// refuse the standby and the recording that reach() passes through.
bool g_songMax = false;

void note(const char* text) { g_log.push_back(text); }

// Receives the arranger's output one byte at a time and logs a message when its third byte is in:
// B5, 52, 3F gives "arr 3F". Any other three bytes become an "arr?" entry, so an unexpected
// message breaks the comparison and does not go unnoticed.
void arrangerByte(unsigned char byte) {
  g_bytes.push_back(byte);
  if (g_bytes.size() < 3) return;
  char text[16];
  if (g_bytes[0] == 0xB5 && g_bytes[1] == 0x52) std::snprintf(text, sizeof text, "arr %02X", g_bytes[2]);
  else std::snprintf(text, sizeof text, "arr? %02X %02X %02X", g_bytes[0], g_bytes[1], g_bytes[2]);
  g_log.push_back(text);
  g_bytes.clear();
}

// Gives an empty string for an empty log, so a row that expects "" asserts that nothing was
// called.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& line : lines) s += (s.empty() ? "" : ", ") + line;
  return s;
}

// Puts the recorders in place of the transport's peers for each test. The table tests also call
// SetUp() themselves, once per row.
class StyleTransportTest : public ::testing::Test {
 protected:
  // May run many times within one test, so it has to bring everything back to the start:
  // application state, transport, song-memory answer and peers. The take() at its end drops
  // whatever these steps logged.
  void SetUp() override {
    resetAppState();
    ui::resetStyleTransport();
    g_songMax = false;
    ui::StyleTransportPeers peers{};
    peers.led = [](int command, int index) {
      char text[16];
      std::snprintf(text, sizeof text, "led %d,%d", command, index);
      g_log.push_back(text);
    };
    peers.isUserSongMax = [] { return g_songMax; };
    peers.flushMidiBuffer = [] { note("flush"); };
    peers.clearSong = [] { note("clear"); };
    peers.recAll = [] { note("rec"); };
    peers.recstopAll = [] { note("recstop"); };
    // The jump to the top and the clock restart are in other tables than the transport's peers, so
    // they are replaced one by one and the rest of those tables is kept.
    test::editFrontCalls([&](auto& c) {
      c.styleTransport = peers;
      c.songs.goToTop = [] { note("top"); };
      c.beatClock.restart = [] { note("clock"); };
    });
    test::installArrangerByteRecorder(&arrangerByte);
    take();
  }
  void TearDown() override {
    test::installArrangerByteRecorder(nullptr);
    ui::resetStyleTransport();
    test::resetFrontCalls();
  }
  // Drives the transport into a state by the panel's own transitions.
  void reach(int transport) {
    // Starts from the stopped state and needs g_songMax false. Playing takes START/STOP, standby
    // takes REC, and recording takes REC followed by START/STOP; for stopped there is nothing to
    // press.
    if (transport == ui::SongTransport_Playing) ui::pressStartStop();
    if (transport >= ui::SongTransport_RecordStandby) ui::pressRec();
    if (transport == ui::SongTransport_Recording) ui::pressStartStop();
    ASSERT_EQ(ui::songTransportState(), transport);
  }
  // Returns the entries since the previous call and empties the log. A call whose result is
  // dropped therefore marks the point from which the next comparison counts.
  std::string take() {
    std::string s = joined(g_log);
    g_log.clear();
    return s;
  }
};

// One row: the state before, an input, the state after and the calls in between. The transport
// counts 0 stopped, 1 playing, 2 record standby, 3 recording. In the synchro numbers 1 is an armed
// start and 3 an armed start and stop; they become 2 and 4 once the style runs.
struct TransportCase {
  const char* name;
  int transport, synchro;
  // The split setting decides which zone values count. With split off a key down is 1 and the last
  // key up is 0; with split on they are 3 and 2, and the values of the other zone change nothing.
  bool split, songMax;
  std::function<void()> input;
  int nextTransport, nextSynchro;
  const char* calls;
};

TEST_F(StyleTransportTest, StateAndInputGiveTheNextStateLedsAndCalls) {
  // A plain start restarts the clock before the arranger gets its start byte, then moves to the
  // top. A start that records has clear and rec where this one has top, and flushes the MIDI
  // buffer before anything else.
  const char* start = "clock, arr 7F, top, led 1,13";
  // The rows also fix how the two states move together. An armed start takes synchro from 1 to 2
  // or from 3 to 4, and the last key up in 4 stops the style and goes back to 3, ready for the
  // next key. REC while playing sends no clock or arranger start, since the style is running
  // already.
  const TransportCase cases[] = {
      {"start", 0, 0, false, false, ui::pressStartStop, 1, 0, start},
      {"stop", 1, 0, false, false, ui::pressStartStop, 0, 0, "arr 3F, led 0,13"},
      {"standby start records", 2, 0, false, false, ui::pressStartStop, 3, 0,
       "flush, clock, arr 7F, clear, rec, led 1,13"},
      {"recording stops and writes", 3, 0, false, false, ui::pressStartStop, 0, 0,
       "arr 3F, recstop, led 0,16, led 0,13"},
      {"rec while stopped arms, synchro off", 0, 1, false, false, ui::pressRec, 2, 0,
       "led 0,14, led 0,15, led 1,16"},
      {"rec while playing records", 1, 0, false, false, ui::pressRec, 3, 0, "flush, clear, rec, led 1,16"},
      {"rec in standby cancels", 2, 0, false, false, ui::pressRec, 0, 0, "led 0,16"},
      {"rec does not end a recording", 3, 0, false, false, ui::pressRec, 3, 0, ""},
      {"song max refuses standby", 0, 0, false, true, ui::pressRec, 0, 0, "led 0,14, led 0,15"},
      {"song max keeps standby", 2, 0, false, true, ui::pressStartStop, 2, 0, ""},
      {"song max refuses recording", 1, 0, false, true, ui::pressRec, 1, 0, ""},
      {"synchro while stopped", 0, 0, false, false, ui::pressSynchro, 0, 1, "led 0,14, led 0,15"},
      {"synchro twice while stopped", 0, 1, false, false, ui::pressSynchro, 0, 3, "led 0,15, led 1,14"},
      {"synchro while running", 1, 0, false, false, ui::pressSynchro, 1, 2, "led 1,15, led 0,14"},
      {"synchro started arms the stop", 1, 2, false, false, ui::pressSynchro, 1, 4, "led 1,15, led 0,14"},
      {"synchro off again", 1, 4, false, false, ui::pressSynchro, 1, 0, "led 0,14, led 0,15"},
      {"armed start follows start/stop", 0, 1, false, false, ui::pressStartStop, 1, 2,
       "clock, arr 7F, top, led 1,13, led 1,15, led 0,14"},
      {"start-stop armed follows start/stop", 0, 3, false, false, ui::pressStartStop, 1, 4,
       "clock, arr 7F, top, led 1,13, led 1,15, led 0,14"},
      {"first key, split off", 0, 1, false, false, [] { ui::styleTransportZoneActivity(1); }, 1, 2,
       "clock, arr 7F, top, led 1,13, led 1,15, led 0,14"},
      {"lower zone ignored, split off", 0, 1, false, false, [] { ui::styleTransportZoneActivity(3); }, 0, 1, ""},
      {"chord zone, split on", 0, 3, true, false, [] { ui::styleTransportZoneActivity(3); }, 1, 4,
       "clock, arr 7F, top, led 1,13, led 1,15, led 0,14"},
      {"upper zone ignored, split on", 0, 1, true, false, [] { ui::styleTransportZoneActivity(1); }, 0, 1, ""},
      {"last chord key up stops and re-arms", 1, 4, true, false, [] { ui::styleTransportZoneActivity(2); }, 0, 3,
       "arr 3F, led 0,13, led 0,15, led 1,14"},
      {"last key up, split off", 1, 4, false, false, [] { ui::styleTransportZoneActivity(0); }, 0, 3,
       "arr 3F, led 0,13, led 0,15, led 1,14"},
      {"key down ignored while stop armed", 1, 4, false, false, [] { ui::styleTransportZoneActivity(1); }, 1, 4, ""},
      {"synchro start from standby records", 2, 1, false, false, [] { ui::styleTransportZoneActivity(1); }, 3, 2,
       "flush, clock, arr 7F, clear, rec, led 1,13, led 1,15, led 0,14"},
      {"playback end while recording", 3, 0, false, false, ui::stopStyleTransport, 0, 0,
       "arr 3F, recstop, led 0,16, led 0,13"},
      {"page change in standby", 2, 0, false, false, ui::stopStyleTransport, 0, 0, "led 0,16"},
      {"stop while stopped", 0, 1, false, false, ui::stopStyleTransport, 0, 1, ""},
  };
  for (const TransportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework calls SetUp() once per test, not per row; without this call a row would begin
    // in the state the row before it left.
    SetUp();
    // The order matters: the presses in reach() would themselves change the synchro state (a start
    // turns 1 into 2, REC switches it off), so synchro is set afterwards, and the take() below
    // drops the calls of all this preparation.
    reach(c.transport);
    ui::setSynchroState(c.synchro);
    storeSplitSetting(c.split);
    g_songMax = c.songMax;
    take();
    c.input();
    EXPECT_EQ(ui::songTransportState(), c.nextTransport);
    EXPECT_EQ(ui::synchroState(), c.nextSynchro);
    EXPECT_EQ(take(), c.calls);
  }
}

// The refusal reaches the player as a popup, which does not appear in the call log, so it is
// checked apart from the table.
TEST_F(StyleTransportTest, FullSongMemoryShowsSongMax) {
  g_songMax = true;
  ui::pressRec();
  EXPECT_EQ(ui::popupText(), "Song Max");
  EXPECT_EQ(ui::songTransportState(), 0);
}

// One step of a sequence. Unlike the rows above, the steps build on each other.
struct LampStep {
  std::function<void()> input;
  const char* calls;
};

// Runs the steps without any reset between them and names a failing one by its position, counted
// from 0. The log reader comes in as a function because take() is a protected member of the
// fixture.
void runSteps(const std::vector<LampStep>& steps, const std::function<std::string()>& take) {
  int n = 0;
  for (const LampStep& step : steps) {
    SCOPED_TRACE(n++);
    step.input();
    EXPECT_EQ(take(), step.calls);
  }
}

TEST_F(StyleTransportTest, ElementLampsAndBeatFlashes) {
  // Builds an input for later: the element and state are copied into the returned function. State
  // 1 means the element waits, 2 that it plays and 0 that it has ended.
  auto status = [](int element, int state) { return [=] { ui::styleTransportArrangerStatus(element, state); }; };
  auto beat = [](int n) { return [=] { ui::styleTransportBeat(n); }; };
  ui::pressStartStop();
  take();
  // Elements 0 to 3 are the variations. A change of variation first darkens LEDs 5 to 8 and then
  // lights one of them: LED 6 for element 0, LED 8 for element 2. Command 6 is the flash sent on a
  // beat while something waits.
  runSteps({
               {status(0, 2), "led 0,5, led 0,6, led 0,7, led 0,8, led 1,6"},
               // Variation 3 waits: every VARI LED dark, LED 8 flashes, LED 7 sent off.
               {status(2, 1), "led 0,5, led 0,6, led 0,7, led 0,8, led 0,8"},
               {beat(1), "led 6,8, led 0,7"},
               {beat(2), "led 6,8, led 0,7"},
               {status(2, 2), "led 0,5, led 0,6, led 0,7, led 0,8, led 1,8"},
               {beat(3), ""},
               // Fill 2 waits: its lamp is FILL, no other colour.
               {status(7, 1), "led 0,9"},
               {beat(0), "led 6,9"},
               {status(7, 2), "led 1,9"},
               // A fill plays: the variation that follows flashes.
               {beat(1), "led 6,8, led 0,7"},
               {status(7, 0), "led 0,9"},
               // Ending 1 plays; its intro lamp is not switched off by an intro's end.
               {status(8, 2), "led 1,12"},
               {status(4, 0), ""},
               // Items the arranger does not number are ignored.
               {status(15, 2), ""},
               {status(-1, 1), ""},
               {status(1000, 2), ""},
           },
           [this] { return take(); });
  // The ending counts as the current element, but the last variation is still 2, from the step
  // that reported it playing: fills, endings and the ignored numbers do not replace it.
  EXPECT_EQ(ui::currentStyleElement(), 8);
  EXPECT_EQ(ui::lastVariation(), 2);
}

// An armed synchro start flashes LED 15 and record standby flashes LED 13, although the style
// itself is not running in either case; the measure is -1 at the end.
TEST_F(StyleTransportTest, SynchroAndStandbyFlashOnTheBeat) {
  ui::setSynchroState(1);
  ui::styleTransportArrangerStatus(0, 2);
  take();
  ui::styleTransportBarHead(0);
  EXPECT_EQ(take(), "led 6,15");
  ui::setSynchroState(0);
  ui::pressRec();
  take();
  ui::styleTransportBeat(1);
  EXPECT_EQ(take(), "led 6,13");
  EXPECT_EQ(ui::currentMeasure(), -1);
}

TEST_F(StyleTransportTest, ElementChoicesSendTheirCommands) {
  auto status = [](int element, int state) { return [=] { ui::styleTransportArrangerStatus(element, state); }; };
  // Wraps a status report so that its LED entries are removed from the log. The rows can then
  // expect an empty string and show just the arranger commands.
  auto quiet = [](std::function<void()> f) { return [=] { f(); g_log.erase(std::remove_if(g_log.begin(), g_log.end(), [](const std::string& s) { return s.rfind("led", 0) == 0; }), g_log.end()); }; };
  // Each choice sends two values, the element number with 40 hex added and then the number alone:
  // element 7 gives 47 and 07. What a press asks for depends on the reports before it, and a fill
  // that already waits is not asked for again. Endings and intros also alternate without a report
  // between two presses, as 49 followed by 48 shows.
  runSteps({
               {ui::pressVari12, "arr 41, arr 01"},  // from variation 1 to 2
               {quiet(status(1, 2)), ""},
               {ui::pressVari12, "arr 40, arr 00"},
               {ui::pressVari34, "arr 42, arr 02"},
               {quiet(status(3, 2)), ""},
               // FILL during variation 4 sends fill 2 once.
               {ui::pressFill, "arr 47, arr 07"},
               {quiet(status(7, 1)), ""},
               {ui::pressFill, ""},
               {quiet(status(3, 2)), ""},
               // INTRO while running asks for an ending, then switches between the two.
               {ui::pressEnding, "arr 48, arr 08"},
               {quiet(status(8, 2)), ""},
               {ui::pressEnding, "arr 49, arr 09"},
               {ui::pressEnding, "arr 48, arr 08"},
               {ui::pressIntro, "arr 44, arr 04"},
               {quiet(status(4, 2)), ""},
               {ui::pressIntro, "arr 45, arr 05"},
               {ui::pressIntro, "arr 44, arr 04"},
           },
           [this] { return take(); });
}

// Here the request travels through the UI root's message queue, whereas the table test below
// applies it by a direct call.
TEST_F(StyleTransportTest, ARequestFromAnotherThreadIsAppliedOnTheUiThread) {
  test::UiRootKit kit(0);
  // Handles the messages left from the root's start-up; the next line then drops what they logged.
  kit.take();
  take();
  // Set after both requests, so the loop below runs while the other thread may still be asking.
  std::atomic<bool> asked{false};
  std::thread tapper([&] {
    ui::requestSongTransport(1);
    ui::requestSongTransport(7);  // not a state: ignored
    asked = true;
  });
  while (!asked) {
    // These reads can overlap the requests. A request that changed the state directly, without
    // waiting for the UI thread, would race with them.
    EXPECT_GE(ui::songTransportState(), 0);
    std::this_thread::yield();
  }
  tapper.join();
  EXPECT_EQ(ui::songTransportState(), 0);  // nothing until the UI thread handles its messages
  kit.take();
  EXPECT_EQ(ui::songTransportState(), 1);
  EXPECT_EQ(take(), "clock, arr 7F, top, led 1,13");
  // A second round of message handling must not start the style again, as the request was used up
  // by the first. The invalid 7 has not replaced the pending 1 either.
  kit.take();
  EXPECT_EQ(take(), "");
}

// A request names the wanted state, while a press means something different in each state. Asking
// for playing during a recording therefore ends the recording alone and sends no arranger stop.
TEST_F(StyleTransportTest, RequestsFromAnotherThreadTakeTheirTransitions) {
  struct Case {
    const char* name;
    int from, requested;
    bool songMax;
    int next;
    const char* calls;
  };
  const Case cases[] = {
      {"tap start", 0, 1, false, 1, "clock, arr 7F, top, led 1,13"},
      {"play while recording writes the song, the style runs on", 3, 1, false, 1, "recstop, led 0,16"},
      {"stop while playing", 1, 0, false, 0, "arr 3F, led 0,13"},
      {"stop in standby", 2, 0, false, 0, "led 0,16"},
      {"stop while recording", 3, 0, false, 0, "arr 3F, recstop, led 0,16, led 0,13"},
      {"stop while stopped", 0, 0, false, 0, ""},
      {"standby", 0, 2, false, 2, "led 1,16"},
      {"standby refused when the memory is full", 0, 2, true, 0, ""},
      {"record from standby", 2, 3, false, 3, "flush, clock, arr 7F, led 1,13, clear, rec"},
      {"record while playing", 1, 3, false, 3, "flush, led 1,16, clear, rec"},
      {"record refused when the memory is full", 1, 3, true, 1, ""},
      {"not a state", 1, 4, false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    reach(c.from);
    g_songMax = c.songMax;
    take();
    // Joined at once: what counts here is that the caller is another thread, not the timing.
    std::thread other([&] { ui::requestSongTransport(c.requested); });
    other.join();
    EXPECT_EQ(take(), "");  // kept for the UI thread
    ui::applyRequestedSongTransport();
    EXPECT_EQ(ui::songTransportState(), c.next);
    EXPECT_EQ(take(), c.calls);
    ui::applyRequestedSongTransport();  // taken once
    EXPECT_EQ(take(), "");
  }
}

// The song memory holds 999 user songs: the recorder's own count, from the list file.
TEST_F(StyleTransportTest, SongMaxWith999UserSongs) {
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
  // characters.
  char folder[] = "/tmp/m52600-songmaxXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = folder;
  ASSERT_EQ(std::system(("mkdir -p " + root + "/home/root/tmp/rec").c_str()), 0);
  ASSERT_TRUE(app::setBoardRoot(root.c_str()));
  ASSERT_TRUE(app::enterPresetFolder());
  ui::StyleTransportPeers real = app::programFrontCalls().styleTransport;
  // Only the LED function is replaced in this copy of the program's table, so that the log still
  // shows the lamps.
  real.led = [](int command, int index) {
    char text[16];
    std::snprintf(text, sizeof text, "led %d,%d", command, index);
    g_log.push_back(text);
  };
  test::editFrontCalls([&](auto& c) { c.styleTransport = real; });  // the recorder's own isUserSongMax and the rest
  // 998 is the highest count with room for one more song and 999 the first without.
  for (int songs : {998, 999}) {
    SCOPED_TRACE(songs);
    {
      // The stream lives in its own block, so the file is closed and complete before the list is
      // read back.
      std::ofstream list("recordedFiles.csv");
      for (int i = 1; i <= songs; ++i) list << "UserSong_" << i << ":/home/root/tmp/rec/UserSong_" << i << "\n";
    }
    api::sequencer::getSeqFileList();
    ASSERT_EQ(api::sequencer::getSeqFileListSize(), songs);
    // The round with 998 songs ends in record standby. Without this reset the REC press of the
    // next round would cancel that standby and never reach the song count.
    ui::resetSongTransport();
    test::editFrontCalls([&](auto& c) { c.styleTransport = real; });
    take();
    ui::pressRec();
    // In both rounds LEDs 14 and 15 go dark first: REC switches synchro off even when the standby
    // is then refused.
    if (songs == 999) {
      EXPECT_EQ(ui::popupText(), "Song Max");
      EXPECT_EQ(ui::songTransportState(), 0);
      EXPECT_EQ(take(), "led 0,14, led 0,15");
    } else {
      EXPECT_EQ(ui::songTransportState(), 2);
      EXPECT_EQ(take(), "led 0,14, led 0,15, led 1,16");
    }
  }
  ASSERT_EQ(std::system(("rm -rf " + root).c_str()), 0);
}

}  // namespace
