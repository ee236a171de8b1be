// The song page's transport on recording peers: the MIDI and audio transitions with their
// calls and LEDs, the refusals, and the loop length. The current song is a USB file of the
// stand-in stick (an SMF and a WAV).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "app/ProgramSeams.h"
#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "audio/player/AudioPlayer.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/SongPage.h"
#include "ui/SongTransport.h"
#include "support/app/FrontStandIns.h"
#include "support/app/UsbMediaStandIn.h"
#include "app/FrontTables.h"

namespace {
namespace ui = m52600::ui;
namespace player = api::audioPlayer;

// Calls in the order they were made; joined() reads and empties it, so each check sees what came
// after the previous one.
std::vector<std::string> g_log;
// The peers below both answer from these variables and change them, so the transport sees its own
// earlier calls take effect.
int g_player = player::Stop;
bool g_seqLoop = false, g_timeLoopEnabled = false;
int g_loopLength = 1;
float g_timeLoop = 1.0f;

void note(const std::string& s) { g_log.push_back(s); }

// The lambdas capture nothing and keep their state in the globals above. A peer that changes state
// does so before it logs, both in one comma expression.
ui::SongTransportPeers recorders() {
  ui::SongTransportPeers p{};
  p.led = [](int command, int index) { note("led " + std::to_string(command) + "," + std::to_string(index)); };
  p.start = [] { note("start"); };
  p.stop = [] { note("stop"); };
  p.pause = [] { note("pause"); };
  p.locate = [] { note("locate"); };
  p.rewind = [] { note("rew"); };
  p.fastForward = [] { note("ff"); };
  p.startLoop = [] { g_seqLoop = true, note("loop"); };
  p.stopLoop = [] { g_seqLoop = false, note("unloop"); };
  p.setLoopLength = [](int n) { g_loopLength = n, note("len " + std::to_string(n)); };
  p.getLoopLength = [] { return g_loopLength; };
  p.getMaxLoopLength = [] { return 8; };
  p.advanceLoopLength = [](int d) { g_loopLength += d, note("adv " + std::to_string(d)); };
  p.getLoopEnabled = [] { return g_seqLoop; };
  p.markA = [] { note("A"); };
  p.markB = [] { note("B"); };
  p.startAbLoop = [] { note("ab"); };
  p.stopAbLoop = [] { note("unab"); };
  // An unexpected track mask logs a text with a question mark, so a wrong argument fails the same
  // string comparison as a wrong call.
  p.recstop = [](uint16_t tracks) { note(tracks == 0xFFFF ? "write" : "write?"); };
  // 15 is the mask with bits 0 to 3 set, while recstop above expects all 16 bits.
  p.overdubStart = [](uint16_t tracks) { note(tracks == 15 ? "od" : "od?"); };
  p.overdubStop = [] { note("odstop"); };
  p.eraseStart = [](uint16_t tracks) { note(tracks == 15 ? "erase" : "erase?"); };
  p.eraseStop = [] { note("erasestop"); };
  p.flushMidiBuffer = [] { note("flush"); };
  p.playerState = [] { return g_player; };
  // Pauses a playing file and plays from any other state, so both a stopped and a paused file go
  // to Play.
  p.togglePlayPause = [] { g_player = g_player == player::Play ? player::Pause : player::Play, note("toggle"); };
  p.playerStop = [] { g_player = player::Stop, note("pstop"); };
  p.playerRewind = [] { note("prew"); };
  p.playerFastForward = [] { note("pff"); };
  p.enableTimeLoop = [] { g_timeLoopEnabled = true, note("tloop"); };
  p.disableTimeLoop = [] { g_timeLoopEnabled = false, note("untloop"); };
  // The player limits the length itself; the transport must keep it in range on its own.
  p.setTimeLoopLength = [](float s) { g_timeLoop = s; };
  p.getTimeLoopLength = [] { return g_timeLoop; };
  // The loop counts as enabled only during play: after a pause this answers false even while the
  // flag is still set.
  p.getTimeLoopEnabled = [] { return g_timeLoopEnabled && g_player == player::Play; };
  p.setAbLoopStartPoint = [] { note("pA"); };
  p.setAbLoopEndPoint = [] { note("pB"); };
  p.disableAbLoop = [] { note("unpab"); };
  return p;
}

// Reading clears the log, so a bare call serves to throw away the calls made during preparation.
std::string joined() {
  std::string s;
  for (const auto& line : g_log) s += (s.empty() ? "" : ", ") + line;
  g_log.clear();
  return s;
}

// Whether the upper name line holds text left-aligned (an empty text: a dark line).
bool upperLineShows(const char* text) {
  // The expected line starts dark because an empty text is never rendered; it then has to match a
  // fully dark line.
  uint8_t line[kLcdLineColumns], expected[kLcdLineColumns] = {};
  api::lcd::copyNameLine(0, line);
  if (*text) api::lcd::renderText(text, expected, kLcdLineColumns, 1, 0);
  return std::equal(line, line + kLcdLineColumns, expected);
}

// Gives each test a fresh stick folder with one SMF and one WAV, reset application and page state,
// and recording peers. With no other songs listed, the two files are songs 0 and 1 of the combined
// list.
class SongPageTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X characters in place with the unique
    // name.
    char dir[] = "/tmp/m52600-songtransportXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_stick = dir;
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the poll below. Four bytes are enough here, as playback goes to the recorders.
    std::ofstream(m_stick + "/Anthem.mid") << "MThd";
    std::ofstream(m_stick + "/Breeze.wav") << "RIFF";
    resetAppState();
    api::midi::init();
    test::resetFrontCalls();
    ui::resetSongPage();
    ui::resetSongTransportForTests();
    // Comes after the front calls are reset, since that reset would otherwise replace the
    // recorders. The beat clock restart is logged too, which lets the tables check its place among
    // the transport calls.
    test::editFrontCalls([&](auto& c) {
      c.songTransport = recorders();
      c.beatClock.restart = [] { note("clock"); };
    });
    g_player = player::Stop;
    g_seqLoop = g_timeLoopEnabled = false;
    g_loopLength = 1;
    g_timeLoop = 1.0f;
    ui::setUsbStandInFolder(m_stick);
    // The poll has to follow the folder setting: it is what lists the two files that midiSong()
    // and audioFile() select.
    ASSERT_TRUE(ui::usbMedia().pollUsbMediaConnection());
    ASSERT_EQ(ui::usbMedia().getFileListSize(), 2);
  }
  // The transport is reset while the recorders are still installed; only then do the front calls
  // go back and the folder is removed.
  void TearDown() override {
    ui::resetSongTransportForTests();
    ui::resetSongPage();
    test::resetFrontCalls();
    std::system(("rm -rf '" + m_stick + "'").c_str());
  }
  // Selects the SMF and drops whatever the selection logged. A failed ASSERT returns from this
  // helper only, so the calling test goes on after it.
  void midiSong() {
    ASSERT_TRUE(ui::selectSong(0));
    ASSERT_EQ(ui::currentSongKind(), ui::SongKind_MidiReady);
    joined();
  }
  // The same for the WAV, whose kind sends the length functions to the player's time loop instead
  // of the sequencer's.
  void audioFile() {
    ASSERT_TRUE(ui::selectSong(1));
    ASSERT_EQ(ui::currentSongKind(), ui::SongKind_Audio);
    joined();
  }
  std::string m_stick;
};

