// The ensemble harmony generator, heard on Upper1 as its ensemble part.
#include <functional>

#include "app/hub/Ensemble.h"
#include "tests/app/midi/HubKit.h"
#include "ui/SystemCalls.h"

namespace {

using namespace app::hub;
using Lines = std::vector<std::string>;

// Chord changes and melody notes go into the ensemble generator by direct calls, and the harmony
// it plays is read back as the exact order of tone generator calls. The generator and the hub keep
// state outside the tests, so a test first builds the rig, marks Upper1 as ensemble part,
// initializes, and sets switch and dynamics before it plays. Two later tests enter through the
// keyboard router and the user interface instead, and the last converts chord words without a rig.
application::chord::EnsembleChord Chord(int root, int type) {
  return {uint8_t(root), 12, uint8_t(type), 0};
}
// At dynamics 0 the harmony takes over the melody velocity unchanged, which is why 0x64 here
// returns as 64 in the expected lines.
void Melody(int note, int velocity = 0x64) { ensembleNoteEvent(0x90, 0, note, velocity); }

// tg holds the calls in order: on or off, the channel, then note and velocity in hex, so "on 0 43
// 64" is note 67 at velocity 100.
struct Case {
  const char* name;
  std::function<void()> play;
  Lines tg;
};

const Case kCases[] = {
    {"type 0, C major: 72 sounds 67, then 76 sounds 72",
     [] {
       ensembleChordChange(Chord(0, 0));
       Melody(72);
       Melody(76);
     },
     {"on 0 43 64", "off 0 43", "on 0 48 64"}},
    {"type 0, a change from C to A minor under a held 72 sounds 69",
     [] {
       ensembleChordChange(Chord(0, 0));
       Melody(72);
       // The chord change alone re-voices the held melody: 67 stops before 69, the nearest A minor
       // tone below 72, starts.
       ensembleChordChange(Chord(9, 7));
     },
     {"on 0 43 64", "off 0 43", "on 0 45 64"}},
    {"type 1, C major, 72: 64 and 67, the root skipped",
     [] {
       ensembleSetType(1);
       ensembleChordChange(Chord(0, 0));
       Melody(72);
     },
     {"on 0 40 64", "on 0 43 64"}},
    {"type 4, C major, 72: 64, 67, 69 and 60",
     [] {
       ensembleSetType(4);
       ensembleChordChange(Chord(0, 0));
       Melody(72);
     },
     {"on 0 40 64", "on 0 43 64", "on 0 45 64", "on 0 3C 64"}},
    {"type 5: 74 sounds 69 and 62; 66 sounds 61 and skips 54",
     [] {
       ensembleSetType(5);
       ensembleChordChange(Chord(0, 0));
       // Type 5 follows the melody at 5 and 12 semitones below it, whatever the chord tones are:
       // 74 gives 69 and 62.
       Melody(74);
       Melody(66);
     },
     {"on 0 45 64", "on 0 3E 64", "off 0 45", "off 0 3E", "on 0 3D 64"}},
    {"a melody note below the split neither sounds nor silences",
     [] {
       ensembleChordChange(Chord(0, 0));
       Melody(72);
       Melody(50);
     },
     {"on 0 43 64"}},
    {"velocity 100 with dynamics 5 is sent as 127",
     [] {
       ensembleSetDynamics(5);
       ensembleChordChange(Chord(0, 0));
       Melody(72, 100);
     },
     {"on 0 43 7F"}},
    {"negative dynamics still sound at velocity 1",
     [] {
       // The velocity stops at 1 because a note-on with velocity 0 counts as a note-off in MIDI.
       ensembleSetDynamics(-30);
       ensembleChordChange(Chord(0, 0));
       Melody(72, 100);
     },
     {"on 0 43 01"}},
    {"ensemble type 20 is silent",
     [] {
       ensembleSetType(20);
       ensembleChordChange(Chord(0, 0));
       Melody(72);
     },
     {}},
    {"chord type 20 is silent",
     [] {
       ensembleChordChange(Chord(0, 20));
       Melody(72);
     },
     {}},
    {"a root past 11 is no chord; the carried bits 5-7 of the root byte are ignored",
     [] {
       // Root 12 leaves the held 72 without harmony. 0xE0 has its low five bits clear, so it is
       // root 0, and that change voices 72 as 67.
       ensembleChordChange(Chord(12, 0));
       Melody(72);
       ensembleChordChange(Chord(0xE0, 0));
     },
     {"on 0 43 64"}},
    {"harmony past 127 is skipped: type 9 on 120 plays only 108, type 6 on 125 nothing",
     [] {
       ensembleSetType(9);
       ensembleChordChange(Chord(0, 0));
       Melody(120);
       ensembleSetType(6);
       Melody(125);
     },
     {"on 0 6C 64", "off 0 6C"}},
    {"releasing the melody silences its harmony; switching off silences too",
     [] {
       ensembleSetType(5);
       ensembleChordChange(Chord(0, 0));
       Melody(74);
       ensembleNoteEvent(0x80, 0, 74, 0x40);
       Melody(76);
       ensembleSetSwitch(0);
     },
     {"on 0 45 64", "on 0 3E 64", "off 0 45", "off 0 3E", "on 0 47 64", "on 0 40 64", "off 0 47", "off 0 40"}},
};

// The parameter is an index into kCases, so a row added to the table runs without further change.
class EnsembleCases : public ::testing::TestWithParam<size_t> {};

TEST_P(EnsembleCases, Case) {
  const Case& rk = kCases[GetParam()];
  SCOPED_TRACE(rk.name);
  hubkit::Rig r;
  hubState().rt[api::midi::RtUpper1].ensemblePart = 1;
  // Rows that set no type expect type 0, so a type chosen by an earlier row must not survive this
  // set-up.
  ensembleInitialize();
  api::midi::setEnsembleSw(1);
  ensembleSetDynamics(0);
  rk.play();
  EXPECT_EQ(r.toneGenerator(), rk.tg);
  EXPECT_LE(ensembleSoundingCount(), kEnsembleSoundingMax);
}
INSTANTIATE_TEST_SUITE_P(Hub, EnsembleCases, ::testing::Range(size_t(0), sizeof kCases / sizeof kCases[0]));

TEST(Ensemble, KeysPlayTheMelodyOnTheOtherUpperPartsAndTheHarmonyOnTheEnsemblePart) {
  hubkit::Rig r;
  hubState().rt[api::midi::RtUpper1].ensemblePart = 1;
  ensembleInitialize();
  api::midi::setSplitPoint(60);
  api::midi::setEnsembleSw(1);
  ensembleSetDynamics(0);
  ensembleChordChange(Chord(0, 0));
  // As ensemble part Upper1 stays out of the melody: 72 sounds on channels 1 and 2, then the
  // harmony 67 on channel 0.
  r.key(0x90, 72, 0x64);
  r.key(0x80, 72, 0x40);
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 1 48 64", "on 2 48 64", "on 0 43 64", "off 1 48", "off 2 48", "off 0 43"}));
  EXPECT_EQ(hubState().rt[api::midi::RtUpper1].notes.count(), 0);
}

// The user interface's entry that every Message_Chord passes: the chord reaches the ensemble
// and re-voices the held melody note.
TEST(Ensemble, TheUserInterfacesChordEntryIsTheEnsemblesChordInput) {
  hubkit::Rig r;
  hubState().rt[api::midi::RtUpper1].ensemblePart = 1;
  ensembleInitialize();
  api::midi::setEnsembleSw(1);
  ensembleSetDynamics(0);
  ensembleChordChange(Chord(0, 20));  // no chord
  Melody(72);
  EXPECT_EQ(r.toneGenerator(), Lines{});
  m52600::ui::systemCalls().ensembleChordChange(application::chord::makeChordData(9u << 8 | 7u << 24));  // A minor
  EXPECT_EQ(r.toneGenerator(), Lines{"on 0 45 64"});
}

TEST(ChordData, TheChordWordBecomesDisplayAndEnsembleChords) {
  // Root D (2) with bits 12-14 = 5, bass D, type 22, tensions 1, 2, 3.
  const uint32_t w = 22u << 24 | 2u << 16 | 5u << 12 | 2u << 8 | 3u << 4 | 2u << 2 | 1u;
  // Tensions are read from the low bits upwards, two bits apart. Bits 12-14 are carried above the
  // root, 2 | 5 << 5 = 162, and the bass, equal to the root, becomes 12.
  const application::chord::ChordData d = application::chord::makeChordData(w);
  EXPECT_EQ((std::vector<int>{d.root, d.bass, d.type, d.tension[0], d.tension[1], d.tension[2]}),
            (std::vector<int>{2 | 5 << 5, 12, 22, 1, 2, 3}));
  EXPECT_EQ(application::chord::makeEnsembleChord(d).type, 3);
  EXPECT_EQ(application::chord::makeChordData(0xFFu << 24).type, 24);  // -1: no chord
  // No chord ends as ensemble type 20, which the table above shows to be silent.
  EXPECT_EQ(application::chord::makeEnsembleChord(application::chord::makeChordData(0xFFu << 24)).type, 20);
}

}  // namespace
