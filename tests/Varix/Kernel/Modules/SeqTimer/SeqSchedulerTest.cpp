// When sequences run: order within a tick, laps, clock boundaries, links and MIDI sync.
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"

#include <gtest/gtest.h>

#include "support/Seq/FakeTimerEngine.h"

using namespace seqtest;

namespace {

class SeqScheduler : public ::testing::Test {
 protected:
  SeqScheduler() { m_oScheduler.SetSyncOutput(&m_oSync); }
  CFakeTimerEngine m_oEngine;
  CTestScheduler& m_oScheduler = m_oEngine.m_oScheduler;
  CRecordingSyncTX m_oSync;
};

TEST_F(SeqScheduler, LowerOrderKeyRunsFirstWithinATick) {
  std::vector<int> anOrder;
  CRecordingSeq oFour(4), oTwo(2);
  oFour.m_fnOnHappen = [&] { anOrder.push_back(4); };
  oTwo.m_fnOnHappen = [&] { anOrder.push_back(2); };
  CSeqScheduler::StartSlot(m_oScheduler.Add(oFour), 5);
  CSeqScheduler::StartSlot(m_oScheduler.Add(oTwo), 5);
  m_oScheduler.Run(6);
  EXPECT_EQ((std::vector<int>{2, 4}), anOrder);
  EXPECT_EQ(1, m_oScheduler.m_nNotifies);
}

TEST_F(SeqScheduler, ZeroDeltaRunsAgainInTheSameTick) {
  CRecordingSeq oSeq(4, {0, 0, SEQ_TERMINATE});
  CSeqScheduler::StartSlot(m_oScheduler.Add(oSeq), 2);
  m_oScheduler.Run(3);
  EXPECT_EQ((std::vector<TTICK>{2, 2, 2}), oSeq.m_atHappened);
  EXPECT_STREQ("Locked", CSeqScheduler::SlotOf(oSeq.GetSlot()).GetState()->GetName());
}

TEST_F(SeqScheduler, DeltasComeDueExactlyAcrossLaps) {
  // 32 from bucket 5 goes through the deferred list with one lap.
  CRecordingSeq oSeq(4, {32, 17, 1, SEQ_TERMINATE});
  CSeqScheduler::StartSlot(m_oScheduler.Add(oSeq), 5);
  m_oScheduler.Run(60);
  EXPECT_EQ((std::vector<TTICK>{5, 37, 54, 55}), oSeq.m_atHappened);
}

TEST_F(SeqScheduler, PauseAnswersTicksLeftAndLocksWithinOneTurn) {
  CRecordingSeq oSeq(4, {100});
  const HSEQSLOT h = m_oScheduler.Add(oSeq);
  CSeqScheduler::StartSlot(h, 40);
  m_oScheduler.Run(1);
  EXPECT_EQ(39u, CSeqScheduler::PauseSlot(h));
  m_oScheduler.Run(15);
  EXPECT_STREQ("Locked", CSeqScheduler::SlotOf(h).GetState()->GetName());
  EXPECT_TRUE(oSeq.m_atHappened.empty());
}

TEST_F(SeqScheduler, StartOnClockWaitsForTheNextBoundary) {
  struct SCase {
    int m_nTicksBefore;
    TTICK m_tStartTick;
  };
  // Bucket index 3 waits 13 ticks; bucket index 0 before any processing starts at once;
  // bucket index 0 after a processed boundary waits a whole clock.
  for (SCase oCase : {SCase{3, 16}, SCase{0, 0}, SCase{16, 16}}) {
    CFakeTimerEngine oEngine;
    CRecordingSeq oSeq(4, {100});
    oEngine.m_oScheduler.Run(oCase.m_nTicksBefore);
    CSeqScheduler::StartSlotOnClock(oEngine.m_oScheduler.Add(oSeq));
    oEngine.m_oScheduler.Run(40);
    ASSERT_EQ(1u, oSeq.m_atHappened.size());
    EXPECT_EQ(oCase.m_tStartTick, oSeq.m_atHappened[0]) << oCase.m_nTicksBefore;
    EXPECT_EQ(oCase.m_tStartTick, oSeq.GetStartTick());
    EXPECT_EQ(1, oSeq.m_nStarts);
  }
}

TEST_F(SeqScheduler, MidiClockGoesOutOnEveryBoundary) {
  m_oScheduler.Run(64);
  EXPECT_EQ((std::vector<BYTE>{0xF8, 0xF8, 0xF8, 0xF8}), m_oSync.m_abySent);
}

TEST_F(SeqScheduler, LinkMasterSendsStartOrContinueAndStop) {
  CRecordingSeq oSeq(4, {100, SEQ_TERMINATE});
  const HSEQSLOT h = m_oScheduler.Add(oSeq);
  m_oScheduler.m_hMaster = h;
  m_oScheduler.Run(3);
  CSeqScheduler::StartSlotOnClock(h);
  EXPECT_EQ((std::vector<BYTE>{0xF8, 0xFA}), m_oSync.m_abySent);
  // It starts at tick 16 and ends at tick 116: MIDI stop follows the clocks up to it.
  m_oScheduler.Run(114);
  EXPECT_EQ(0xFC, m_oSync.m_abySent.back());
  EXPECT_EQ(1, m_oSync.Count(0xFC));
  oSeq.SetPositionTick(500);
  CSeqScheduler::StartSlotOnClock(h);
  EXPECT_EQ(0xFB, m_oSync.m_abySent.back());
}

TEST_F(SeqScheduler, PauseOnClockStopsAtTheBoundaryAndKeepsThePosition) {
  CRecordingSeq oSeq(4, {3, 40});
  const HSEQSLOT h = m_oScheduler.Add(oSeq);
  CSeqScheduler::StartSlot(h, 0);
  oSeq.SetStartTick(0);
  m_oScheduler.Run(2);
  // Next event at tick 3, boundary at 16: it runs at 3, then pauses at 16 with 27 left.
  EXPECT_EQ(h, CSeqScheduler::PauseSlotOnClock(h));
  m_oScheduler.Run(20);
  EXPECT_EQ((std::vector<TTICK>{0, 3}), oSeq.m_atHappened);
  EXPECT_STREQ("Locked", CSeqScheduler::SlotOf(h).GetState()->GetName());
  EXPECT_EQ(16u, oSeq.GetPositionTick());
  EXPECT_EQ(27u, oSeq.GetPendingDelta());
  EXPECT_EQ(1, oSeq.m_nPauses);
}

TEST_F(SeqScheduler, BarLinkWaitsForTheMastersBarLine) {
  // A 4/4 master 1000 ticks into its bar: its bar line is 536 ticks away. It started on
  // a clock boundary, so its tick 1000 lies at a wheel tick of bucket index 8.
  CRecordingSeq oMaster(2, {SEQ_SUSPEND});
  const HSEQSLOT hMaster = m_oScheduler.Add(oMaster);
  m_oScheduler.Run(24);
  oMaster.SetPositionTick(1000);
  oMaster.SetStartTick(24);
  CSeqScheduler::StartSlot(hMaster, SEQ_SUSPEND);
  m_oScheduler.m_hLinkSlot = hMaster;

  CRecordingSeq oSeq(4, {SEQ_TERMINATE});
  const HSEQSLOT h = m_oScheduler.Add(oSeq);
  EXPECT_EQ(h, CSeqScheduler::InsertOnLink(h, linkModeBar));
  EXPECT_STREQ("WaitForLink", CSeqScheduler::SlotOf(h).GetState()->GetName());
  EXPECT_EQ(528u, m_oScheduler.TicksLeft(CSeqScheduler::SlotOf(h)));
  m_oScheduler.Run(529);
  EXPECT_STREQ("ToBeStarted", CSeqScheduler::SlotOf(h).GetState()->GetName());
  m_oScheduler.Run(20);
  ASSERT_EQ(1u, oSeq.m_atHappened.size());
  EXPECT_EQ(24u + 536u, oSeq.m_atHappened[0]);
}

TEST_F(SeqScheduler, LinkCloserThanTheLeadStartsOnTheNextBoundary) {
  // Two ticks before a clock boundary, the master is 3 ticks before its beat line and the
  // sequence 2 ticks past its own: the link is 5 ticks away, inside the 8-tick lead. It
  // must not wait a million ticks.
  CRecordingSeq oMaster(2, {SEQ_SUSPEND});
  const HSEQSLOT hMaster = m_oScheduler.Add(oMaster);
  m_oScheduler.Run(14);
  oMaster.SetPositionTick(381);
  oMaster.SetStartTick(14);
  CSeqScheduler::StartSlot(hMaster, SEQ_SUSPEND);
  m_oScheduler.m_hLinkSlot = hMaster;

  CRecordingSeq oSeq(4, {SEQ_TERMINATE});
  oSeq.SetPositionTick(386);
  const HSEQSLOT h = m_oScheduler.Add(oSeq);
  CSeqScheduler::InsertOnLink(h, linkModeBeat);
  EXPECT_STREQ("WaitForLink", CSeqScheduler::SlotOf(h).GetState()->GetName());
  EXPECT_EQ(0u, m_oScheduler.TicksLeft(CSeqScheduler::SlotOf(h)));
  m_oScheduler.Run(30);
  ASSERT_EQ(1u, oSeq.m_atHappened.size());
  EXPECT_EQ(16u, oSeq.m_atHappened[0]);
}

TEST_F(SeqScheduler, UnregisteredScheduledSlotIsFreedWhenItComesDue) {
  CRecordingSeq oSeq(4, {10});
  const HSEQSLOT h = m_oScheduler.Add(oSeq);
  CSeqScheduler::StartSlot(h, 20);
  const int nFree = CSlotPool::Instance().CountFree();
  CSeqScheduler::Unregister(h);
  EXPECT_EQ(nFree, CSlotPool::Instance().CountFree());
  m_oScheduler.Run(21);
  EXPECT_EQ(nFree + 1, CSlotPool::Instance().CountFree());
  EXPECT_TRUE(oSeq.m_atHappened.empty());
  oSeq.SetSlot(NO_HSEQSLOT);
}

TEST_F(SeqScheduler, MovedSlotRunsAtTheNewTimeOnlyOnce) {
  CRecordingSeq oSeq(4, {SEQ_TERMINATE});
  HSEQSLOT h = m_oScheduler.Add(oSeq);
  CSeqScheduler::StartSlot(h, 40);
  h = CSeqScheduler::Move(h, 10);
  oSeq.SetSlot(h);
  m_oScheduler.Run(50);
  EXPECT_EQ((std::vector<TTICK>{10}), oSeq.m_atHappened);
}

}  // namespace
