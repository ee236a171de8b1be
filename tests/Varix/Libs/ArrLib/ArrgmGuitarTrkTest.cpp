// Guitar track arrangement: control keys to scripts (both key layouts), the engine's passed
// note through the accompaniment arrangement, note-off velocities, velocity offsets, owner
// parameters (capo, string range, track memory) and the seek hook.
#include "Varix/Libs/ArrLib/ArrgmGuitarTrk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Libs/ArrLib/GtrRandom.h"
#include "ArrTestOwner.h"
#include "support/DiagnosticCapture.h"
#include "support/TrackTestKit.h"

using arrtest::Chord;
using tracktest::Msgs;
using tracktest::SMsg;

namespace {

constexpr BYTE kTrack = 5;

// A guitar pattern player as the arrangement sees it: a router track, capo, string range,
// script table id and a track memory.
class CGtrArrOwner : public arrtest::CTestArrOwner {
 public:
  int8_t GetCapo() override { return m_cCapo; }
  BYTE GetScriptTableId() override { return m_byLayout; }
  CTrackBase* GetTrack() override { return &m_oTrack; }
  DWORD GetStringRangeFirst() override { return m_dwRangeFirst; }
  DWORD GetStringRangeSecond() override { return m_dwRangeSecond; }
  int8_t GetTrackMemory() override { return m_cMemory; }
  void SetTrackMemory(int8_t chValue) override { m_cMemory = chValue; }

  CTrackBase m_oTrack{kTrack};
  int8_t m_cCapo = 0;
  BYTE m_byLayout = 0;
  DWORD m_dwRangeFirst = 0;
  DWORD m_dwRangeSecond = 0;
  int8_t m_cMemory = 0;
};

class GuitarArrangement : public tracktest::PoolBalancedTest {
 protected:
  void SetUp() override {
    PoolBalancedTest::SetUp();
    CGtrEngine::ResetSharedState();
    m_oOwner.m_tArrange.m_oChord = Chord(0, 7);  // G major
    m_oOwner.m_oOrigChord = Chord(0, 0);
  }
  void ReleaseAll() override {
    m_poArrangement.reset();
    CChnMsgList::FreeList(m_oOwner.m_oTrack.TakePending());
    m_oOwner.m_oTrack.ResetTrack(CTrackBase::sm_kabyMuteCtrls);
  }
  CGuitarTrackArrangement& Attach() {
    m_poArrangement = std::make_unique<CGuitarTrackArrangement>();
    EXPECT_TRUE(m_poArrangement->SetOwner(&m_oOwner));
    Sent();  // what attaching released
    return *m_poArrangement;
  }
  Msgs Sent() { return tracktest::ReadAndFree(m_oOwner.m_oTrack.TakePending()); }
  // Processes one control note; answers the arranged key, or -1 when not arranged.
  int Process(bool bNoteOn, BYTE byKey, BYTE byVelocity, BYTE* pbyVelocityOut = nullptr) {
    CLinkedEvent* poEvent = CEventPool::GetNewEvent();
    poEvent->SetChnMsg(bNoteOn ? EVSC_NOTEON : EVSC_NOTEOFF, kTrack, byKey, byVelocity);
    const BOOL bArranged =
        bNoteOn ? m_poArrangement->ProcessNoteOn(*poEvent) : m_poArrangement->ProcessNoteOff(*poEvent);
    const int nKey = bArranged ? poEvent->GetData1() : -1;
    if (pbyVelocityOut) *pbyVelocityOut = poEvent->GetData2();
    CLinkedEvent::FreeListChMsg(poEvent);
    return nKey;
  }

  CGtrArrOwner m_oOwner;
  std::unique_ptr<CGuitarTrackArrangement> m_poArrangement;
};

// ---- Keys to scripts

struct SKeyCase {
  const char* m_pszName;
  BYTE m_byLayout;
  BYTE m_byKey;
  Msgs m_oSent;         // what the script sends at once (velocity 127: no spread)
  int m_nArrangedKey;   // the engine's passed note after the accompaniment, -1 none
};

class GuitarKeys : public GuitarArrangement, public ::testing::WithParamInterface<SKeyCase> {};

TEST_P(GuitarKeys, KeySelectsTheScriptOfItsIndex) {
  const SKeyCase& c = GetParam();
  m_oOwner.m_byLayout = c.m_byLayout;
  m_oOwner.m_oOrigChord = Chord(0, 7);  // the passed notes stay where they are over G
  Attach();
  EXPECT_EQ(Process(true, c.m_byKey, 127), c.m_nArrangedKey);
  EXPECT_EQ(Sent(), c.m_oSent);
}

// G major: strings 0..5 sound 67 62 55 50 47 43.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GuitarKeys,
    ::testing::Values(
        // Zero layout: key 40 reaches index 28, a fast up strum (noise 126, then the highest
        // string; 127 + 20 is held at 127).
        SKeyCase{"ZeroLayoutKey40IsTheUpStrumOfIndex28", 0, 40,
                 {{EVSC_SOUNDON, kTrack, 126, 127}, {EVSC_NOTEON, kTrack, 67, 127}}, -1},
        // Key 70 reaches index 106: the sound at the index.
        SKeyCase{"ZeroLayoutKey70IsSound106", 0, 70, {{EVSC_SOUNDON, kTrack, 106, 127}}, -1},
        // Key 93 keeps its index: the note passed on an octave lower.
        SKeyCase{"ZeroLayoutKey93PassesNote81", 0, 93, {}, 81},
        SKeyCase{"DirectLayoutKey40IsString4", 1, 40, {{EVSC_NOTEON, kTrack, 50, 127}}, -1},
        SKeyCase{"DirectLayoutKey70PassesNote58", 1, 70, {}, 58},
        SKeyCase{"DirectLayoutKey93PassesNote81", 1, 93, {}, 81},
        // No script at index 13: the engine runs without one and passes nothing.
        SKeyCase{"KeyWithoutScript", 1, 13, {}, -1}),
    [](const ::testing::TestParamInfo<SKeyCase>& info) { return std::string(info.param.m_pszName); });