using Steps = std::vector<void (*)()>;

// One row of the MIDI table: the steps that lead to a state, the single input under test, and the
// state, modified flag and exact call log expected after it.
struct MidiCase {
  const char* name;
  // The steps are plain function pointers, so only transport functions without arguments or a
  // result fit here.
  Steps reach;  // from stopped, by the panel's own transitions
  void (*input)();
  int next;
  bool modified;
  const char* calls;
};

// Runs each row from a stopped song. The numbers in the row names are play states: 0 stopped, 1
// playing, 2 recording armed, 3 overdubbing, 4 paused, 5 paused with recording armed, 6 erasing. A
// log entry such as "led 1,13" is the command followed by the LED index.
TEST_F(SongPageTransportTest, MidiTransitionsGiveTheirCallsAndLeds) {
  using namespace ui;
  // The song is stopped before the LEDs are cleared, and it is located last. All three LEDs get
  // command 0, whichever of them was lit.
  const char* kStopFromPlaying = "stop, led 0,13, led 0,16, led 0,12, locate";
  // The same stop for a modified song: the write comes right after the stop and before anything
  // else.
  const char* kWriteAndStop = "stop, write, led 0,13, led 0,16, led 0,12, locate";
  const Steps playing{songStartStop};
  // The first REC goes from 1 to 3, the second back to 1 with the modified flag set, so the song
  // still plays but has something to write.
  const Steps modified{songStartStop, songRec, songRec};  // overdubbed once
  const MidiCase cases[] = {
      {"0 START -> 1", {}, songStartStop, 1, false, "clock, start, led 1,13"},
      {"1 START -> 0", playing, songStartStop, 0, false, kStopFromPlaying},
      {"1 INTRO -> 4", playing, songPause, 4, false, "pause, led 1,12, led 0,13, led 0,16"},
      {"4 INTRO -> 1", {songStartStop, songPause}, songPause, 1, false, "start, led 0,12, led 1,13"},
      {"4 START -> 1", {songStartStop, songPause}, songStartStop, 1, false, "start, led 0,12, led 1,13"},
      {"0 REC -> 2", {}, songRec, 2, false, "led 1,16"},
      {"2 START -> 3", {songRec}, songStartStop, 3, false, "flush, clock, od, start, led 1,13"},
      {"2 REC -> 0", {songRec}, songRec, 0, false, "led 0,16, locate"},
      {"1 REC -> 3 at once", playing, songRec, 3, false, "flush, od, led 1,16"},
      {"3 REC -> 1, modified, still playing", {songStartStop, songRec}, songRec, 1, true, "odstop, led 0,16"},
      {"1 START -> 0 writes the modified song", modified, songStartStop, 0, false, kWriteAndStop},
      {"3 START -> 0 writes the song", {songStartStop, songRec}, songStartStop, 0, false,
       "odstop, pause, locate, write, led 0,16, led 0,13, locate"},
      {"4 REC -> 5", {songStartStop, songPause}, songRec, 5, false, "led 1,12, led 0,13, led 1,16"},
      {"5 START -> 3, playing and overdubbing", {songStartStop, songPause, songRec}, songStartStop, 3, false,
       "flush, od, start, led 0,12, led 1,13, led 1,16"},
      {"5 INTRO -> 3", {songStartStop, songPause, songRec}, songPause, 3, false,
       "flush, od, start, led 0,12, led 1,13, led 1,16"},
      {"5 REC -> 0", {songStartStop, songPause, songRec}, songRec, 0, false, kStopFromPlaying},
      {"1 SYNCHRO -> 6", playing, songErase, 6, false, "erase, led 1,14"},
      {"6 SYNCHRO -> 1, modified", {songStartStop, songErase}, songErase, 1, true, "erasestop, led 0,14"},
      {"6 START -> 0 writes the song", {songStartStop, songErase}, songStartStop, 0, false,
       "erasestop, pause, locate, write, led 0,16, led 0,13, led 0,14, locate"},
      {"6 REC: nothing", {songStartStop, songErase}, songRec, 6, false, ""},
      // A modified song refuses overdub, erase and pause until a stop writes it.
      {"modified refuses REC", modified, songRec, 1, true, ""},
      {"modified refuses SYNCHRO", modified, songErase, 1, true, ""},
      {"modified refuses INTRO", modified, songPause, 1, true, ""},
      // Any state back to 0 by the stop of a song change.
      {"stop from 2", {songRec}, stopMidiSong, 0, false, "led 0,16, locate"},
      {"stop from 3", {songStartStop, songRec}, stopMidiSong, 0, false,
       "odstop, pause, locate, write, led 0,16, led 0,13, locate"},
      {"stop from 4", {songStartStop, songPause}, stopMidiSong, 0, false, kStopFromPlaying},
      {"stop from 6", {songStartStop, songErase}, stopMidiSong, 0, false,
       "erasestop, pause, locate, write, led 0,16, led 0,13, led 0,14, locate"},
      {"stop when stopped: nothing", {}, stopMidiSong, 0, false, ""},
      // Loops: VARI 1/2 and VARI 3/4 only while playing; a loop blocks winding.
      {"VARI 1/2 loops", playing, toggleSongLoop, 1, false, "unab, led 0,8, loop, led 1,6"},
      {"VARI 1/2 again", {songStartStop, toggleSongLoop}, toggleSongLoop, 1, false, "unloop, led 0,6, len 1"},
      {"VARI 1/2 stopped: nothing", {}, toggleSongLoop, 0, false, ""},
      {"A-B first ends the loop", {songStartStop, toggleSongLoop}, stepSongAbLoop, 1, false,
       "unloop, led 0,6, len 1, A, led 0,8"},
      {"A-B second point loops", {songStartStop, stepSongAbLoop}, stepSongAbLoop, 1, false, "B, ab, led 1,8"},
      {"A-B third press ends it", {songStartStop, stepSongAbLoop, stepSongAbLoop}, stepSongAbLoop, 1, false,
       "unab, led 0,8"},
      {"FILL rewinds", playing, songRewind, 1, false, "rew, led 6,9"},
      {"COUNT IN winds forward when stopped", {}, songFastForward, 0, false, "ff, led 6,10"},
      {"loop blocks FILL", {songStartStop, toggleSongLoop}, songRewind, 1, false, ""},
      {"A-B blocks COUNT IN", {songStartStop, stepSongAbLoop}, songFastForward, 1, false, ""},
      {"overdub blocks FILL", {songStartStop, songRec}, songRewind, 3, false, ""},
      {"stop with a loop ends it first", {songStartStop, toggleSongLoop}, songStartStop, 0, false,
       "unloop, led 0,6, len 1, stop, led 0,13, led 0,16, led 0,12, locate"},
      {"INTRO with a loop ends it and pauses", {songStartStop, toggleSongLoop}, songPause, 4, false,
       "unloop, led 0,6, len 1, pause, led 1,12, led 0,13, led 0,16"},
  };
  // Traced for "3 START -> 0 writes the song": START and REC lead through 1 to 3, their calls are
  // dropped, and the second START must log the overdub stop, the write and the LEDs and leave
  // state 0 with the flag cleared.
  for (const MidiCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Two separate states go back to their start: the transport's own play state here and the
    // recorded sequencer loop on the next line.
    ui::resetSongPlayState();
    g_seqLoop = false;
    midiSong();
    for (auto step : c.reach) step();
    // Without this the calls of the preparing steps would stand in front of those of the input.
    joined();
    c.input();
    EXPECT_EQ(joined(), c.calls);
    EXPECT_EQ(ui::songPlayState(), c.next);
    EXPECT_EQ(ui::isSongModified(), c.modified);
    // Ends what the row left running. The calls this logs are dropped when midiSong() of the next
    // row empties the log.
    ui::stopMidiSong();
  }
}

