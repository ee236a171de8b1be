// Bass modes: slash chords on a chord tone or not, the first note after a root change,
// and the octave of the replacing bass note.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Varix/Libs/ArrLib/ArrTestOwner.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/ArrgmBassTrk.h"
#include "support/TrackTestKit.h"

using arrtest::Chord;

namespace {

using EMode = CBassTrackArrangement::EBassMode;
// {code, pattern key, expected key}
struct SNote {
  BYTE m_byCode;
  int m_nKey, m_nResult;
};

struct SCase {
  const char* m_pszName;
  CChord m_oBefore, m_oAfter;  // the chord change the pattern plays through
  // Mode expected directly after the chord change, before a note is played.
  EMode m_eMode;
  // Played in this order on one arrangement. The order is part of the case, because the first note
  // after a root change is treated differently from the later ones.
  std::vector<SNote> m_atNotes;
};

const BYTE ON = EVSC_NOTEON;
const BYTE OFF = EVSC_NOTEOFF;

// A replacing bass note is the octave base of the pattern key plus the new bass tone. For C/D, key
// 43 gives 36 + 2 = 38, but 44 already belongs to base 48 and gives 50. From C to F the first note
// 43 becomes 36 + 5 = 41, and its note-off must give 41 too, even after another note was played in
// between. The tables alone would give 43 + 7 - 2 = 48 or simply 43 + 5 = 48, as the last note of
// that row shows.
const SCase kaCases[] = {
    {"C/E: E is the third, only the roots become E", Chord(0, 0), Chord(0, 0, 4), CBassTrackArrangement::modeChordToneBass,
     {{ON, 36, 40}, {OFF, 36, 40}, {ON, 43, 43}, {ON, 48, 52}}},
    {"C/D: every note becomes D", Chord(0, 0), Chord(0, 0, 2), CBassTrackArrangement::modeOtherBass,
     {{ON, 36, 38}, {ON, 43, 38}, {ON, 44, 50}, {OFF, 44, 50}}},
    {"C to F: the first note takes F, its off follows, then the tables", Chord(0, 0), Chord(0, 5),
     CBassTrackArrangement::modeRootChange, {{ON, 43, 41}, {ON, 36, 41}, {OFF, 36, 41}, {OFF, 43, 41}, {ON, 43, 48}}},
    {"C to A: the new root is placed in the window, below", Chord(0, 0), Chord(0, 9),
     CBassTrackArrangement::modeRootChange, {{ON, 36, 33}, {OFF, 36, 33}, {ON, 40, 37}}},
    {"C to C minor: same root, tables only", Chord(0, 0), Chord(7, 0), CBassTrackArrangement::modePlain,
     {{ON, 40, 39}, {OFF, 40, 39}}},
    {"G7/F: F is the seventh", Chord(12, 7), Chord(12, 7, 5), CBassTrackArrangement::modeChordToneBass,
     {{ON, 36, 41}, {ON, 38, 45}}},
    {"distance 7 keeps octave 0, distance 8 takes octave 12", Chord(0, 0), Chord(0, 0, 2),
     CBassTrackArrangement::modeOtherBass, {{ON, 7, 2}, {ON, 8, 14}, {ON, 19, 14}, {ON, 20, 26}}},
};

class BassModes : public tracktest::PoolBalancedTest, public ::testing::WithParamInterface<SCase> {};

// Starts on the old chord, changes to the new one and then checks the mode and each resulting key.
TEST_P(BassModes, Notes) {
  const SCase& rkCase = GetParam();
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_oChord = rkCase.m_oBefore;
  // With the previous chord equal to the current one, attaching finds no root change. The mode is
  // therefore plain until SetChord below, and the mode checked afterwards comes from that call
  // alone.
  oOwner.m_oPrevChord = rkCase.m_oBefore;
  CBassTrackArrangement oArrangement;
  ASSERT_TRUE(oArrangement.SetOwner(&oOwner));
  ASSERT_EQ(oArrangement.GetBassMode(), CBassTrackArrangement::modePlain);
  oArrangement.SetChord(rkCase.m_oAfter, 64, 0);
  EXPECT_EQ(oArrangement.GetBassMode(), rkCase.m_eMode);
  for (const SNote& rkNote : rkCase.m_atNotes) {
    CLinkedEvent* poEvent = tracktest::NewMsg({rkNote.m_byCode, 2, static_cast<BYTE>(rkNote.m_nKey), 80});
    // TRUE is expected for note-offs as well as note-ons, also where the key comes out unchanged,
    // such as 43 over C/E.
    EXPECT_TRUE(oArrangement.ProcessBassNote(*poEvent));
    EXPECT_EQ(poEvent->GetData1(), rkNote.m_nResult) << "pattern key " << rkNote.m_nKey;
    CLinkedEvent::FreeListChMsg(poEvent);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BassModes, ::testing::ValuesIn(kaCases));

// Input and result for the mode chosen while attaching, where no SetChord call is involved.
// m_byFollows is the owner's setting that decides whether a slash bass is followed.
struct SOwnerCase {
  CChord m_oPrevious, m_oCurrent;
  BYTE m_byFollows;
  EMode m_eMode;
};
class BassModeAtSetOwner : public ::testing::TestWithParam<SOwnerCase> {};

// SetOwner compares the owner's previous chord with its current one, so an arrangement that is
// attached in the middle of a chord change still starts in the right mode.
TEST_P(BassModeAtSetOwner, AgainstThePreviousChord) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_oPrevChord = GetParam().m_oPrevious;
  oOwner.m_tArrange.m_oChord = GetParam().m_oCurrent;
  oOwner.m_byBassFollows = GetParam().m_byFollows;
  CBassTrackArrangement oArrangement;
  ASSERT_TRUE(oArrangement.SetOwner(&oOwner));
  EXPECT_EQ(oArrangement.GetBassMode(), GetParam().m_eMode);
}

// A new type on the same root stays plain, as from type 0 to type 7 on root 5. The slash chord
// with bass 4 gives the chord tone mode only while the follow setting is 1; with 0 the same chord
// plays plain.
INSTANTIATE_TEST_SUITE_P(
    Cases, BassModeAtSetOwner,
    ::testing::Values(SOwnerCase{Chord(0, 0), Chord(0, 5), 1, CBassTrackArrangement::modeRootChange},
                      SOwnerCase{Chord(0, 5), Chord(7, 5), 1, CBassTrackArrangement::modePlain},
                      // A previous "no chord" counts as root C.
                      SOwnerCase{CChord::NoChord(), Chord(0, 0), 1, CBassTrackArrangement::modePlain},
                      SOwnerCase{CChord::NoChord(), Chord(0, 2), 1, CBassTrackArrangement::modeRootChange},
                      SOwnerCase{Chord(0, 0), Chord(0, 0, 4), 1, CBassTrackArrangement::modeChordToneBass},
                      SOwnerCase{Chord(0, 0), Chord(0, 0, 4), 0, CBassTrackArrangement::modePlain},
                      SOwnerCase{Chord(0, 0), CChord::NoChord(), 1, CBassTrackArrangement::modePlain}));

// SetChord differs here from attaching: coming from no chord counts as a root change even when the
// new root is C, whereas SetOwner treats a previous no chord as root C and stays plain.
TEST(BassModes, FromNoChordIsARootChange) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_oChord = CChord::NoChord();
  CBassTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  oArrangement.SetChord(Chord(0, 0), 64, 0);
  EXPECT_EQ(oArrangement.GetBassMode(), CBassTrackArrangement::modeRootChange);
  EXPECT_EQ(oArrangement.GetKind(), CTrackArrangement::kindBass);
}

