// Tensions of the accompaniment arrangement: added tension notes, the root moved onto the
// ninth or eleventh, and the cases where tensions stay off; velocity offsets of sounds.
#include <gtest/gtest.h>

#include <vector>

#include "Varix/Libs/ArrLib/ArrTestOwner.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/ArrgmAccompTrk.h"
#include "support/TrackTestKit.h"

using arrtest::Chord;

namespace {

// One row of the tension tests: the chord, the table index, the tension switch and the upper range
// limit go into the test owner, then one key is played. m_anKeys holds the full result in list
// order, so a single entry also states that no note was added.
struct SCase {
  const char* m_pszName;
  int m_nType, m_nTension, m_nNTT;
  BYTE m_byTensions;
  int m_nHigh;
  int m_nKey;
  std::vector<int> m_anKeys;  // the event's key, then the added note's
};

// All rows use a chord on C whose pattern was recorded on the same chord type, so any key change
// comes from the tensions. In the first row key 70 stays and 74 is linked behind it. With the
// upper limit at 70 the added 74 drops an octave to 62, while the played 70 is still inside.
const SCase kaCases[] = {
    {"seventh chord, tone 2 gains the ninth above", 12, 2, 0, 1, 127, 70, {70, 74}},
    {"added note is fitted into the range", 12, 2, 0, 1, 70, 70, {70, 62}},
    {"triad with a ninth: the root moves onto it", 0, 2, 0, 1, 127, 60, {62}},
    {"triad with ninth and eleventh: root onto the eleventh, ninth added", 0, 10, 0, 1, 127, 60, {65, 62}},
    {"triad with a sharp eleventh only: root up 6", 0, 12, 0, 1, 127, 60, {66}},
    {"a flat ninth alters the ninth of the pattern", 12, 1, 0, 1, 127, 62, {61}},
    {"tensions disabled", 12, 2, 0, 0, 127, 70, {70}},
    {"table 3 plays no tensions", 12, 2, 3, 1, 127, 70, {70}},
    {"no tension", 12, 0, 0, 1, 127, 70, {70}},
    {"root-and-fifth type has no chord tones: no tension handling", 20, 2, 0, 1, 127, 60, {60}},
};

class AccompTension : public tracktest::PoolBalancedTest, public ::testing::WithParamInterface<SCase> {};

// Plays the key as a note-on and then as a note-off through the same arrangement.
TEST_P(AccompTension, Notes) {
  const SCase& rkCase = GetParam();
  arrtest::CTestArrOwner oOwner;
  // The owner is filled completely before SetOwner, so that attaching already sees the chord,
  // range, table and tension switch of the row.
  oOwner.m_tArrange.m_oChord = Chord(rkCase.m_nType, 0, 0, rkCase.m_nTension);
  oOwner.m_tArrange.m_chRangeHigh = static_cast<int8_t>(rkCase.m_nHigh);
  oOwner.m_tNTT.eNTT = rkCase.m_nNTT;
  oOwner.m_byTensions = rkCase.m_byTensions;
  oOwner.m_oOrigChord = Chord(rkCase.m_nType, 0);  // recorded on the same chord: no table moves
  CAccompTrackArrangement oArrangement;
  ASSERT_TRUE(oArrangement.SetOwner(&oOwner));
  // The note-off must give the same keys in the same order as the note-on; otherwise an added or
  // moved note would never be ended.
  for (BYTE byCode : {BYTE{EVSC_NOTEON}, BYTE{EVSC_NOTEOFF}}) {
    CLinkedEvent* poEvent = tracktest::NewMsg({byCode, 3, static_cast<BYTE>(rkCase.m_nKey), 90});
    ASSERT_TRUE(byCode == EVSC_NOTEON ? oArrangement.ProcessNoteOn(*poEvent) : oArrangement.ProcessNoteOff(*poEvent));
    tracktest::Msgs oExpected;
    for (int nKey : rkCase.m_anKeys) oExpected.push_back({byCode, 3, static_cast<BYTE>(nKey), 90});
    // The whole list is compared, not just the first event, so an added note that is missing,
    // extra or out of order fails the row.
    EXPECT_EQ(tracktest::ReadAndFree(poEvent), oExpected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AccompTension, ::testing::ValuesIn(kaCases));

TEST(AccompTension, ChordChangeTakesTheNewTension) {
  arrtest::CTestArrOwner oOwner;
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  EXPECT_EQ(oArrangement.GetTension(), 0);
  // Root and bass are both 5, so this is no slash chord; only the tension value 33 matters here.
  oArrangement.SetChord(Chord(12, 5, 5, 33), 64, 0);
  EXPECT_EQ(oArrangement.GetTension(), 33);
  // A change to no chord keeps the last tension settings.
  oArrangement.SetChord(CChord::NoChord(), 64, 0);
  EXPECT_EQ(oArrangement.GetTension(), 33);
}

struct SVelocityCase {
  int m_nOffset, m_nVelocity, m_nResult;
};
class SoundVelocity : public ::testing::TestWithParam<SVelocityCase> {};

// The offset is added to the velocity, and the sum is held within the limits rather than wrapping
// round in the data byte.
TEST_P(SoundVelocity, OffsetHeldWithin1To127) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_chVelocityOffset = static_cast<int8_t>(GetParam().m_nOffset);
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  CLinkedEvent* poEvent = tracktest::NewMsg({EVSC_SOUNDON, 0, 60, static_cast<BYTE>(GetParam().m_nVelocity)});
  EXPECT_TRUE(oArrangement.ProcessSoundOn(*poEvent));
  EXPECT_EQ(poEvent->GetData2(), GetParam().m_nResult);
  CLinkedEvent::FreeListChMsg(poEvent);
}

// 120 + 10 = 130 is held at 127, 5 - 10 = -5 is raised to 1 and not to 0, and 50 - 10 = 40 passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, SoundVelocity,
                         ::testing::Values(SVelocityCase{10, 120, 127}, SVelocityCase{-10, 5, 1},
                                           SVelocityCase{-10, 50, 40}));

// FALSE means the event was left alone: the velocity stays 100 although an offset of 10 is set.
TEST(SoundVelocity, WithoutChordNotArranged) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_oChord = CChord::NoChord();
  oOwner.m_tArrange.m_chVelocityOffset = 10;
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  CLinkedEvent* poEvent = tracktest::NewMsg({EVSC_SOUNDON, 0, 60, 100});
  EXPECT_FALSE(oArrangement.ProcessSoundOn(*poEvent));
  EXPECT_EQ(poEvent->GetData2(), 100);
  CLinkedEvent::FreeListChMsg(poEvent);
}

TEST(SoundVelocityDeath, OnlySingleSoundOns) {
  arrtest::CTestArrOwner oOwner;
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  CLinkedEvent* poEvent = tracktest::NewMsg({EVSC_NOTEON, 0, 60, 100});
  // The death test runs the statement in a child process, so the event still exists in this one
  // and has to be freed below.
  EXPECT_DEATH(oArrangement.ProcessSoundOn(*poEvent), "EVSC_SOUNDON");
  CLinkedEvent::FreeListChMsg(poEvent);
}

// A null owner is refused through the return value, not by an assertion, and the kind can be read
// without an owner.
TEST(AccompArrangement, NullOwnerRefused) {
  CAccompTrackArrangement oArrangement;
  EXPECT_FALSE(oArrangement.SetOwner(nullptr));
  EXPECT_EQ(oArrangement.GetKind(), CTrackArrangement::kindAccomp);
}

}  // namespace