// The halt and the refresh both end in the stopped state, but only the calls of the halt are
// compared.
TEST_F(SongPageTransportTest, DemoPageHaltAndRefreshLeaveTheSongStopped) {
  midiSong();
  ui::songStartStop();
  ui::toggleSongLoop();
  joined();
  ui::haltSongForDemo();
  // The song was only playing, yet the halt sends the overdub stop too. Unlike the ordinary stop
  // from overdubbing, it has no write and no second locate.
  EXPECT_EQ(joined(), "unloop, led 0,6, len 1, odstop, pause, locate, led 0,16, led 0,13");
  EXPECT_EQ(ui::songPlayState(), ui::SongPlay_Stopped);
  ui::songStartStop();
  ui::songRec();
  // START and REC have led to overdubbing, so the refresh must leave state 3 and not just repeat a
  // stop. The unmodified flag shows that the overdub is not carried over.
  ui::refreshSongState();
  EXPECT_EQ(ui::songPlayState(), ui::SongPlay_Stopped);
  EXPECT_FALSE(ui::isSongModified());
}

// Like a MIDI row, but the expected state is that of the player, which the audio functions go by;
// there is no modified flag for a file.
struct AudioCase {
  const char* name;
  Steps reach;
  void (*input)();
  int player;
  const char* calls;
};

