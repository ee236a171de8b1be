// Note transposition: the window, the tables (chord and bass halves), mode 1 and range
// fitting, seen through the accompaniment and bass arrangements without tensions.
#include <gtest/gtest.h>

#include "Varix/Libs/ArrLib/ArrTestOwner.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/ArrgmAccompTrk.h"
#include "Varix/Libs/ArrLib/ArrgmBassTrk.h"
#include "support/DiagnosticCapture.h"

using arrtest::Chord;

namespace {

// One pattern key played over one chord, with separate results for the accompaniment and the bass,
// because a table cell can hold different offsets for the two.
struct SCase {
  const char* m_pszName;
  int m_nNTT;
  // With 1 the note first steps onto a near tone of the new chord instead of moving by the whole
  // transposition; with 0 it is transposed. The table offset follows in both modes.
  DWORD m_dwMode;
  int m_nType, m_nRoot;
  int m_nPatternKey;
  int m_nChordKey;  // accompaniment result
  int m_nBassKey;   // bass result
};

// Pattern in C major (reference type 0, root 0), window 8, full range.
const SCase kaCases[] = {
    {"G moves up 7", 0, 0, 0, 7, 60, 67, 67},
    {"A moves down 3 (root 9 beyond the window)", 0, 0, 0, 9, 60, 57, 57},
    {"G# moves up 8 (window edge)", 0, 0, 0, 8, 60, 68, 68},
    {"minor: the third drops a semitone, both halves", 0, 0, 7, 0, 64, 63, 63},
    {"sixth chord: chord root onto the sixth, bass keeps it", 0, 0, 1, 0, 60, 57, 60},
    {"seventh chord on G: root onto the seventh", 0, 0, 12, 7, 60, 65, 67},
    {"diminished: fifth onto the sixth (chord), flat fifth (bass)", 0, 0, 15, 0, 67, 69, 66},
    {"table 1 keeps the root of a sixth chord", 1, 0, 1, 0, 60, 60, 60},
    {"table 1 lifts the fifth onto the seventh of a minor seventh", 1, 0, 9, 0, 67, 70, 67},
    {"table 1 root-alone: fifth up 5 (chord), down 7 (bass)", 1, 0, 21, 0, 67, 72, 60},
    {"table 2 root-and-fifth: the fourth onto the fifth", 2, 0, 20, 0, 65, 67, 67},
    {"table 2 root alone: the tritone up onto the root", 2, 0, 21, 0, 66, 72, 72},
    {"table 3 only transposes", 3, 0, 7, 2, 64, 66, 66},
    {"mode 1 on Db: root steps up onto the new root", 0, 1, 0, 1, 60, 61, 61},
    {"mode 1 on Db: interval 1 steps down", 0, 1, 0, 1, 61, 60, 60},
    {"mode 1 on G: root steps down onto the new third", 0, 1, 0, 7, 60, 59, 59},
    {"mode 1 on G: third steps down onto the new fifth", 0, 1, 0, 7, 64, 62, 62},
    {"mode 1 on G: fifth stays as the new root", 0, 1, 0, 7, 67, 67, 67},
    {"mode 1 then table: onto the third of G minor", 0, 1, 7, 7, 60, 58, 58},
};

// Each case runs twice, once per arrangement type, with separate owners.
class NTTTransform : public ::testing::TestWithParam<SCase> {};

// Builds a new owner and arrangement for each call, so that no chord or bass state passes from one
// result to the other. It works for both types because they share SetOwner and ProcessNoteOn.
template <typename TArrangement>
int Arrange(const SCase& rkCase, int nKey) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tNTT.eNTT = rkCase.m_nNTT;
  oOwner.m_tNTT.dwNTTMode = rkCase.m_dwMode;
  oOwner.m_tArrange.m_oChord = Chord(rkCase.m_nType, rkCase.m_nRoot);
  // The same root before: the bass plays the tables, not a root change.
  oOwner.m_oPrevChord = oOwner.m_tArrange.m_oChord;
  // Tensions would add notes or move the root, which would hide the table result.
  oOwner.m_byTensions = 0;
  TArrangement oArrangement;
  EXPECT_TRUE(oArrangement.SetOwner(&oOwner));
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(EVSC_NOTEON, 2, static_cast<BYTE>(nKey), 100);
  EXPECT_TRUE(oArrangement.ProcessNoteOn(*poEvent));
  // No note may be linked behind the event: transposition changes the key but does not add to the
  // list.
  EXPECT_EQ(poEvent->Next(), nullptr);
  const int nResult = poEvent->GetData1();
  CLinkedEvent::FreeListChMsg(poEvent);
  return nResult;
}

