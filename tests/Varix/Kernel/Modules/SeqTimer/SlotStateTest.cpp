// Every (state, operation) pair of the slot-state machine: the state the sequence's slot
// ends in, whether the handle stays, is fresh or is lost, and the answer.
#include "Varix/Kernel/Modules/SeqTimer/SlotState.h"

#include <gtest/gtest.h>

#include <string>

#include "support/DiagnosticCapture.h"
#include "support/Seq/TestScheduler.h"

using namespace seqtest;

namespace {

// The order must match kOps in RowName, which is indexed by these values.
enum EOp { opStart, opStartOnClock, opInsertOnLink, opMove, opPause, opPauseOnClock, opTicksDue, opTicksStart };
// What the operation answers: hSame is the handle passed in, hFresh is another slot's handle with
// the old slot left to be freed, hNone is NO_HSEQSLOT because no slot could be had.
enum EHandle { hSame, hFresh, hNone };
constexpr TTICK NA = 0x12345678;  // the operation answers a handle, not ticks

// One transition of the table. For example, Scheduled with opMove normally ends in Scheduled under
// a fresh handle; with the pool exhausted it answers no handle and the old slot ends in ToBeFreed.
struct SRow {
  const char* m_pszFrom;
  EOp m_eOp;
  const char* m_pszTo;  // state of the slot the sequence holds afterwards (the old one when lost)
  EHandle m_eHandle;
  TTICK m_tAnswer;
  // When set, the test takes every free slot after the starting state is reached and before the
  // operation runs.
  bool m_bExhausted = false;
};

// All rows start at bucket index 3 (13 ticks before the next clock boundary).
const SRow kRows[] = {
    {"Free", opStart, "Free", hSame, NA},
    {"Free", opStartOnClock, "Free", hSame, NA},
    {"Free", opInsertOnLink, "Free", hSame, NA},
    {"Free", opMove, "Free", hSame, NA},
    {"Free", opPause, "Free", hSame, SEQ_TERMINATE},
    {"Free", opPauseOnClock, "Free", hSame, NA},
    {"Free", opTicksDue, "Free", hSame, SEQ_TERMINATE},
    {"Free", opTicksStart, "Free", hSame, SEQ_TERMINATE},

    {"Locked", opStart, "Scheduled", hSame, NA},
    {"Locked", opStartOnClock, "ToBeStarted", hSame, NA},
    {"Locked", opInsertOnLink, "WaitForLink", hSame, NA},
    {"Locked", opMove, "Locked", hSame, NA},
    {"Locked", opPause, "Locked", hSame, SEQ_TERMINATE},
    {"Locked", opPauseOnClock, "Locked", hSame, NA},
    {"Locked", opTicksDue, "Locked", hSame, SEQ_TERMINATE},
    {"Locked", opTicksStart, "Locked", hSame, SEQ_TERMINATE},

    {"ToBeFreed", opStart, "ToBeFreed", hSame, NA},
    {"ToBeFreed", opStartOnClock, "ToBeFreed", hSame, NA},
    {"ToBeFreed", opMove, "ToBeFreed", hSame, NA},
    {"ToBeFreed", opPause, "ToBeFreed", hSame, SEQ_TERMINATE},
    {"ToBeFreed", opTicksDue, "ToBeFreed", hSame, SEQ_TERMINATE},

    {"ToBeLocked", opStart, "Scheduled", hFresh, NA},
    {"ToBeLocked", opStartOnClock, "ToBeStarted", hFresh, NA},
    {"ToBeLocked", opInsertOnLink, "WaitForLink", hFresh, NA},
    {"ToBeLocked", opMove, "ToBeLocked", hSame, NA},
    {"ToBeLocked", opPause, "ToBeLocked", hSame, SEQ_TERMINATE},
    {"ToBeLocked", opPauseOnClock, "ToBeLocked", hSame, NA},
    {"ToBeLocked", opTicksDue, "ToBeLocked", hSame, SEQ_TERMINATE},
    {"ToBeLocked", opStart, "ToBeFreed", hNone, NA, true},
    {"ToBeLocked", opStartOnClock, "ToBeFreed", hNone, NA, true},

    {"Scheduled", opStart, "Scheduled", hSame, NA},
    {"Scheduled", opStartOnClock, "Scheduled", hSame, NA},
    {"Scheduled", opInsertOnLink, "Scheduled", hSame, NA},
    {"Scheduled", opMove, "Scheduled", hFresh, NA},
    {"Scheduled", opPause, "ToBeLocked", hSame, 40},
    {"Scheduled", opPauseOnClock, "ToBePaused", hFresh, NA},
    {"Scheduled", opTicksDue, "Scheduled", hSame, 40},
    {"Scheduled", opTicksStart, "Scheduled", hSame, SEQ_TERMINATE},
    {"Scheduled", opMove, "ToBeFreed", hNone, NA, true},
    {"Scheduled", opPauseOnClock, "ToBeFreed", hNone, NA, true},

    {"Suspended", opStart, "Suspended", hSame, NA},
    {"Suspended", opMove, "Scheduled", hSame, NA},
    {"Suspended", opPause, "Locked", hSame, SEQ_SUSPEND},
    {"Suspended", opPauseOnClock, "ToBePaused", hSame, NA},
    {"Suspended", opTicksDue, "Suspended", hSame, SEQ_SUSPEND},
    {"Suspended", opTicksStart, "Suspended", hSame, SEQ_TERMINATE},

    {"ToBePaused", opStart, "ToBePaused", hSame, NA},
    {"ToBePaused", opStartOnClock, "Scheduled", hSame, NA},
    {"ToBePaused", opInsertOnLink, "Scheduled", hSame, NA},
    {"ToBePaused", opMove, "ToBePaused", hSame, NA},
    {"ToBePaused", opPause, "ToBeLocked", hSame, 5},
    {"ToBePaused", opPauseOnClock, "ToBePaused", hSame, NA},
    {"ToBePaused", opTicksDue, "ToBePaused", hSame, 5},
    {"ToBePaused", opTicksStart, "ToBePaused", hSame, SEQ_TERMINATE},

    {"ToBeStarted", opStart, "ToBeStarted", hSame, NA},
    {"ToBeStarted", opMove, "ToBeStarted", hSame, NA},
    {"ToBeStarted", opPause, "ToBeLocked", hSame, SEQ_TERMINATE},
    {"ToBeStarted", opPauseOnClock, "ToBeLocked", hSame, NA},
    {"ToBeStarted", opTicksDue, "ToBeStarted", hSame, SEQ_TERMINATE},
    {"ToBeStarted", opTicksStart, "ToBeStarted", hSame, 13},

    {"WaitForLink", opStart, "WaitForLink", hSame, NA},
    {"WaitForLink", opPause, "ToBeLocked", hSame, SEQ_TERMINATE},
    {"WaitForLink", opPauseOnClock, "ToBeLocked", hSame, NA},
    {"WaitForLink", opTicksDue, "WaitForLink", hSame, SEQ_TERMINATE},
    // The beat master sits 100 ticks into its beat: the link is 284 ticks away.
    {"WaitForLink", opTicksStart, "WaitForLink", hSame, 284},
};

// Runs each row on a new scheduler. SetUp puts the wheel and a link master at fixed positions, so
// that the tick answers in the table are exact.
class SlotStateTable : public ::testing::TestWithParam<SRow> {
 protected:
  void SetUp() override {
    // Three ticks put the wheel at bucket index 3, which leaves 16 - 3 = 13 ticks to the clock
    // boundary, the answer expected from ToBeStarted.
    m_oScheduler.Run(3);
    // A beat master 100 ticks into its beat.
    m_oScheduler.Add(m_oMaster);
    // A beat is 384 ticks, so at position 100 the next beat line is 384 - 100 = 284 ticks away, as
    // the WaitForLink row expects.
    m_oMaster.SetPositionTick(100);
    // Suspended, the master counts as started but has no event due that could disturb a row.
    m_oScheduler.StartSlot(m_oMaster.GetSlot(), SEQ_SUSPEND);
    m_oMaster.SetStartTick(m_oScheduler.GetCurrentTick());
    // InsertOnLink takes no master argument; it measures against the slot set here.
    m_oScheduler.m_hLinkSlot = m_oMaster.GetSlot();
  }