// Runs each row from a stopped file. Stopping clears both loops whether or not they were on, so
// "untloop" and "unpab" also appear in rows that never started a loop.
TEST_F(SongPageTransportTest, AudioTransitionsFollowThePlayer) {
  using namespace ui;
  const Steps playing{audioStartStop};
  const AudioCase cases[] = {
      {"START plays a stopped file", {}, audioStartStop, player::Play, "toggle, led 1,13, led 0,12"},
      {"START stops it and clears both loops", playing, audioStartStop, player::Stop,
       "led 0,13, led 0,12, untloop, led 0,6, unpab, led 0,8, pstop"},
      {"INTRO pauses, loops off", playing, audioPause, player::Pause,
       "toggle, untloop, led 0,6, unpab, led 0,8, led 0,13, led 1,12"},
      {"START resumes a paused file", {audioStartStop, audioPause}, audioStartStop, player::Play,
       "toggle, led 1,13, led 0,12"},
      {"INTRO resumes too", {audioStartStop, audioPause}, audioPause, player::Play, "toggle, led 1,13, led 0,12"},
      {"INTRO on a stopped file: nothing", {}, audioPause, player::Stop, ""},
      {"VARI 1/2 loops the last seconds", playing, toggleAudioTimeLoop, player::Play,
       "unpab, led 0,8, tloop, led 1,6"},
      {"VARI 1/2 again", {audioStartStop, toggleAudioTimeLoop}, toggleAudioTimeLoop, player::Play,
       "untloop, led 0,6"},
      {"VARI 1/2 paused: nothing", {audioStartStop, audioPause}, toggleAudioTimeLoop, player::Pause, ""},
      {"A sets point A, the time loop off", {audioStartStop, toggleAudioTimeLoop}, stepAudioAbLoop, player::Play,
       "untloop, led 0,6, pA, led 0,8"},
      {"B loops", {audioStartStop, stepAudioAbLoop}, stepAudioAbLoop, player::Play, "pB, led 1,8"},
      {"third press ends the A-B loop", {audioStartStop, stepAudioAbLoop, stepAudioAbLoop}, stepAudioAbLoop,
       player::Play, "unpab, led 0,8"},
      {"FILL rewinds", playing, audioRewind, player::Play, "prew, led 6,9"},
      {"COUNT IN winds forward", playing, audioFastForward, player::Play, "pff, led 6,10"},
      {"time loop blocks FILL", {audioStartStop, toggleAudioTimeLoop}, audioRewind, player::Play, ""},
      {"A-B blocks COUNT IN", {audioStartStop, stepAudioAbLoop}, audioFastForward, player::Play, ""},
      {"a song change stops the file", {audioStartStop, toggleAudioTimeLoop}, stopAudioSong, player::Stop,
       "led 0,13, led 0,12, untloop, led 0,6, unpab, led 0,8, pstop"},
  };
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows end with the player playing, paused or stopped and nothing stops it afterwards, so each
    // row sets it back here.
    g_player = player::Stop;
    g_timeLoopEnabled = false;
    // The recorders keep no A-B state; points set by an earlier row live on the transport's side
    // and would block winding in a later one.
    ui::clearAudioLoopFlags();
    audioFile();
    for (auto step : c.reach) step();
    joined();
    c.input();
    EXPECT_EQ(joined(), c.calls);
    // For the pause row START toggles Stop to Play and INTRO toggles Play to Pause; a missing or
    // doubled toggle would end in another state.
    EXPECT_EQ(g_player, c.player);
  }
}

