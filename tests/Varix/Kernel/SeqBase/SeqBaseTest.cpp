// Sequences: registration, start, pause and seek through the sequencer API, listeners,
// meters, the metronome and the wake-up.
#include "Varix/Kernel/SeqBase/SeqBase.h"

#include <gtest/gtest.h>

#include "Varix/Kernel/SeqBase/Metronome.h"
#include "Varix/Kernel/SeqBase/SeqWakeUp.h"
#include "support/DiagnosticCapture.h"
#include "support/Seq/FakeTimerEngine.h"

using namespace seqtest;

namespace {

// Counts or records the callbacks of both interfaces so that the tests can read them afterwards.
// OnSequenceEnded answers with m_tContinue: the default SEQ_TERMINATE lets the sequence end,
// another value is the delta to its next event.
class CRecordingListener : public ITransportListener, public IMetroListener {
 public:
  void OnStarted(CSeqBase*) override { ++m_nStarted; }
  void OnPaused(CSeqBase*) override { ++m_nPaused; }
  void OnRepositioned(CSeqBase*) override {}
  void OnSought(CSeqBase*, TTICK tTick) override { m_tSought = tTick; }
  TTICK OnSequenceEnded(CSeqBase*) override { return m_tContinue; }
  void OnBeat(CSeqBase* poSeq, const SSeqPosition*) override { m_atBeats.push_back(poSeq->GetCurrentTick()); }
  void OnMetroStart(CSeqBase*) override { ++m_nMetroStarts; }
  void OnMetroPause(CSeqBase*) override { ++m_nMetroPauses; }
  int m_nStarted = 0, m_nPaused = 0, m_nMetroStarts = 0, m_nMetroPauses = 0;
  TTICK m_tSought = 0;
  TTICK m_tContinue = SEQ_TERMINATE;
  std::vector<TTICK> m_atBeats;
};

// m_oScheduler is a reference into m_oEngine, so m_oEngine must stay declared before it. Sequences
// are locals of the test bodies and are destroyed before the provider and listener they point to.
class SeqBase : public ::testing::Test {
 protected:
  CFakeTimerEngine m_oEngine;
  CTestScheduler& m_oScheduler = m_oEngine.m_oScheduler;
  CTestWheelProvider m_oProvider;
  CRecordingListener m_oListener;
};

// The sequence starts at wheel tick 10, and its first event asks for the next one 50 ticks on. The
// pause comes at wheel tick 40, which is position 30.
TEST_F(SeqBase, StartsPausesAndRestartsFromTheKeptPosition) {
  CRecordingSeq oSeq(4, {50});
  ASSERT_TRUE(oSeq.SetWheelProvider(&m_oProvider));
  oSeq.SetTransportListener(&m_oListener);
  m_oScheduler.Run(10);
  EXPECT_TRUE(oSeq.Start(CSeqBase::startNow));
  EXPECT_EQ(10u, oSeq.GetStartTick());
  EXPECT_EQ(1, m_oListener.m_nStarted);
  EXPECT_TRUE(oSeq.Start(CSeqBase::startNow));  // already running: nothing
  EXPECT_EQ(1, m_oListener.m_nStarted);
  m_oScheduler.Run(30);
  EXPECT_EQ(30u, oSeq.GetCurrentTick());
  EXPECT_TRUE(oSeq.Pause(0));
  EXPECT_EQ(30u, oSeq.GetPositionTick());
  // The next event is due at position 50, so 50 - 30 = 20 ticks are still owed and must survive
  // the pause.
  EXPECT_EQ(20u, oSeq.GetPendingDelta());
  EXPECT_EQ(1, m_oListener.m_nPaused);
  m_oScheduler.Run(16);  // the slot locks
  EXPECT_TRUE(oSeq.Start(CSeqBase::startNow));
  // The restart happens at wheel tick 56, so the owed 20 ticks lead to 76. Run(20) would stop just
  // short of processing tick 76, hence 21.
  m_oScheduler.Run(21);
  EXPECT_EQ((std::vector<TTICK>{10, 76}), oSeq.m_atHappened);
  EXPECT_EQ(51u, oSeq.GetCurrentTick());  // the tick after its event at position 50
}

// Such a pause still succeeds, but neither the sequence's own pause hook nor the listener is
// called, and the position set before stays.
TEST_F(SeqBase, PausingWhatDoesNotRunOnlyUpdatesThePosition) {
  CRecordingSeq oSeq;
  oSeq.SetWheelProvider(&m_oProvider);
  oSeq.SetTransportListener(&m_oListener);
  oSeq.SetPositionTick(77);
  EXPECT_TRUE(oSeq.Pause(0));
  EXPECT_EQ(77u, oSeq.GetPositionTick());
  EXPECT_EQ(0, oSeq.m_nPauses);
  EXPECT_EQ(0, m_oListener.m_nPaused);
}

TEST_F(SeqBase, UnregisteredSequenceRefusesStartAndPause) {
  CRecordingSeq oSeq;
  test::CaptureDiagnostics();
  EXPECT_FALSE(oSeq.Start(CSeqBase::startNow));
  EXPECT_FALSE(oSeq.Pause(0));
  EXPECT_EQ("CSeqBase::Start - Sequence not registered\nCSeqBase::Pause() - Sequence not registered\n",
            test::CapturedDiagnostics());
}

// A failed registration must leave neither provider nor slot behind, or the sequence would look
// registered. The engine reports first, then the sequence.
TEST_F(SeqBase, RegistrationOnAnInvalidWheelFails) {
  CRecordingSeq oSeq;
  m_oProvider.m_nWheel = 5;
  test::CaptureDiagnostics();
  EXPECT_FALSE(oSeq.SetWheelProvider(&m_oProvider));
  EXPECT_EQ("CTimerEngine::Register - Invalid wheel handle\nCSeqBase::SetOwner - Sequence registration failed\n",
            test::CapturedDiagnostics());
  EXPECT_EQ(nullptr, oSeq.GetWheelProvider());
  EXPECT_FALSE(oSeq.IsRegistered());
}

// Code that has kept the slot handle can go on using it after the same provider is set again. A
// null provider unregisters the sequence and counts as success.
TEST_F(SeqBase, SameProviderAgainGivesTheOldHandleBack) {
  CRecordingSeq oSeq;
  oSeq.SetWheelProvider(&m_oProvider);
  const HSEQSLOT h = oSeq.GetSlot();
  EXPECT_TRUE(oSeq.SetWheelProvider(&m_oProvider));
  EXPECT_EQ(h, oSeq.GetSlot());
  EXPECT_TRUE(oSeq.SetWheelProvider(nullptr));
  EXPECT_FALSE(oSeq.IsRegistered());
}

// Seek returns the ticks left until the wake-up, here 96 - 40 = 56, and needs no registration for
// it. A target beyond the delay, such as 100, gives 0 and does not wrap below zero.
TEST_F(SeqBase, SeekTellsTheListenerAndKeepsThePendingDelta) {
  CSeqWakeUp oWakeUp(7);
  oWakeUp.SetTransportListener(&m_oListener);
  oWakeUp.m_tDelay = 96;
  EXPECT_EQ(56u, oWakeUp.Seek(40, seekModeNormal));
  EXPECT_EQ(40u, m_oListener.m_tSought);
  EXPECT_EQ(56u, oWakeUp.GetPendingDelta());
  EXPECT_EQ(40u, oWakeUp.GetPositionTick());
  EXPECT_EQ(0u, oWakeUp.Seek(100, seekModeNormal));
  EXPECT_EQ(7, oWakeUp.GetSlotOrder());
}

// The sequence itself wants to end at each event, and the listener's answer of 20 overrides that.
TEST_F(SeqBase, ListenerCanContinueAnEndedSequence) {
  CRecordingSeq oSeq(4, {SEQ_TERMINATE});
  oSeq.SetWheelProvider(&m_oProvider);
  oSeq.SetTransportListener(&m_oListener);
  m_oListener.m_tContinue = 20;
  oSeq.Start(CSeqBase::startNow);
  // Ticks 0 to 20 are processed here, so the event at 20 still gets the answer 20 and the next one
  // falls on 40. The answer changes before tick 40 is reached, which makes that event the last.
  m_oScheduler.Run(21);
  m_oListener.m_tContinue = SEQ_TERMINATE;
  m_oScheduler.Run(30);
  EXPECT_EQ((std::vector<TTICK>{0, 20, 40}), oSeq.m_atHappened);
  EXPECT_EQ(slotNotRunning, oSeq.GetSlotState());
  EXPECT_EQ(40u, oSeq.GetPositionTick());
}

// Measures and beats count from 0. In the initial 4/4 a measure has 4 * 384 = 1536 ticks, so 2100
// leaves 564 in measure 1: one beat of 384 and 180 ticks.
TEST_F(SeqBase, MeterChangesNumberMeasuresFromTheNextWholeMeasure) {
  CRecordingSeq oSeq;
  oSeq.SetWheelProvider(&m_oProvider);
  SSeqPosition oPos{};
  oSeq.GetPosition(oPos, 2100);
  EXPECT_EQ((std::vector<int>{1, 1, 180, 4, 2}),
            (std::vector<int>{oPos.m_wMeasure, oPos.m_wBeat, oPos.m_wTick, oPos.m_byNumerator, oPos.m_byDenomExp}));
  // 3/4 from 0, then 4/4 at 1152: measure 1 starts there.
  EXPECT_TRUE(oSeq.ChangeTimeSign(3, 2, 0));
  EXPECT_TRUE(oSeq.ChangeTimeSign(4, 2, 1152));
  // The provider is handed the new meter together with the number of the measure it opens and the
  // tick where it applies.
  EXPECT_EQ(CLocator::MakeSignWord(CTimeSign(4, 2), 1), m_oProvider.m_dwSignWord);
  EXPECT_EQ(1152u, m_oProvider.m_tSignTick);
  // Off the bar line at 2000: 848 ticks are one measure begun, so measure 3 starts there.
  test::CaptureDiagnostics();
  EXPECT_TRUE(oSeq.ChangeTimeSign(6, 3, 2000));
  EXPECT_EQ("CLocator::ChangeTimeSign - Change of signature not aligned with measure\n",
            test::CapturedDiagnostics());
  // The cut-off 4/4 measure counts as a whole one, so 2000 opens measure 2. A 6/8 measure lasts 6
  // * 192 = 1152 ticks, which puts this tick one beat into measure 3.
  oSeq.GetPosition(oPos, 2000 + 1152 + 192);
  EXPECT_EQ((std::vector<int>{3, 1, 0}), (std::vector<int>{oPos.m_wMeasure, oPos.m_wBeat, oPos.m_wTick}));
}

// A numerator of 0 gives a measure no length. A denominator exponent of 11 divides the 1536 ticks
// of a whole note by 2048, which leaves less than one tick per beat. Both are refused and the
// initial 4/4 stays.
TEST_F(SeqBase, MeterWithoutBeatLengthIsRefused) {
  CRecordingSeq oSeq;
  test::CaptureDiagnostics();
  EXPECT_FALSE(oSeq.SetTimeSign(CLocator::MakeSignWord(CTimeSign(0, 2), 0), 0));
  EXPECT_FALSE(oSeq.SetTimeSign(CLocator::MakeSignWord(CTimeSign(4, 11), 0), 0));
  test::CapturedDiagnostics();
  EXPECT_EQ(CLocator::MakeSignWord(CTimeSign(4, 2), 0), oSeq.GetSignWord());
}

// Arming and disarming report whether they changed anything, so a repeated call gives FALSE. With
// no recording running, the disarm takes effect at once.
TEST_F(SeqBase, LoopRecordArmsAndDisarmsOnce) {
  CRecordingSeq oSeq;
  EXPECT_TRUE(oSeq.ArmLoopRecord());
  EXPECT_FALSE(oSeq.ArmLoopRecord());
  EXPECT_TRUE(oSeq.DisarmLoopRecordWhenReady());
  EXPECT_FALSE(oSeq.DisarmLoopRecordWhenReady());
  EXPECT_FALSE(oSeq.IsLoopRecordActive());
  test::CaptureDiagnostics();
  EXPECT_FALSE(oSeq.UndoLoopRecord());
  EXPECT_EQ("CSeqBase::UndoLoopRecord - Loop record is not running.\n", test::CapturedDiagnostics());
}

// From 500 the next beat line is 768, hence 268 ticks to wait. On a beat line the wait is 0, so
// the beat itself is not skipped.
TEST_F(SeqBase, MetronomeWakesOnEveryBeatLine) {
  CMetronome oMetro(&m_oListener);
  EXPECT_EQ(268u, oMetro.Seek(500, seekModeNormal));
  EXPECT_EQ(0u, oMetro.Seek(768, seekModeNormal));
  // The last seek left the position at 768; without this one the beats would not be counted from
  // 0.
  oMetro.Seek(0, seekModeNormal);
  oMetro.SetWheelProvider(&m_oProvider);
  oMetro.Start(CSeqBase::startNow);
  EXPECT_EQ(1, m_oListener.m_nMetroStarts);
  m_oScheduler.Run(800);
  EXPECT_EQ((std::vector<TTICK>{0, 384, 768}), m_oListener.m_atBeats);
  // A new meter re-aims the running metronome: 6/8 beats are 192 ticks.
  EXPECT_TRUE(oMetro.ChangeTimeSign(6, 3, 0));
  // This runs to tick 1000, past the eighth-note line at 960. Under the old meter the next beat
  // would have been 1152, outside this run.
  m_oScheduler.Run(200);
  EXPECT_EQ((std::vector<TTICK>{0, 384, 768, 960}), m_oListener.m_atBeats);
  oMetro.Pause(0);
  EXPECT_EQ(1, m_oListener.m_nMetroPauses);
}

}  // namespace
