// The keyboard router: transpose, split, held-key memory and the four keyboard parts, as seen
// on the tone generator, MIDI out, the recorder, the engine's input and the user interface.
#include <functional>

#include "tests/app/midi/HubKit.h"

namespace {

using namespace api::midi;
using Lines = std::vector<std::string>;

// A key passes the router once and fans out to the parts of its zone, then to MIDI out, the
// recorder, the engine and the user interface. A table row plays keys on a fresh rig and states
// what each of them must have received; the tests after the table cover cases that need other
// checks. The router remembers what a key started, and a release works from that memory. Reading a
// destination empties it, so rows that do not care about the recorder drain it themselves.
struct Case {
  const char* name;
  std::function<void(hubkit::Rig&)> play;
  Lines tg;
  std::string out;
  Lines rec;  // recorder and UI lines, in order
  std::string engine;
};

// Keys are sent on channel 0 whatever part they end up on; the zone picks the output channel, 0 to
// 2 for Upper1-3 and 3 for Lower.
void On(hubkit::Rig& r, int key, int vel = 0x64) { r.key(0x90, uint8_t(key), uint8_t(vel)); }
// The release velocity 0x40 is passed on to MIDI out, where the note-offs end in 40.
void Off(hubkit::Rig& r, int key) { r.key(0x80, uint8_t(key), 0x40); }

const Case kCases[] = {
    {"split with transpose +2: key 59 on Lower, key 60 on Upper1-3",
     [](hubkit::Rig& r) {
       setSplitPoint(60);
       // The return value is the split point moved by the transpose, 60 + 2.
       EXPECT_EQ(setTranspose(2), 62);
       // The split is compared with the key as played: 59 belongs to Lower although it sounds as
       // 61 (0x3D). The engine receives the transposed note.
       On(r, 59);
       On(r, 60);
     },
     {"on 3 3D 64", "on 0 3E 64", "on 1 3E 64", "on 2 3E 64"},
     "93 3D 64 90 3E 64 91 3E 64 92 3E 64",
     {"ui 13 3", "rec 93 3D 64", "ui 13 1", "rec 90 3E 64", "rec 91 3E 64", "rec 92 3E 64"},
     "90 3D 64"},
    {"key 127 with transpose +2 folds to 117",
     [](hubkit::Rig& r) {
       splitSw(0);
       setTranspose(2);
       // 127 + 2 = 129 is past the MIDI range, so an octave is taken off: 117 (0x75).
       On(r, 127);
     },
     {"on 0 75 64", "on 1 75 64", "on 2 75 64"}, "90 75 64 91 75 64 92 75 64",
     {"ui 13 1", "rec 90 75 64", "rec 91 75 64", "rec 92 75 64"}, "90 75 64"},
    {"key 0 with transpose -1 folds to 11 on Lower",
     [](hubkit::Rig& r) {
       setTranspose(-1);
       // 0 - 1 is below the range, so an octave is added: 11 (0x0B).
       On(r, 0);
     },
     {"on 3 0B 64"}, "93 0B 64", {"ui 13 3", "rec 93 0B 64"}, "90 0B 64"},
    {"a transpose change between note-on and note-off sounds off the started note",
     [](hubkit::Rig& r) {
       On(r, 64);
       setTranspose(5);
       // The release uses the note remembered at the press, 0x40. Working it out again with
       // transpose 5 would stop 0x45 and leave 0x40 sounding.
       Off(r, 64);
     },
     {"on 0 40 64", "on 1 40 64", "on 2 40 64", "off 0 40", "off 1 40", "off 2 40"},
     "90 40 64 91 40 64 92 40 64 80 40 40 81 40 40 82 40 40",
     {"ui 13 1", "rec 90 40 64", "rec 91 40 64", "rec 92 40 64", "ui 13 0", "rec 80 40 40", "rec 81 40 40",
      "rec 82 40 40"},
     ""},
    {"two lower keys post the zone messages once each",
     [](hubkit::Rig& r) {
       On(r, 40);
       On(r, 41);
       Off(r, 40);
       Off(r, 41);
       // This empties the whole recorder, so the row expects no lines there; the zone messages are
       // compared in a test of their own below.
       r.rec.takeStartingWith("ui");  // replaced below by the ui lines only
     },
     {"on 3 28 64", "on 3 29 64", "off 3 28", "off 3 29"}, "93 28 64 93 29 64 83 28 40 83 29 40", {},
     "90 28 64 90 29 64 80 28 40 80 29 40"},
    {"a velocity window 0-63 on Upper2 keeps note-ons of 64 out but its notes stop",
     [](hubkit::Rig& r) {
       app::hub::hubState().rt[RtUpper2].velocityLow = 0;
       app::hub::hubState().rt[RtUpper2].velocityHigh = 63;
       On(r, 72, 40);
       On(r, 74, 64);
       // Releases ignore the window: velocity 64 lies outside 0-63, yet Upper2 gets its note-off
       // for 72. For 74 it gets none, since it never started that note.
       Off(r, 72);
       Off(r, 74);
       r.rec.take();
     },
     {"on 0 48 28", "on 1 48 28", "on 2 48 28", "on 0 4A 40", "on 2 4A 40", "off 0 48", "off 1 48", "off 2 48",
      "off 0 4A", "off 2 4A"},
     "90 48 28 91 48 28 92 48 28 90 4A 40 92 4A 40 80 48 40 81 48 40 82 48 40 80 4A 40 82 4A 40", {}, ""},
    {"octave +24 on key 120 sounds 120",
     [](hubkit::Rig& r) {
       // Octave 2 is +24 semitones: 120 + 24 = 144 folds down by octaves to 120 (0x78).
       setTrackOctave(Upper1, 2);
       On(r, 120);
       r.rec.take();
     },
     {"on 0 78 64", "on 1 78 64", "on 2 78 64"}, "90 78 64 91 78 64 92 78 64", {}, ""},
    {"local control off: MIDI out only, nothing to the recorder",
     [](hubkit::Rig& r) {
       r.rec.localControl = 0;
       // The switch is read through the recorder's services, so the value has to be set before
       // this call.
       setLocalControl();
       r.tg.render();
       // Drops what the switch itself sent to the tone generator, so that the row sees the key
       // alone.
       r.tg.fx.calls.clear();
       On(r, 72);
     },
     {}, "90 48 64 91 48 64 92 48 64", {"ui 13 1"}, ""},
    {"split off: every keyboard note reaches the engine",
     [](hubkit::Rig& r) {
       splitSw(0);
       // Without a split the engine gets the note once on channel 0, not once for each of the
       // three parts that play it.
       On(r, 48);
       r.rec.take();
     },
     {"on 0 30 64", "on 1 30 64", "on 2 30 64"}, "90 30 64 91 30 64 92 30 64", {}, "90 30 64"},
    {"split on: upper notes do not reach the engine, nor notes on other channels",
     [](hubkit::Rig& r) {
       On(r, 72);
       // A key on channel 1 is still zoned by its number and plays on Lower, but it stays away
       // from the engine although it is in the lower zone.
       r.key(0x91, 48, 0x64);
       r.rec.take();
     },
     {"on 0 48 64", "on 1 48 64", "on 2 48 64", "on 3 30 64"}, "90 48 64 91 48 64 92 48 64 93 30 64", {}, ""},
    {"a note-off of a key never pressed sends nothing; a held SPLIT switch keeps keys out",
     [](hubkit::Rig& r) {
       Off(r, 50);
       r.rec.splitHeld = true;
       // While SPLIT is held the key is swallowed whole: no part, no engine and no zone message.
       On(r, 72);
     },
     {}, "", {}, ""},
    {"controllers: modulation only where enabled, damper release passes to a part holding it",
     [](hubkit::Rig& r) {
       app::hub::hubState().rt[RtUpper2].modulationEnable = 0;
       app::hub::hubState().rt[RtUpper3].damperEnable = 0;
       // Upper3's damper is pressed directly in the tone generator, because the part now ignores
       // the damper from the keyboard.
       r.tg.cc(2, 64, 127);
       r.tg.render();
       r.tg.fx.calls.clear();
       r.key(0xB0, 1, 10);
       // The release still reaches Upper3, whose damper is down; otherwise its notes would be
       // sustained for good.
       r.key(0xB0, 64, 0);
       r.rec.take();
     },
     {"cc 3 01 0A", "cc 0 01 0A", "cc 2 01 0A", "cc 3 40 00", "cc 0 40 00", "cc 1 40 00", "cc 2 40 00"},
     "B3 01 0A B0 01 0A B2 01 0A B3 40 00 B0 40 00 B1 40 00 B2 40 00", {}, ""},
};

class KeyboardRouting : public ::testing::TestWithParam<size_t> {};

// The rig is built before the row runs, so a row's settings apply on top of the rig's starting
// state.
TEST_P(KeyboardRouting, Case) {
  const Case& rk = kCases[GetParam()];
  SCOPED_TRACE(rk.name);
  hubkit::Rig r;
  rk.play(r);
  EXPECT_EQ(r.toneGenerator(), rk.tg);
  EXPECT_EQ(r.midiOut(), rk.out);
  EXPECT_EQ(r.rec.take(), rk.rec);
  EXPECT_EQ(r.engineInput(), rk.engine);
}
INSTANTIATE_TEST_SUITE_P(Hub, KeyboardRouting, ::testing::Range(size_t(0), sizeof kCases / sizeof kCases[0]));

// "ui 13 3" is posted when the first lower key goes down and "ui 13 2" when the last one comes up.
// The keys in between post nothing.
TEST(KeyboardRoutingZones, TwoLowerKeysPostFromZeroAndToZeroOnce) {
  hubkit::Rig r;
  On(r, 40);
  On(r, 41);
  Off(r, 40);
  Off(r, 41);
  EXPECT_EQ(r.rec.takeStartingWith("ui"), (Lines{"ui 13 3", "ui 13 2"}));
}

TEST(KeyboardRoutingZones, AKeyReportedDownTwiceSoundsOffItsFirstNoteAndNothingHangs) {
  hubkit::Rig r;
  On(r, 72);
  // The second press first stops what the first one started, including its zone message, and then
  // starts anew at velocity 50 (0x32). One release is therefore enough to empty the note lists.
  On(r, 72, 50);
  Off(r, 72);
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 0 48 64", "on 1 48 64", "on 2 48 64", "off 0 48", "off 1 48", "off 2 48",
                                     "on 0 48 32", "on 1 48 32", "on 2 48 32", "off 0 48", "off 1 48", "off 2 48"}));
  EXPECT_EQ(r.rec.takeStartingWith("ui"), (Lines{"ui 13 1", "ui 13 0", "ui 13 1", "ui 13 0"}));
  for (const app::hub::SRtPart& ro : app::hub::hubState().rt) EXPECT_EQ(ro.notes.count(), 0);
}