// One row for the loop length, in seconds for audio and in measures for MIDI. The input is a
// std::function because the length calls take an argument and return a result.
struct LengthCase {
  const char* name;
  bool audio, loopOn;
  std::function<bool()> input;
  // What the input returns: true when a loop is on and the length was taken, false when nothing
  // was done.
  bool result;
  int length;
  const char* shown;  // "" when the loop length is not shown
};

// Steps and typed values share the same limits. From 1 s, +20 would be 21 and stops at 9, -20
// would be -19 and stops at 1; a MIDI step of +2 gives 1 + 2 = 3 measures.
TEST_F(SongPageTransportTest, LoopLengthStaysInRangeAndShowsWholeUnits) {
  const LengthCase cases[] = {
      {"audio +20 stops at 9 s", true, true, [] { return ui::stepLoopLength(20); }, true, 9, "Loop Length: 9"},
      {"audio -20 stops at 1 s", true, true, [] { return ui::stepLoopLength(-20); }, true, 1, "Loop Length: 1"},
      {"audio +3 from 1 s", true, true, [] { return ui::stepLoopLength(3); }, true, 4, "Loop Length: 4"},
      {"audio typed 0 becomes 1", true, true, [] { return ui::setLoopLengthValue(0); }, true, 1, "Loop Length: 1"},
      {"audio typed 12 becomes 9", true, true, [] { return ui::setLoopLengthValue(12); }, true, 9, "Loop Length: 9"},
      {"audio typed 5", true, true, [] { return ui::setLoopLengthValue(5); }, true, 5, "Loop Length: 5"},
      {"audio without a loop: nothing", true, false, [] { return ui::stepLoopLength(2); }, false, 1, ""},
      {"MIDI +2 measures", false, true, [] { return ui::stepLoopLength(2); }, true, 3, "Loop Length: 3"},
      {"MIDI typed 4", false, true, [] { return ui::setLoopLengthValue(4); }, true, 4, "Loop Length: 4"},
      {"MIDI without a loop: nothing", false, false, [] { return ui::stepLoopLength(2); }, false, 1, ""},
  };
  // Everything is set back for each row, since audio and MIDI rows alternate between the two loops
  // and a loop left on would make a "without a loop" row succeed.
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui::resetSongPlayState();
    ui::clearAudioLoopFlags();
    g_player = player::Stop;
    g_seqLoop = g_timeLoopEnabled = false;
    g_loopLength = 1;
    g_timeLoop = 1.0f;
    if (c.audio) {
      audioFile();
      // The file has to be playing first: a time loop cannot be switched on while the player is
      // stopped or paused.
      ui::audioStartStop();
      if (c.loopOn) ui::toggleAudioTimeLoop();
    } else {
      midiSong();
      // The sequencer loop likewise needs a playing song.
      ui::songStartStop();
      if (c.loopOn) ui::toggleSongLoop();
    }
    // Set again after the loop was switched on, so that the expected lengths count from 1 whatever
    // the switching did to them.
    g_timeLoop = 1.0f;
    g_loopLength = 1;
    // Clears what the preparation may have drawn; otherwise an old text could pass for the new
    // one, and the rows that expect a dark line would fail.
    api::lcd::resetLcdModel();
    EXPECT_EQ(c.input(), c.result);
    EXPECT_EQ(c.audio ? int(g_timeLoop) : g_loopLength, c.length);
    // The cast above drops a fraction, so 4.5 would pass there as 4. Here 4.0 and 4.5 differ, and
    // the row fails.
    EXPECT_EQ(float(int(g_timeLoop)), g_timeLoop) << "whole seconds";
    EXPECT_TRUE(upperLineShows(c.shown));
    // Read only in rows with a loop on; in the others the call returns false and the value is not
    // checked.
    int max = 0;
    EXPECT_EQ(ui::maxLoopLength(max), c.loopOn);
    if (c.loopOn) {
      // The 8 comes from the recorded sequencer peer. The 9 has no peer behind it and is the
      // transport's own limit for audio.
      EXPECT_EQ(max, c.audio ? 9 : 8);
    }
    // Both are called whatever the kind of the row, which leaves neither transport running for the
    // next one.
    ui::stopMidiSong();
    ui::stopAudioSong();
  }
}

}  // namespace