// For the seventh chord on G, key 60 is transposed by 7 to 67. The accompaniment then goes down 2
// to the seventh at 65, while the bass keeps the root at 67. In mode 1 over G minor, 60 first
// steps down to 59, the major third of G, and the table lowers that to 58.
TEST_P(NTTTransform, AccompanimentAndBass) {
  const SCase& rkCase = GetParam();
  EXPECT_EQ(Arrange<CAccompTrackArrangement>(rkCase, rkCase.m_nPatternKey), rkCase.m_nChordKey);
  EXPECT_EQ(Arrange<CBassTrackArrangement>(rkCase, rkCase.m_nPatternKey), rkCase.m_nBassKey);
}

INSTANTIATE_TEST_SUITE_P(Cases, NTTTransform, ::testing::ValuesIn(kaCases));

// A chord root lying up to the window above the pattern root moves the notes up; beyond it they
// move down by the rest of the octave. With window 8, distance 7 gives 7 and distance 9 gives 9 -
// 12 = -3.
TEST(NTTTransform, WindowGivesTransposition) {
  arrtest::CTestArrOwner oOwner;
  CAccompTrackArrangement oArrangement;
  oOwner.m_tArrange.m_oChord = Chord(0, 7);
  oArrangement.SetOwner(&oOwner);
  EXPECT_EQ(oArrangement.GetTransposition(), 7);
  oArrangement.SetChord(Chord(0, 9), 64, 0);
  EXPECT_EQ(oArrangement.GetTransposition(), -3);
  // Recorded on D with window 2: a chord on F lies beyond the window, so down 9.
  oOwner.m_oOrigChord = Chord(0, 2);
  oOwner.m_tNTT.chWindow = 2;
  oOwner.m_tArrange.m_oChord = Chord(0, 5);
  // The owner's fields were changed directly, so they have to be read again. The distance from D
  // to F is 3, more than the window of 2, which gives 3 - 12 = -9.
  oArrangement.RefreshParameters();
  EXPECT_EQ(oArrangement.GetTransposition(), -9);
}

// This combination uses the transposition supplied with the arrangement data, -5, and not the 7
// that the window would give for a chord on G.
TEST(NTTTransform, Mode1WithTable3TakesTheChordTransposition) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tNTT.eNTT = 3;
  oOwner.m_tNTT.dwNTTMode = 1;
  oOwner.m_tArrange.m_oChord = Chord(0, 7);
  oOwner.m_tArrange.m_chNTT3Transposition = -5;
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  EXPECT_EQ(oArrangement.GetTransposition(), -5);
  // Both are passed as variables because TransformKey returns its result through them; 64 comes
  // back as 64 - 5 = 59.
  int nKey = 64, nInterval = 0;
  ASSERT_TRUE(oArrangement.TransformKey(nKey, nInterval));
  EXPECT_EQ(nKey, 59);  // no step onto the new chord: mode row 0
}

// The event is declined and keeps its key, so the caller can still use it as it was.
TEST(NTTTransform, NoChordLeavesTheEvent) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_oChord = CChord::NoChord();
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  EXPECT_FALSE(oArrangement.HasChord());
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(EVSC_NOTEON, 0, 60, 100);
  EXPECT_FALSE(oArrangement.ProcessNoteOn(*poEvent));
  EXPECT_EQ(poEvent->GetData1(), 60);
  CLinkedEvent::FreeListChMsg(poEvent);
}

// Lower limit, upper limit, key before and key after fitting.
struct SRangeCase {
  int m_nLow, m_nHigh, m_nKey, m_nFitted;
};
class RangeFit : public ::testing::TestWithParam<SRangeCase> {};

// Keys are moved by whole octaves only, so the note name survives. In a range narrower than an
// octave the result can therefore lie outside it.
TEST_P(RangeFit, ByOctaves) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_chRangeLow = static_cast<int8_t>(GetParam().m_nLow);
  oOwner.m_tArrange.m_chRangeHigh = static_cast<int8_t>(GetParam().m_nHigh);
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  EXPECT_EQ(oArrangement.FitToRange(GetParam().m_nKey), GetParam().m_nFitted);
}

// 84 needs two steps to get under 70, by way of 72 to 60, and 40 needs two to reach 60, by way of
// 52 to 64. With the range 60 to 64, key 66 drops to 54 and stays below the lower limit.
INSTANTIATE_TEST_SUITE_P(Cases, RangeFit,
                         ::testing::Values(SRangeCase{0, 70, 84, 60}, SRangeCase{60, 127, 40, 64},
                                           SRangeCase{60, 72, 66, 66},
                                           // Above the range it drops and is not raised again.
                                           SRangeCase{60, 64, 66, 54},
                                           // Never past the keyboard, whatever the range says.
                                           SRangeCase{0, 127, -3, 9}, SRangeCase{0, 127, 130, 118}));