TEST(KeyboardRoutingReady, BeforeTheScriptHostIsUpOnlyTheToneGeneratorHearsTheKeys) {
  // With false the script host is not up yet. Keys and MIDI in still sound, so the instrument can
  // be played during the start.
  hubkit::Rig r(false);
  On(r, 48);
  On(r, 72);
  r.route(Source_Midi, {0x90, 0x3C, 0x64});
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 3 30 64", "on 0 48 64", "on 1 48 64", "on 2 48 64", "on 0 3C 64"}));
  EXPECT_EQ(r.midiOut(), "");
  EXPECT_EQ(r.rec.takeStartingWith("rec"), Lines{});
  EXPECT_EQ(r.engineInput(), "");
}

TEST(KeyboardRoutingMidiIn, BankThirtyTwoLsbOneProgramFiveSelectsStyleTwentyOne) {
  hubkit::Rig r;
  app::hub::hubState().stylePerformanceCount = 64;
  r.route(Source_Midi, {0xB2, 0x00, 0x20});
  r.route(Source_Midi, {0xB2, 0x20, 0x01});
  // LSB 1 and program 5 give style 1 * 16 + 5 = 21, within the 64 set above. The program change
  // also sets the sound of channel 2, and it is recorded before and after the style selection.
  r.route(Source_Midi, {0xC2, 0x05});
  r.toneGenerator();
  EXPECT_EQ(r.tg.tg->program[2], 5);
  EXPECT_EQ(r.rec.take(), (Lines{"rec B2 00 20", "rec B2 20 01", "rec C2 05 00", "style 21", "rec C2 05 00"}));
  EXPECT_EQ(r.engineInput(), "");
}