TEST_F(GuitarArrangement, PassedNoteFollowsTheAccompanimentArrangement) {
  m_oOwner.m_byLayout = 1;
  Attach();
  // Over G from a pattern written on C: the accompaniment moves the passed note as it
  // moves any note of the pattern.
  CAccompTrackArrangement oAlone;
  oAlone.SetOwner(&m_oOwner);
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(EVSC_NOTEON, kTrack, 72, 90);  // key 84 passes 72 on
  ASSERT_TRUE(oAlone.ProcessNoteOn(*poEvent));
  const int nExpected = poEvent->GetData1();
  CLinkedEvent::FreeListChMsg(poEvent);
  BYTE byVelocity = 0;
  EXPECT_EQ(Process(true, 84, 90, &byVelocity), nExpected);
  EXPECT_EQ(byVelocity, 90);  // script 27 passes the note's velocity
  EXPECT_EQ(m_poArrangement->GetEngine().GetLastScriptFamily(), CGtrScript::familyOwnerNote);
  // Its note-off passes the same key on at velocity 64 and keeps the event's velocity.
  EXPECT_EQ(Process(false, 84, 30, &byVelocity), nExpected);
  EXPECT_EQ(byVelocity, 30);
}

// The velocity a note-on leaves under its key is the one the note-off script of that key
// runs with, also where the zero layout moves the key to another index (58 to 46).
TEST_F(GuitarArrangement, NoteOffScriptRunsWithTheVelocityOfItsNoteOn) {
  Attach();
  Process(true, 58, 100);  // down strum
  Sent();
  CGtrRandom::Reset();
  Process(false, 58, 0);  // up strum: noise 97 at the note's velocity + 5, spread -7..+8
  const Msgs oSent = Sent();
  ASSERT_FALSE(oSent.empty());
  EXPECT_EQ(oSent[0].m_byCode, EVSC_SOUNDON);
  EXPECT_EQ(oSent[0].m_byData1, 97);
  EXPECT_GE(oSent[0].m_byData2, 98);
  EXPECT_LE(oSent[0].m_byData2, 113);
  EXPECT_EQ(m_poArrangement->GetEngine().GetKeyVelocity(58), 100);
  EXPECT_EQ(m_poArrangement->GetEngine().GetKeyVelocity(46), 64);  // the index keeps its own
}

// ---- Velocity offset

struct SOffsetCase {
  int8_t m_cOffset;
  int8_t m_cIn, m_cOut;
};

class GuitarVelocityOffset : public GuitarArrangement, public ::testing::WithParamInterface<SOffsetCase> {};

TEST_P(GuitarVelocityOffset, HeldWithinOneTo127) {
  m_oOwner.m_tArrange.m_chVelocityOffset = GetParam().m_cOffset;
  CGuitarTrackArrangement& roArrangement = Attach();
  int8_t velocity = GetParam().m_cIn;
  roArrangement.AdjustVelocity(&roArrangement.GetEngine(), velocity);
  EXPECT_EQ(velocity, GetParam().m_cOut);
}

INSTANTIATE_TEST_SUITE_P(Offsets, GuitarVelocityOffset,
                         ::testing::Values(SOffsetCase{10, 120, 127}, SOffsetCase{-10, 5, 1},
                                           SOffsetCase{10, 50, 60}, SOffsetCase{0, 127, 127}));

// ---- Owner parameters

