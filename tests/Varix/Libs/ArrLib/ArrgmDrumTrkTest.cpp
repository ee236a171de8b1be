// Drum remaps: remap tables, kick and snare designations, keys left alone.
#include <gtest/gtest.h>

#include "Varix/Libs/ArrLib/ArrTestOwner.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/ArrgmDrumTrk.h"
#include "support/TrackTestKit.h"

namespace {

// The three indices have the order of the owner's remap triple: drum table, snare designation,
// kick designation.
struct SCase {
  BYTE m_byTable, m_bySnare, m_byKick;
  BYTE m_byKey, m_byResult;
};

class DrumRemap : public ::testing::TestWithParam<SCase> {};

// A note-on and its note-off must be mapped to the same key, or the note-off would miss the drum
// that was started.
TEST_P(DrumRemap, NoteOnAndOffAlike) {
  const SCase& rkCase = GetParam();
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tRemap = {rkCase.m_byTable, rkCase.m_bySnare, rkCase.m_byKick};
  CDrumTrackArrangement oArrangement;
  ASSERT_TRUE(oArrangement.SetOwner(&oOwner));
  for (BYTE byCode : {BYTE{EVSC_NOTEON}, BYTE{EVSC_NOTEOFF}}) {
    CLinkedEvent* poEvent = tracktest::NewMsg({byCode, 0, rkCase.m_byKey, 100});
    EXPECT_TRUE(byCode == EVSC_NOTEON ? oArrangement.ProcessNoteOn(*poEvent) : oArrangement.ProcessNoteOff(*poEvent));
    EXPECT_EQ(poEvent->GetData1(), rkCase.m_byResult);
    CLinkedEvent::FreeListChMsg(poEvent);
  }
}

// A key is mapped once and not followed further: with kick designation 1, key 36 gives 35 and
// stops there, although 35 itself gives 19. Table 1 moves 42 to 69 whether or not designations are
// set, and keys without an entry, such as 60 in the third line's last case, come out unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, DrumRemap,
                         ::testing::Values(SCase{0, 0, 1, 36, 35}, SCase{0, 0, 1, 35, 19},
                                           SCase{0, 0, 0, 36, 36}, SCase{0, 0, 0, 35, 35},
                                           SCase{0, 2, 0, 38, 21}, SCase{0, 2, 0, 40, 17},
                                           SCase{1, 3, 2, 42, 69}, SCase{1, 0, 0, 42, 69},
                                           SCase{0, 3, 3, 60, 60}, SCase{2, 0, 3, 15, 19},
                                           SCase{3, 1, 0, 37, 40}, SCase{4, 0, 0, 42, 51},
                                           SCase{4, 0, 0, 38, 37}, SCase{5, 0, 0, 51, 42},
                                           SCase{6, 0, 0, 53, 46}, SCase{7, 0, 0, 46, 49},
                                           SCase{7, 0, 0, 9, 9}, SCase{0, 1, 0, 10, 17}));

// A drum track reports no chord and declines sound-ons, so the caller gets FALSE for them. A null
// owner is refused even after a valid one was attached.
TEST(DrumRemap, FollowsNoChord) {
  arrtest::CTestArrOwner oOwner;
  CDrumTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  EXPECT_FALSE(oArrangement.HasChord());
  EXPECT_EQ(oArrangement.GetKind(), CTrackArrangement::kindDrum);
  CLinkedEvent* poEvent = tracktest::NewMsg({EVSC_SOUNDON, 0, 60, 100});
  EXPECT_FALSE(oArrangement.ProcessSoundOn(*poEvent));
  CLinkedEvent::FreeListChMsg(poEvent);
  EXPECT_FALSE(oArrangement.SetOwner(nullptr));
}

TEST(DrumRemap, RefreshTakesTheNewTriple) {
  arrtest::CTestArrOwner oOwner;
  CDrumTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  EXPECT_EQ(oArrangement.MapKey(42), 42);
  // The changed triple is taken over by RefreshParameters, without attaching the owner again; key
  // 42 then moves from itself to 69.
  oOwner.m_tRemap = {1, 0, 0};
  oArrangement.RefreshParameters();
  EXPECT_EQ(oArrangement.MapKey(42), 69);
}

// Each triple breaks just one limit, with the first value past the end: 8 for the tables (0 to 7)
// and 4 for each designation (0 to 3). The attempts run in child processes, so the same
// arrangement can be used for all three.
TEST(DrumRemapDeath, IndicesBeyondTheTables) {
  arrtest::CTestArrOwner oOwner;
  CDrumTrackArrangement oArrangement;
  oOwner.m_tRemap = {8, 0, 0};
  EXPECT_DEATH(oArrangement.SetOwner(&oOwner), "byDrumRemapTableIdx < sm_kuNumOfDrumMappingTables");
  oOwner.m_tRemap = {0, 4, 0};
  EXPECT_DEATH(oArrangement.SetOwner(&oOwner), "bySnareDesigTableIdx < 4");
  oOwner.m_tRemap = {0, 0, 4};
  EXPECT_DEATH(oArrangement.SetOwner(&oOwner), "byKickDesigTableIdx < 4");
}

}  // namespace