// The replacing bass note is fitted to the range after it has been chosen: 36 becomes 38, which is
// below 40, so it rises one octave.
TEST(BassModes, NotesFitTheRange) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_chRangeLow = 40;
  oOwner.m_tArrange.m_chRangeHigh = 60;
  CBassTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  oArrangement.SetChord(Chord(0, 0, 2), 64, 0);
  CLinkedEvent* poEvent = tracktest::NewMsg({ON, 2, 36, 80});
  oArrangement.ProcessBassNote(*poEvent);
  EXPECT_EQ(poEvent->GetData1(), 50);  // D 38 raised into 40-60
  CLinkedEvent::FreeListChMsg(poEvent);
}

// A note-off before the first note-on after a root change ends a note begun before the change:
// it goes through the tables, and the next note-on still takes the new root. Key 0 is a key.
TEST(BassModes, NoteOffBeforeTheFirstNoteOnAfterARootChangeGoesThroughTheTables) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_oPrevChord = Chord(0, 0);
  CBassTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  oArrangement.SetChord(Chord(0, 5), 64, 0);
  CLinkedEvent* poOff = tracktest::NewMsg({OFF, 2, 36, 80});
  // No note-on has come since the change to F, so this note-off must not use up the root change;
  // the mode is checked right after it.
  EXPECT_TRUE(oArrangement.ProcessBassNote(*poOff));
  EXPECT_EQ(oArrangement.GetBassMode(), CBassTrackArrangement::modeRootChange);
  for (BYTE byKey : {BYTE(0), BYTE(24)}) {
    // Going back to C and then to F again creates a fresh root change for each key, since setting
    // F while F is already current would not change the root.
    oArrangement.SetChord(Chord(0, 0), 64, 0);
    oArrangement.SetChord(Chord(0, 5), 64, 0);
    CLinkedEvent* poOn = tracktest::NewMsg({ON, 2, byKey, 80});
    CLinkedEvent* poOffOfIt = tracktest::NewMsg({OFF, 2, byKey, 80});
    ASSERT_TRUE(oArrangement.ProcessBassNote(*poOn));
    ASSERT_TRUE(oArrangement.ProcessBassNote(*poOffOfIt));
    // Compared with each other rather than with a fixed key: what matters is that the note-off
    // ends the note that was started.
    EXPECT_EQ(poOn->GetData1(), poOffOfIt->GetData1()) << int(byKey);
    // Once the first note has begun and ended, the root change is used up and later notes go
    // through the tables.
    EXPECT_EQ(oArrangement.GetBassMode(), CBassTrackArrangement::modePlain) << int(byKey);
    CLinkedEvent::FreeListChMsg(poOn);
    CLinkedEvent::FreeListChMsg(poOffOfIt);
  }
  CLinkedEvent::FreeListChMsg(poOff);
}

// The base is the multiple of 12 for which the key lies between 4 below and 7 above it, which
// equals (key + 4) / 12 rounded down, times 12. Key 19 gives 23 / 12 = 1, so 12, and key 20 gives
// 24. For -5 the quotient is -1 / 12, which must round down to -1 and give -12; division that cuts
// towards zero would give 0.
TEST(BassOctave, Rule) {
  const std::pair<int, int> kaCases[] = {{0, 0}, {7, 0}, {8, 12}, {19, 12}, {20, 24}, {115, 108}, {116, 120}, {-1, 0}, {-5, -12}};
  for (const auto& rkCase : kaCases) EXPECT_EQ(CBassTrackArrangement::OctaveBase(rkCase.first), rkCase.second) << rkCase.first;
}

}  // namespace