  // Brings the sequence's slot into the named state using scheduler operations alone, so the
  // starting states are ones that real calls produce. No tick runs in between, which is why a slot
  // started at 40 still answers 40 in the table.
  HSEQSLOT Bring(const std::string& roState) {
    const HSEQSLOT h = m_oScheduler.Add(m_oSeq);
    if (roState == "Free") CSeqScheduler::Unregister(h);
    // A scheduled slot still sits in the wheel, so unregistering only marks it; a locked one, as
    // in the "Free" case, is released at once.
    if (roState == "ToBeFreed") {
      CSeqScheduler::StartSlot(h, 40);
      CSeqScheduler::Unregister(h);
    }
    // Pausing a scheduled slot likewise leaves it in the wheel, to be locked once its bucket is
    // processed.
    if (roState == "ToBeLocked") {
      CSeqScheduler::StartSlot(h, 40);
      CSeqScheduler::PauseSlot(h);
    }
    if (roState == "Scheduled") CSeqScheduler::StartSlot(h, 40);
    if (roState == "Suspended") CSeqScheduler::StartSlot(h, SEQ_SUSPEND);
    if (roState == "ToBePaused") {
      // The delay of 5 lies before the clock boundary 13 ticks away, so the slot can stay where it
      // is and keep its handle. With 40, beyond the boundary, pausing on the clock moves it to a
      // fresh slot, as the Scheduled row shows.
      CSeqScheduler::StartSlot(h, 5);
      EXPECT_EQ(h, CSeqScheduler::PauseSlotOnClock(h));
    }
    if (roState == "ToBeStarted") CSeqScheduler::StartSlotOnClock(h);
    if (roState == "WaitForLink") CSeqScheduler::InsertOnLink(h, linkModeBeat);
    // Catches a wrong starting state here, before it can look like a fault in the operation under
    // test.
    EXPECT_STREQ(roState.c_str(), CSeqScheduler::SlotOf(h).GetState()->GetName());
    return h;
  }