TEST(KeyboardRoutingMidiIn, TheGlobalChannelReachesTheEngineAndTheEnergizerControlsStayLocal) {
  hubkit::Rig r;
  r.route(Source_Midi, {0x90, 0x3C, 0x64});
  // Controllers 110 and 111 are turned into calls: value 100 switches on, and 7 is passed as the
  // gain. They reach neither the tone generator nor the engine, and leave no recorder line of
  // their own.
  r.route(Source_Midi, {0xB0, 110, 100});
  r.route(Source_Midi, {0xB0, 111, 7});
  EXPECT_EQ(r.toneGenerator(), Lines{"on 0 3C 64"});
  EXPECT_EQ(r.rec.take(), (Lines{"rec 90 3C 64", "energizerSw 1", "energizerGain 7"}));
  EXPECT_EQ(r.engineInput(), "90 3C 64");
}

TEST(KeyboardRoutingCallers, BadCallsAreRefusedAndCountedAndNothingIsReadPastTheMessage) {
  hubkit::Rig r;
  const uint32_t uBefore = app::hub::hubState().refusedMessages.load();
  const uint8_t aby[3] = {0x90, 0x3C, 0x64};
  routeKeyboardMidiInput(12, aby, 3);
  routeKeyboardMidiInput(-1, aby, 3);
  routeKeyboardMidiInput(Source_Keyboard, aby, 2);  // a note needs three bytes
  routeKeyboardMidiInput(Source_Keyboard, nullptr, 3);
  // A data byte with its top bit set, as note or as velocity, refuses the whole message.
  r.key(0x90, 0x80, 0x64);
  r.key(0x90, 0x3C, 0xF7);
  r.route(Source_Keyboard, {0x3C, 0x64});  // no status
  EXPECT_EQ(app::hub::hubState().refusedMessages.load() - uBefore, 7u);
  EXPECT_EQ(r.toneGenerator(), Lines{});
  EXPECT_EQ(r.midiOut(), "");
}