namespace {

// Tap tempo and the auto power-off tick read the play state on their threads, and the audio
// thread marks the song for reloading when a file ends.
TEST_F(SongPageTransportTest, StatesAreSharedWithOtherThreads) {
  // The song is selected before the second thread starts, so the two threads share just the states
  // under test.
  midiSong();
  std::atomic<bool> done{false};
  std::atomic<int> running{0};
  // The log has no lock, so this thread must stay with calls that log nothing; the main thread's
  // transport calls write to it.
  std::thread other([&] {
    while (!done.load()) {
      // The sum gives the reads a use. It depends on timing, so it is not checked.
      running += ui::isSongRunning() ? 1 : 0;
      // Writes the reload flag while the main thread reads it below, with a value taken from the
      // play state that thread is changing.
      ui::setSongNeedsLoad(ui::songPlayState() == ui::SongPlay_Stopped);
      (void)ui::partChannelMode();
    }
  });
  // Each call switches between stopped and playing, so the even count of 2000 ends where it began,
  // whatever the other thread did.
  for (int i = 0; i < 2000; ++i) {
    ui::songStartStop();
    ui::songNeedsLoad();
  }
  // Must precede the join, as the other thread leaves its loop only when it sees this flag.
  done = true;
  other.join();
  EXPECT_EQ(ui::songPlayState(), ui::SongPlay_Stopped);
}

}  // namespace