  // Declared first, so it is constructed before and destroyed after the scheduler and the
  // sequences that use pool slots.
  CSlotPoolScope m_oPool;
  CTestScheduler m_oScheduler;
  CRecordingSeq m_oMaster{4};
  CRecordingSeq m_oSeq{4};
};

// Runs one row: reach the state, empty the pool if asked, apply the operation, then check the
// answer, the handle and the final state. The pool is emptied only after Bring, which itself needs
// a slot.
TEST_P(SlotStateTable, EndsInStateWithHandleAndAnswer) {
  const SRow& roRow = GetParam();
  const HSEQSLOT h = Bring(roRow.m_pszFrom);
  std::vector<CSeqSlot*> apoTaken;
  if (roRow.m_bExhausted)
    while (CSeqSlot* po = CSlotPool::Instance().GetSlot()) apoTaken.push_back(po);

  // Both results start at the value that means "not answered", so an operation that yields ticks
  // leaves the handle as hSame, and one that yields a handle must have NA in its row.
  HSEQSLOT hAfter = h;
  TTICK tAnswer = NA;
  switch (roRow.m_eOp) {
    case opStart: hAfter = CSeqScheduler::StartSlot(h, 20); break;
    case opStartOnClock: hAfter = CSeqScheduler::StartSlotOnClock(h); break;
    case opInsertOnLink: hAfter = CSeqScheduler::InsertOnLink(h, linkModeBeat); break;
    case opMove: hAfter = CSeqScheduler::Move(h, 20); break;
    case opPause: tAnswer = CSeqScheduler::PauseSlot(h); break;
    case opPauseOnClock: hAfter = CSeqScheduler::PauseSlotOnClock(h); break;
    case opTicksDue: tAnswer = CSeqScheduler::TicksForSequenceHappen(h); break;
    case opTicksStart: {
      CSeqSlot& roSlot = CSeqScheduler::SlotOf(h);
      // Asked of the slot's state object directly, unlike the other operations, which go through
      // CSeqScheduler.
      tAnswer = roSlot.GetState()->TicksUntilStart(roSlot);
      break;
    }
  }

  EXPECT_EQ(roRow.m_tAnswer, tAnswer);
  switch (roRow.m_eHandle) {
    case hSame:
      EXPECT_EQ(h, hAfter);
      break;
    case hFresh:
      // Fatal on purpose: the checks below look up the slot of hAfter, which needs a real handle.
      ASSERT_NE(NO_HSEQSLOT, hAfter);
      EXPECT_NE(h, hAfter);
      EXPECT_STREQ("ToBeFreed", CSeqScheduler::SlotOf(h).GetState()->GetName());
      // With no laps left, the abandoned slot need not wait for further turns of the wheel before
      // it is freed.
      EXPECT_EQ(0, CSeqScheduler::SlotOf(h).m_wLaps);
      // The sequence has to travel along to the fresh slot, or nothing would run when that slot
      // comes due.
      EXPECT_EQ(&m_oSeq, CSeqScheduler::SlotOf(hAfter).GetSequence());
      break;
    case hNone:
      EXPECT_EQ(NO_HSEQSLOT, hAfter);
      break;
  }
  // Without a new handle the old slot is the one to inspect; it should show ToBeFreed in those
  // rows.
  const HSEQSLOT hHeld = hAfter == NO_HSEQSLOT ? h : hAfter;
  EXPECT_STREQ(roRow.m_pszTo, CSeqScheduler::SlotOf(hHeld).GetState()->GetName());
  // The taken slots belong to no sequence, so they go straight back to the pool.
  for (CSeqSlot* po : apoTaken) CSlotPool::Instance().PutSlot(po);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SRow.
// Without it a failing row would be printed as raw bytes. The operation appears as its number in
// EOp.
void PrintTo(const SRow& roRow, std::ostream* poOut) { *poOut << roRow.m_pszFrom << " op " << roRow.m_eOp; }

// Builds the test name from state and operation, such as "Scheduled_Move". GoogleTest requires
// unique names, and Scheduled with opMove occurs twice in the table, so the exhausted row gets a
// suffix.
std::string RowName(const ::testing::TestParamInfo<SRow>& roInfo) {
  static const char* const kOps[] = {"Start", "StartOnClock", "InsertOnLink", "Move",
                                     "Pause", "PauseOnClock", "TicksDue", "TicksStart"};
  return std::string(roInfo.param.m_pszFrom) + "_" + kOps[roInfo.param.m_eOp] +
         (roInfo.param.m_bExhausted ? "_PoolExhausted" : "");
}

INSTANTIATE_TEST_SUITE_P(AllStates, SlotStateTable, ::testing::ValuesIn(kRows), RowName);

// The pool works as a stack: hA is freed last and comes back first, although slots that were never
// used are still available.
TEST(SlotPool, HandsOutTheMostRecentlyFreedSlotFirst) {
  CSlotPoolScope oPool;
  CTestScheduler oScheduler;
  CRecordingSeq oA, oB;
  const HSEQSLOT hA = oScheduler.Add(oA);
  const HSEQSLOT hB = oScheduler.Add(oB);
  EXPECT_NE(hA, hB);
  CSeqScheduler::Unregister(hA);
  EXPECT_EQ(hA, oScheduler.Register(&oA));
}

TEST(SlotPool, ExhaustedPoolAnswersNoHandleWithTheMessage) {
  CSlotPoolScope oPool;
  CTestScheduler oScheduler;
  CRecordingSeq oSeq;
  // The same sequence may be registered repeatedly; each call takes another slot until none is
  // left.
  for (int i = 0; i < CSlotPool::CAPACITY; ++i) ASSERT_NE(NO_HSEQSLOT, oScheduler.Register(&oSeq));
  // Capturing starts only after the pool is full, so the expected text comes from the one refused
  // call.
  test::CaptureDiagnostics();
  EXPECT_EQ(NO_HSEQSLOT, oScheduler.Register(&oSeq));
  EXPECT_EQ("CSlotPool::GetSlot - Pool exhausted\n", test::CapturedDiagnostics());
}

// A sequence re-aimed again and again before its bucket comes due leaves a slot to be freed
// each time; when the pool runs dry it takes those back instead of refusing.
TEST(SlotPool, ExhaustedPoolTakesBackSlotsThatOnlyWaitToBeFreed) {
  CSlotPoolScope oPool;
  CTestScheduler oScheduler;
  CRecordingSeq oSeq;
  HSEQSLOT h = CSeqScheduler::StartSlot(oScheduler.Add(oSeq), 40);
  oSeq.SetSlot(h);
  test::CaptureDiagnostics();
  TTICK tDelta = 0;
  // Every move of a scheduled slot takes a fresh one, so three times the capacity cannot succeed
  // unless abandoned slots are reused.
  for (int i = 0; i < 3 * CSlotPool::CAPACITY; ++i) {
    // Deltas cycle through 20 to 26, so each move aims at a different tick from the one before.
    tDelta = 20 + TTICK(i % 7);
    h = CSeqScheduler::Move(h, tDelta);
    ASSERT_NE(NO_HSEQSLOT, h) << i;
    // The handle changes with each move; the sequence must hold the current one, and the next Move
    // must start from it.
    oSeq.SetSlot(h);
  }
  EXPECT_EQ("", test::CapturedDiagnostics());
  // No tick ran during the moves, so the last delta is also the absolute due tick. The 20 extra
  // ticks let the buckets of the abandoned slots be processed as well.
  oScheduler.Run(int(tDelta) + 20);
  EXPECT_EQ(std::vector<TTICK>{tDelta}, oSeq.m_atHappened);
  // All slots are back except the one the sequence still holds.
  EXPECT_EQ(CSlotPool::CAPACITY - 1, CSlotPool::Instance().CountFree());
}

TEST(SlotPoolDeathTest, NoHandleIsRefused) {
  CSlotPoolScope oPool;
  EXPECT_DEATH(CSeqScheduler::PauseSlot(NO_HSEQSLOT), "hSlot != NO_HSEQSLOT");
}

}  // namespace