TEST_F(GuitarArrangement, OwnerGivesChordsCapoStringRangeAndKeyLayout) {
  m_oOwner.m_cCapo = 2;
  m_oOwner.m_dwRangeFirst = 1;
  m_oOwner.m_dwRangeSecond = 3;
  m_oOwner.m_byLayout = 1;
  const CGuitarTrackArrangement& roArrangement = Attach();
  const CGtrEngine& roEngine = roArrangement.GetEngine();
  EXPECT_EQ(roEngine.GetSourceChord(), Chord(0, 0));
  EXPECT_EQ(roEngine.GetPlayedChord(), Chord(0, 7));
  EXPECT_EQ(roEngine.GetVoicing().GetCapo(), 2);
  EXPECT_EQ(roEngine.GetVoicing().GetStringSet(), CGtrChordShapes::sk_stringRangeSets[1][3]);
  EXPECT_EQ(roEngine.GetDirectKeyLayout(), 1);
  EXPECT_EQ(roEngine.GetVoicing().GetPosition(), 0);
  EXPECT_EQ(roArrangement.GetAccompaniment().GetChord(), Chord(0, 7));
  EXPECT_EQ(roArrangement.GetKind(), CTrackArrangement::kindGuitar);
  CGuitarTrackArrangement oUnowned;
  EXPECT_FALSE(oUnowned.SetOwner(nullptr));
}

struct SBadOwnerCase {
  const char* m_pszName;
  int8_t m_cCapo;
  DWORD m_dwFirst, m_dwSecond;
  int8_t m_cCapoUsed;
  int m_nFirstUsed, m_nSecondUsed;
};

class GuitarBadOwnerData : public GuitarArrangement, public ::testing::WithParamInterface<SBadOwnerCase> {};

TEST_P(GuitarBadOwnerData, IsClampedNeverUsedAsAnIndex) {
  const SBadOwnerCase& c = GetParam();
  m_oOwner.m_cCapo = c.m_cCapo;
  m_oOwner.m_dwRangeFirst = c.m_dwFirst;
  m_oOwner.m_dwRangeSecond = c.m_dwSecond;
  test::CaptureDiagnostics();
  const CGtrEngine& roEngine = Attach().GetEngine();
  EXPECT_NE(test::CapturedDiagnostics(), "");
  EXPECT_EQ(roEngine.GetVoicing().GetCapo(), c.m_cCapoUsed);
  EXPECT_EQ(roEngine.GetVoicing().GetStringSet(), CGtrChordShapes::sk_stringRangeSets[c.m_nFirstUsed][c.m_nSecondUsed]);
}

INSTANTIATE_TEST_SUITE_P(
    StyleData, GuitarBadOwnerData,
    ::testing::Values(SBadOwnerCase{"RangeAboveFour", 0, 5, 9, 0, 4, 4},
                      SBadOwnerCase{"RangeBeyondSignedInt", 0, 0x80000001u, 0xFFFFFFFFu, 0, 4, 4},
                      SBadOwnerCase{"CapoBelowZero", -3, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SBadOwnerCase>& info) { return std::string(info.param.m_pszName); });

TEST_F(GuitarArrangement, NeckShiftTravelsThroughTheTrackMemory) {
  m_oOwner.m_tArrange.m_oChord = Chord(0, 4);  // E major: placed up the neck
  Attach();
  const int8_t shift = m_poArrangement->GetEngine().GetShift();
  m_poArrangement.reset();
  EXPECT_EQ(m_oOwner.m_cMemory, shift);
  // The next guitar arrangement of the track starts from there.
  Attach();
  EXPECT_EQ(m_poArrangement->GetEngine().GetPreviousShift(), shift);
}

TEST_F(GuitarArrangement, SetChordRevoicesEngineAndAccompaniment) {
  Attach();
  m_poArrangement->SetChord(Chord(0, 2), 64, 0);
  EXPECT_EQ(m_poArrangement->GetEngine().GetResultingChord(), Chord(0, 2));
  EXPECT_EQ(m_poArrangement->GetAccompaniment().GetChord(), Chord(0, 2));
  EXPECT_EQ(m_poArrangement->GetChord(), Chord(0, 2));
  EXPECT_TRUE(Sent().empty());  // no string is touched
}

TEST_F(GuitarArrangement, SeekHookResetsStringRangePositionAndPatternChord) {
  m_oOwner.m_byLayout = 1;
  Attach();
  Process(true, 5, 2);    // pattern chord: type 1 on F
  Process(true, 12, 20);  // voicing: position 1, string set 3
  ASSERT_FALSE(m_poArrangement->GetEngine().GetPatternChord().IsNull());
  m_oOwner.m_dwRangeFirst = 2;
  m_poArrangement->PrepareSeek();
  const CGtrEngine& roEngine = m_poArrangement->GetEngine();
  EXPECT_TRUE(roEngine.GetPatternChord().IsNull());
  EXPECT_EQ(roEngine.GetResultingChord(), Chord(0, 7));
  EXPECT_EQ(roEngine.GetVoicing().GetPosition(), 0);
  EXPECT_EQ(roEngine.GetVoicing().GetStringSet(), CGtrChordShapes::sk_stringRangeSets[2][0]);
}

}  // namespace
