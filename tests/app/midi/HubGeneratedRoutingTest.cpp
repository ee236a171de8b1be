// The router of generated MIDI: style parts, song tracks, bank and program bookkeeping and the
// script's and the diagnosis's sources.
#include "tests/app/midi/HubKit.h"

namespace {

using namespace api::midi;
using Lines = std::vector<std::string>;

// Messages enter the router tagged with a source, and the source decides which of the tone
// generator, MIDI out and the recorder receive them. The tests compare what arrives at each
// destination. Reading a destination also empties it, so a test drains what its set-up produced
// before it sends the messages under test. Here the note-off is dropped because the muted note-on
// left no entry for it to find.
TEST(GeneratedRouting, AMutedStylePartTakesNoNoteOnAndItsNoteOffFindsNothing) {
  hubkit::Rig r;
  setTrackMute(Bass, 1);
  r.toneGenerator();
  r.rec.take();
  r.generated(Source_Arranger, {0x98, 0x30, 0x64});
  r.generated(Source_Arranger, {0x88, 0x30, 0x40});
  EXPECT_EQ(r.toneGenerator(), Lines{});
  EXPECT_EQ(r.midiOut(), "");
  EXPECT_EQ(r.rec.take(), Lines{});
  EXPECT_EQ(getTrackMute(Bass), 1);
}

TEST(GeneratedRouting, ControllerEightyFiveHalvesTheBassVelocities) {
  hubkit::Rig r;
  r.generated(Source_Arranger, {0xB8, 85, 1});
  // While controller 85 is 1 the velocity is halved for all three destinations alike, 100 to 50
  // (0x32). The controller itself is passed on as well.
  r.generated(Source_Arranger, {0x98, 0x30, 0x64});
  r.generated(Source_Arranger, {0xB8, 85, 0});
  r.generated(Source_Arranger, {0x98, 0x31, 0x64});
  r.generated(Source_Arranger, {0xB0, 85, 1});  // channels 0-7: dropped
  r.generated(Source_Arranger, {0xB8, 81, 1});  // status feedback: dropped
  EXPECT_EQ(r.toneGenerator(), (Lines{"cc 8 55 01", "on 8 30 32", "cc 8 55 00", "on 8 31 64"}));
  EXPECT_EQ(r.midiOut(), "B8 55 01 98 30 32 B8 55 00 98 31 64");
  EXPECT_EQ(r.rec.take(), (Lines{"rec B8 55 01", "rec 98 30 32", "rec B8 55 00", "rec 98 31 64"}));
}

TEST(GeneratedRouting, TheStyleProgramChangeBlockKeepsTheStyleSounds) {
  hubkit::Rig r;
  setStyleProgramChangeBlock(1);
  r.generated(Source_Arranger, {0xBB, 0x00, 0x79});
  r.generated(Source_Arranger, {0xBB, 0x20, 0x00});
  r.generated(Source_Arranger, {0xCB, 0x05});
  EXPECT_EQ(r.midiOut(), "");
  EXPECT_EQ(r.rec.take(), Lines{});
  setStyleProgramChangeBlock(0);
  r.generated(Source_Arranger, {0xBB, 0x00, 0x79});
  r.generated(Source_Arranger, {0xBB, 0x20, 0x00});
  // The program change below picks this number up and stores it, seen as "storePartSound 7 42".
  // The sound is selected and stored before the program change is recorded.
  setTrackSoundNum(11, 42);
  r.generated(Source_Arranger, {0xCB, 0x05});
  EXPECT_EQ(r.midiOut(), "BB 00 79 BB 20 00 CB 05");
  EXPECT_EQ(r.rec.take(),
            (Lines{"rec BB 00 79", "rec BB 20 00", "synthSound 11 121 0 5", "storePartSound 7 42", "rec CB 05 00"}));
  r.toneGenerator();
  EXPECT_EQ(r.tg.tg->program[11], 5);
}

TEST(GeneratedRouting, ArrangerProgramChangesOnTheCommandChannel) {
  hubkit::Rig r;
  r.generated(Source_Arranger, {0xC5, 0x00});
  r.generated(Source_Arranger, {0xC5, 0x03});
  r.generated(Source_Arranger, {0xC2, 0x03});
  // Of the three program changes a single one leads to a user interface message, and none reaches
  // MIDI out.
  EXPECT_EQ(r.rec.take(), Lines{"ui 12 0"});
  EXPECT_EQ(r.midiOut(), "");
}

TEST(GeneratedRouting, ASongPlayerStyleSelectionGoesToMidiOutOnly) {
  hubkit::Rig r;
  // Bank 32 marks a style selection. The LSB counts in sixteens, so LSB 1 with program 2 is style
  // 1 * 16 + 2 = 18.
  r.generated(Source_Sequencer, {0xB0, 0x00, 0x20});
  r.generated(Source_Sequencer, {0xB0, 0x20, 0x01});
  r.generated(Source_Sequencer, {0xC0, 0x02});
  EXPECT_EQ(r.rec.take(), Lines{"style 18"});
  EXPECT_EQ(r.midiOut(), "B0 00 20 B0 20 01 C0 02");
  r.toneGenerator();
  // The tone generator keeps program 0: had the selection reached it, Upper1 would have changed
  // its sound.
  EXPECT_EQ(r.tg.tg->program[0], 0);
}

TEST(GeneratedRouting, ASongTempoSetsTheGlobalTempoAndSendsNothing) {
  hubkit::Rig r;
  // The tempo is one data byte in beats per minute, 0x96 = 150, unlike the tempo event of a MIDI
  // file with its length and three bytes.
  r.generated(Source_Sequencer, {0xFF, 0x51, 0x96});
  r.generated(Source_Sequencer, {0xFF, 0x51});  // truncated: nothing
  EXPECT_EQ(r.rec.take(), Lines{"tempo 150"});
  EXPECT_EQ(r.midiOut(), "");
  EXPECT_EQ(r.toneGenerator(), Lines{});
}

TEST(GeneratedRouting, SongPlayerSysExReachesTheSysExRouterAndMidiOut) {
  hubkit::Rig r;
  // Volume starts away from 100 so that the reset by GM System On can be seen.
  r.tg.cc(0, 7, 20);
  r.tg.render();
  r.generated(Source_Sequencer, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  r.toneGenerator();
  EXPECT_EQ(r.tg.tg->controllers[0][7], 100);
  EXPECT_EQ(r.midiOut(), "F0 7E 7F 09 01 F7");
}

TEST(GeneratedRouting, SongPlayerNotesKeepTheKeyboardPartListsOutsideSongMode) {
  hubkit::Rig r;
  setTrackMute(Upper2, 1);
  r.toneGenerator();
  r.generated(Source_Sequencer, {0x90, 0x40, 0x64});
  r.generated(Source_Sequencer, {0x91, 0x40, 0x64});  // Upper2 muted: dropped
  // The note-off must not pass by itself: the muted note-on made no entry in Upper2's list, so
  // there is nothing to stop.
  r.generated(Source_Sequencer, {0x81, 0x40, 0x40});  // no entry: dropped
  r.generated(Source_Sequencer, {0x80, 0x40, 0x40});
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 0 40 64", "off 0 40"}));
  EXPECT_EQ(r.midiOut(), "90 40 64 80 40 40");
}

// The flags say whether a note-on from this source is expected at the recorder, the tone generator
// and MIDI out.
struct ScriptSource {
  int source;
  bool rec, tg, out;
};
class ScriptSources : public ::testing::TestWithParam<ScriptSource> {};

TEST_P(ScriptSources, ReachTheirDestinations) {
  const ScriptSource& rk = GetParam();
  hubkit::Rig r;
  r.generated(rk.source, {0x93, 0x3C, 0x64});
  EXPECT_EQ(r.rec.take(), rk.rec ? Lines{"rec 93 3C 64"} : Lines{});
  EXPECT_EQ(r.toneGenerator(), rk.tg ? Lines{"on 3 3C 64"} : Lines{});
  EXPECT_EQ(r.midiOut(), rk.out ? "93 3C 64" : "");
}
// The last two sources reach none of the three destinations with a note-on.
INSTANTIATE_TEST_SUITE_P(Hub, ScriptSources,
                         ::testing::Values(ScriptSource{Source_MidiApiGenerated_toSeqTgMidiOut, true, true, true},
                                           ScriptSource{Source_MidiApiGenerated_toSeqMidiOut, true, false, true},
                                           ScriptSource{Source_MidiApiGenerated_toTgMidiOut, false, true, true},
                                           ScriptSource{Source_MidiApiGenerated_toTg, false, true, false},
                                           ScriptSource{Source_ProductSpecific, false, false, true},
                                           ScriptSource{Source_RTPatcher, false, false, false},
                                           ScriptSource{Source_MidiApiGenerated_KeyboardNoteOff, false, false, false}));

TEST(GeneratedRouting, EnsembleNotesPlayOnlyTheEnsembleParts) {
  hubkit::Rig r;
  app::hub::hubState().rt[RtUpper2].ensemblePart = 1;
  // One octave up turns 0x40 into 0x4C, for the note-off too. The notes come in on channel 0 but
  // leave on channel 1, that of the part marked as ensemble part.
  setTrackOctave(Upper2, 1);
  r.generated(Source_Ensemble, {0x90, 0x40, 0x64});
  r.generated(Source_Ensemble, {0x80, 0x40, 0x40});
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 1 4C 64", "off 1 4C"}));
  EXPECT_EQ(r.midiOut(), "91 4C 64 81 4C 40");
}

TEST(GeneratedRouting, BadCallsAreRefused) {
  hubkit::Rig r;
  // The counter belongs to the shared hub state, so the test compares the difference and not the
  // total.
  const uint32_t uBefore = app::hub::hubState().refusedMessages.load();
  r.generated(12, {0x90, 0x3C, 0x64});
  r.generated(Source_Arranger, {0x90, 0x3C});
  // 0x85 has its top bit set and cannot be a data byte, so the program change is refused.
  r.generated(Source_Arranger, {0xC0, 0x85});
  r.generated(Source_Ensemble, {0xF0, 0x7E, 0xF7});  // the ensemble sends notes only
  r.generated(Source_Arranger, {0xF8});  // the engine's clock goes nowhere, unrefused
  EXPECT_EQ(app::hub::hubState().refusedMessages.load() - uBefore, 4u);
  EXPECT_EQ(r.midiOut(), "");
  EXPECT_EQ(r.toneGenerator(), Lines{});
}

}  // namespace