TEST(KeyboardRoutingLimits, FullNoteListDropsTheNoteOnWholeAndNoNoteHangs) {
  hubkit::Rig r;
  splitSw(0);
  // MIDI generated notes on Upper1's channel fill its list without the held-key memory.
  for (int i = 0; i < app::hub::CNoteList::kCapacity; ++i)
    r.generated(Source_Sequencer, {0x90, 0x00, 0x64});
  EXPECT_EQ(app::hub::hubState().rt[RtUpper1].notes.count(), app::hub::CNoteList::kCapacity);
  r.toneGenerator();
  r.midiOut();
  r.rec.take();
  On(r, 60);  // Upper1 is full: its note-on is dropped, Upper2 and Upper3 play
  // The release must not reach Upper1, which never started 60, and must not take one of its other
  // entries; its count stays at capacity.
  Off(r, 60);
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 1 3C 64", "on 2 3C 64", "off 1 3C", "off 2 3C"}));
  EXPECT_EQ(app::hub::hubState().rt[RtUpper1].notes.count(), app::hub::CNoteList::kCapacity);
}

TEST(KeyboardRoutingLimits, SetTransposeFoldsAnyValueAndTheSplitPointStaysInRange) {
  hubkit::Rig r;
  splitSw(0);
  setTranspose(300);
  // 400 - 23 * 12 = 124 (0x7C), so the fold takes off as many octaves as needed.
  On(r, 100);  // 400 folded by octaves: 124
  setSplitPoint(500);
  EXPECT_EQ(getSplitPoint(), 127);
  setTranspose(-300);
  // Setting the same value twice does not add up: the result is again the split point 127 plus
  // -300.
  EXPECT_EQ(setTranspose(-300), 127 - 300);
  On(r, 10);  // -290 folded: 10
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 0 7C 64", "on 1 7C 64", "on 2 7C 64", "on 0 0A 64", "on 1 0A 64", "on 2 0A 64"}));
}

}  // namespace