// An unusable reference chord is reported and replaced by type 0 on root 0. The chord on G then
// gives the transposition 7, the same as for a pattern recorded in C major.
TEST(NTTTransform, InvalidReferenceChordFallsBackToCMajor) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tArrange.m_oChord = Chord(0, 7);
  CAccompTrackArrangement oArrangement;
  for (DWORD dwRef : {0x1E000000u, 0x00000D00u, 0xFF000000u}) {
    oOwner.m_oOrigChord = CChord(dwRef);
    ::test::CaptureDiagnostics();
    oArrangement.SetOwner(&oOwner);
    EXPECT_NE(::test::CapturedDiagnostics().find(
                  "CNTTTrackArrangement::PointNTT - Invalid reference chord"),
              std::string::npos);
    EXPECT_EQ(oArrangement.GetRefType(), 0);
    EXPECT_EQ(oArrangement.GetRefRoot(), 0);
    EXPECT_EQ(oArrangement.GetTransposition(), 7);
  }
}

// An invalid chord passed to SetChord is reported and leaves the arrangement without a chord, so
// it does not reach the tables as an index.
TEST(NTTTransform, InvalidChordWordCountsAsNoChord) {
  arrtest::CTestArrOwner oOwner;
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  ::test::CaptureDiagnostics();
  oArrangement.SetChord(CChord(0x1E000000u), 64, 0);
  EXPECT_NE(::test::CapturedDiagnostics().find("Invalid chord"), std::string::npos);
  EXPECT_FALSE(oArrangement.HasChord());
}

// Unlike a bad chord, a table index past the last table, 3, stops the program while attaching.
TEST(NTTTransformDeath, TableIndexBeyondTheTables) {
  arrtest::CTestArrOwner oOwner;
  oOwner.m_tNTT.eNTT = 4;
  CAccompTrackArrangement oArrangement;
  EXPECT_DEATH(oArrangement.SetOwner(&oOwner), "m_tNTTParams.eNTT");
}

// The tables as built: the given rows, and the properties the others are built to keep.
TEST(NTTTables, GivenRowsAndDerivedProperties) {
  // Cells are addressed by table, reference type, interval above the pattern root and chord type.
  // NTTOffset takes one half out of a cell: 4 selects the chord half and 0 the bass half. The
  // first two checks are the sixth chord case above, where the chord root goes down 3 and the bass
  // stays.
  const auto& rkTables = g_koNTTables.m_aatRows;
  EXPECT_EQ(NTTOffset(rkTables[0][0][0][1], 4), -3);
  EXPECT_EQ(NTTOffset(rkTables[0][0][0][1], 0), 0);
  EXPECT_EQ(NTTOffset(rkTables[0][0][7][15], 4), 2);
  EXPECT_EQ(NTTOffset(rkTables[0][0][7][15], 0), -1);
  EXPECT_EQ(NTTOffset(rkTables[0][0][4][20], 4), -4);
  // Whole cells are compared here, so both halves are covered at once. Table 3 has to be zero
  // throughout, which is why it only transposes.
  for (int nRef = 0; nRef < CChord::knChordTypes; ++nRef) {
    for (int nInterval = 0; nInterval < 12; ++nInterval) {
      for (int nType = 0; nType < CChord::knChordTypes; ++nType) {
        EXPECT_EQ(rkTables[3][nRef][nInterval][nType], 0);
        // Table 2 must agree with table 0 outside chord types 20 and 21 and reference types 2 and
        // 7; those combinations are left out of the comparison.
        if (nType != 20 && nType != 21 && nRef != 2 && nRef != 7) {
          EXPECT_EQ(rkTables[2][nRef][nInterval][nType], rkTables[0][nRef][nInterval][nType]);
        }
        // A pattern played over its own chord type must not be altered. Reference type 0 is not
        // covered by this check.
        if (nRef != 0 && nType == nRef) {
          EXPECT_EQ(rkTables[0][nRef][nInterval][nType], 0);
        }
      }
    }
  }
  // A minor pattern over a major chord: its third rises onto the major third.
  EXPECT_EQ(NTTOffset(rkTables[0][7][3][0], 4), 1);
  // Expected steps for reference type 0, indexed by the interval above the pattern root, for
  // chords 1 and 7 semitones up. They match the cases above: on G, interval 4 steps by -2, from 64
  // to 62.
  const int8_t kacUpSemitone[12] = {1, -1, -1, 0, 1, -1, 0, 1, -1, -1, 0, 0};
  const int8_t kacUpFifth[12] = {-1, 0, 0, 0, -2, 0, 0, 0, 0, 0, 0, -1};
  for (int n = 0; n < 12; ++n) {
    EXPECT_EQ(g_koNTTMode1.m_atBlocks[0][1][n], kacUpSemitone[n]);
    EXPECT_EQ(g_koNTTMode1.m_atBlocks[0][7][n], kacUpFifth[n]);
    // Row 0 holds no steps for any reference type, so in mode 1 a chord on the pattern's own root
    // leaves the notes in place.
    for (int nRef = 0; nRef < CChord::knChordTypes; ++nRef) EXPECT_EQ(g_koNTTMode1.m_atBlocks[nRef][0][n], 0);
  }
}

}  // namespace
