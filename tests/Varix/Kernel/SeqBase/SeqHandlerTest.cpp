// The sequencer in a running kernel: CommonWheel driven by kernel ticks of host
// milliseconds, a sequence handler playing the metronome and test sequences, MIDI clock
// from the master wheel and an external clock.
#include "Varix/Kernel/SeqBase/SeqHandler.h"

#include <gtest/gtest.h>

#include "support/RecordingEngineHooks.h"
#include "Varix/Kernel/SeqBase/Metronome.h"
#include "support/DiagnosticCapture.h"
#include "support/Seq/SeqKernel.h"

using namespace seqtest;

namespace {

// Sends one kernel tick per millisecond, both ends included, so a following call must begin at
// dwTo + 1 or a time is sent twice.
void TickTo(DWORD dwFrom, DWORD dwTo) {
  for (DWORD dw = dwFrom; dw <= dwTo; ++dw) CKernelHostPort::Instance().Tick(dw);
}

TEST(SeqHandler, BeatsAt120BpmAreProcessedInTheFirstTickThatPassesThem) {
  CTestModule& roModule = StartSeqKernel();
  CTestHandler& roHandler = *roModule.m_poHandler;
  roHandler.SetTempo(120);
  EXPECT_EQ(500000u, CSeqApiInstance::Instance().GetTempo(roHandler.GetWheel()));

  CMetronome oMetro(&roHandler);
  oMetro.SetWheelProvider(&roHandler);
  oMetro.Seek(0, seekModeNormal);
  // 384 ticks are one quarter note, so this sequence fires together with the metronome and gives a
  // second measurement of the same beat times.
  CRecordingSeq oSeq(4, {384});
  std::vector<DWORD> adwSeqTimes;
  oSeq.m_fnOnHappen = [&] { adwSeqTimes.push_back(CKernelHostPort::Instance().GetTime()); };
  oSeq.SetWheelProvider(&roHandler);
  ASSERT_TRUE(oMetro.Start(CSeqBase::startNow));
  ASSERT_TRUE(oSeq.Start(CSeqBase::startNow));

  TickTo(1, 1600);
  // Tick n is processed once the clock reads n + 1; the rate is truncated, so each beat
  // comes a little late: 502 ms for the first, never 500.
  const std::vector<DWORD> adwExpected{2, 502, 1002, 1502};
  EXPECT_EQ(adwExpected, adwSeqTimes);
  std::vector<DWORD> adwBeats;
  std::vector<int> anBeatInMeasure;
  const auto& raEntries = roModule.m_poRecorder->m_aEntries;
  // An empty list must stop the test here, because front() on it is undefined.
  ASSERT_FALSE(raEntries.empty());
  EXPECT_EQ(COutLinkMetro::kindMetroStart, raEntries.front().m_nKind);
  for (const auto& roEntry : raEntries) {
    // The recorder also holds the start entry, which carries no beat and would spoil the
    // comparison of the times.
    if (roEntry.m_nKind != COutLinkMetro::kindPosition) continue;
    adwBeats.push_back(roEntry.m_dwTime);
    anBeatInMeasure.push_back(roEntry.m_oPosition.m_wBeat);
    EXPECT_EQ(0, roEntry.m_oPosition.m_wTick);
  }
  EXPECT_EQ(adwExpected, adwBeats);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), anBeatInMeasure);
  // One flush for every tick in which sequences ran.
  EXPECT_EQ(4, roModule.m_poHandler->m_nFlushes);
  oMetro.Pause(0);
  // raEntries refers to the recorder's own list, so the entry made by the pause shows up without
  // fetching the list again.
  EXPECT_EQ(COutLinkMetro::kindMetroPause, raEntries.back().m_nKind);
}

// 60000000 / 7 is 8571428.57 and is truncated. A tempo of 7 is taken as it is, although it lies
// below the default lower limit of BPM.
TEST(SeqHandler, SetTempoSetsWheelAndSongSequencerAndIgnoresZero) {
  CTestModule& roModule = StartSeqKernel();
  CTestHandler& roHandler = *roModule.m_poHandler;
  CSeqApi& roApi = CSeqApiInstance::Instance();
  roHandler.SetTempo(7);
  EXPECT_EQ(8571428u, roApi.GetTempo(roHandler.GetWheel()));
  roHandler.SetTempo(120);
  EXPECT_EQ(120, test::RecordingEngineHooks::SongTempo());
  test::CaptureDiagnostics();
  // Zero is refused at each level: by the handler, by SetTempo and by UpdateTempo. Wheel and song
  // sequencer both keep their 120 BPM.
  roHandler.SetTempo(0);
  EXPECT_FALSE(roApi.SetTempo(roHandler.GetWheel(), 0));
  EXPECT_FALSE(roApi.UpdateTempo(roHandler.GetWheel(), 0));
  test::CapturedDiagnostics();
  EXPECT_EQ(500000u, roApi.GetTempo(roHandler.GetWheel()));
  EXPECT_EQ(120, test::RecordingEngineHooks::SongTempo());
  // With tempo following off, UpdateTempo refuses even a valid value and leaves the wheel alone.
  roApi.SetTempoFollow(FALSE);
  EXPECT_FALSE(roApi.UpdateTempo(roHandler.GetWheel(), 600000));
  EXPECT_EQ(500000u, roApi.GetTempo(roHandler.GetWheel()));
}

// Exec answers -1 for a code it does not know and 0 for one it handled. The first word of the
// sender's array must still be NO_HSEQSLOT after the call.
TEST(SeqHandler, UnknownCodeIsNotHandledAndLinkQueryKeepsTheSendersHandle) {
  CTestModule& roModule = StartSeqKernel();
  CMessage oMessage;
  oMessage.SetValue(5, 0);
  EXPECT_EQ(-1, roModule.m_poHandler->Exec(oMessage));
  WORD awData[2] = {NO_HSEQSLOT, linkModeBar};
  oMessage.SetData(3, awData, sizeof(awData));
  EXPECT_EQ(0, roModule.m_poHandler->Exec(oMessage));
  EXPECT_EQ(NO_HSEQSLOT, awData[0]);
}

TEST(SeqHandler, MidiClockGoesOutFromTheMasterWheelOnly) {
  CTestModule& roModule = StartSeqKernel();
  CSeqApi& roApi = CSeqApiInstance::Instance();
  CRecordingSyncTX oSync;
  roApi.SetSyncOutput(&oSync);
  // A second running wheel is needed to show that one wheel alone feeds the clock: if both did,
  // the count of 0xF8 below would be too high.
  const int nOther = roApi.CreateWheel("OtherWheel");
  roApi.StartWheel(nOther);
  TickTo(1, 100);
  EXPECT_TRUE(oSync.m_abySent.empty());  // no master module yet

  ASSERT_TRUE(roApi.SetMasterModule(CTestModule::NAME));
  EXPECT_EQ((std::vector<BOOL>{TRUE}), roModule.m_poHandler->m_abMaster);
  CRecordingSeq oSeq(4, {1000});
  oSeq.SetWheelProvider(roModule.m_poHandler);
  roModule.m_poHandler->m_poMasterSeq = &oSeq;
  const TTICK tStart = roApi.GetWheelTick(roModule.m_poHandler->GetWheel());
  oSeq.Start(CSeqBase::startOnClock);
  // Starting from position 0 sends MIDI Start at once, before another kernel tick has run.
  EXPECT_EQ((std::vector<BYTE>{0xFA}), oSync.m_abySent);
  TickTo(101, 600);
  // 0xF8 on every 16th tick of CommonWheel alone (the other wheel runs just as fast).
  const TTICK tTicks = roApi.GetWheelTick(roModule.m_poHandler->GetWheel()) - tStart;
  // Rounds up to the first multiple of 16 that is not before tStart: 77 gives 92 / 16 * 16 = 80.
  const TTICK tFirstBoundary = (tStart + 15) / 16 * 16;
  // The last tick processed is tStart + tTicks - 1. With tStart 77 and 384 ticks that is 460, and
  // (460 - 80) / 16 + 1 = 24 clocks, which is the MIDI rate of 24 per quarter note.
  EXPECT_EQ(static_cast<int>((tStart + tTicks - 1 - tFirstBoundary) / 16 + 1), oSync.Count(0xF8));
  EXPECT_EQ(1, oSync.Count(0xFA));
  oSeq.Pause(0);
  oSeq.SetPositionTick(0);
  oSeq.SetPendingDelta(0);
  TickTo(601, 620);
  // A position other than 0 makes the next start a MIDI Continue, 0xFB, where position 0 gave
  // 0xFA.
  oSeq.SetPositionTick(500);
  oSeq.Start(CSeqBase::startOnClock);
  EXPECT_EQ(0xFB, oSync.m_abySent.back());

  // A null name takes the master role away: the handler is told FALSE, and the kernel ticks that
  // follow send no more clock.
  ASSERT_TRUE(roApi.SetMasterModule(nullptr));
  EXPECT_EQ((std::vector<BOOL>{TRUE, FALSE}), roModule.m_poHandler->m_abMaster);
  const size_t nSent = oSync.m_abySent.size();
  TickTo(621, 800);
  EXPECT_EQ(nSent, oSync.m_abySent.size());
  test::CaptureDiagnostics();
  EXPECT_FALSE(roApi.SetMasterModule("Nobody"));
  EXPECT_EQ("CTimerEngine::SetMasterModule - <Nobody> is not registered\n", test::CapturedDiagnostics());
}

// Clocks arrive 20 ms apart and 24 of them make a quarter note, so the wheel must measure 24 * 20
// ms = 480000 microseconds.
TEST(SeqHandler, WheelFollowsAnExternalClockAndForwardsTransport) {
  CTestModule& roModule = StartSeqKernel();
  CSeqApi& roApi = CSeqApiInstance::Instance();
  const int nWheel = roModule.m_poHandler->GetWheel();
  roApi.SetMasterModule(CTestModule::NAME);
  CRecordingSyncRX oInput;
  roApi.SetSyncInput(&oInput);
  EXPECT_EQ(1, oInput.m_nFlushes);
  const TTICK tStart = roApi.GetWheelTick(nWheel);
  for (DWORD dw = 20; dw <= 400; dw += 20) oInput.Put(0xF8, dw);
  // The start byte carries the same time as the last clock and must reach the handler as one sync
  // event, without adding ticks.
  oInput.Put(0xFA, 400);
  // The loop ends 5 ms after the last clock, so the wheel has to fill in ticks by itself. Its
  // speed is 16 ticks in 20 ms, scaled by 32768 and truncated to 26214; 5 ms of that make 3.99
  // ticks, of which 3 count.
  for (DWORD dw = 1; dw <= 405; ++dw) {
    // The clocks become readable as their time comes.
    CKernelHostPort::Instance().Tick(dw);
  }
  EXPECT_EQ(480000u, roApi.GetTempo(nWheel));
  // 20 clocks of 16 ticks, and 5 ms at the last interval's speed: 26214 * 5 >> 15 = 3.
  EXPECT_EQ(20u * 16u + 3u, roApi.GetWheelTick(nWheel) - tStart);
  EXPECT_EQ((std::vector<int>{0}), roModule.m_poHandler->m_anSync);
  // The external clock has no tempo of its own: a set tempo is only kept.
  EXPECT_TRUE(roApi.SetTempo(nWheel, 600000));
  EXPECT_EQ(480000u, roApi.GetTempo(nWheel));
}

// CommonWheel already exists as wheel 0, so its name is refused as a duplicate and seven more
// wheels fill the eight places.
TEST(SeqApi, WheelsAndLinkModes) {
  StartSeqKernel();
  CSeqApi& roApi = CSeqApiInstance::Instance();
  EXPECT_EQ(-1, roApi.CreateWheel("CommonWheel"));
  for (int i = 1; i < 8; ++i) EXPECT_EQ(i, roApi.CreateWheel(std::to_string(i).c_str()));
  EXPECT_EQ(-1, roApi.CreateWheel("Ninth"));
  // An invalid wheel number is no failure for the getters: the tempo reads as 500000 and the tick
  // as SEQ_TERMINATE.
  EXPECT_EQ(500000u, roApi.GetTempo(9));
  EXPECT_EQ(SEQ_TERMINATE, roApi.GetWheelTick(9));
  EXPECT_EQ(384, roApi.GetTicksPerQuarter());
  test::CaptureDiagnostics();
  EXPECT_FALSE(roApi.SetLinkMode(3, 0));
  EXPECT_EQ("CSeqTimer::SetLinkMode - Invalid link mode.\n", test::CapturedDiagnostics());
  EXPECT_EQ(linkModeFree, roApi.GetLinkMode());
  roApi.SetTempo(2, 600000);
  // The second argument names the wheel whose tempo the others take over, here the 600000 of wheel
  // 2.
  EXPECT_TRUE(roApi.SetLinkMode(linkModeBeat, 2));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(600000u, roApi.GetTempo(i));
  roApi.SetTempo(5, 400000);  // linked: every wheel follows
  EXPECT_EQ(400000u, roApi.GetTempo(0));
  // Unlinking does not bring back earlier tempos; the wheels keep the last common one.
  EXPECT_TRUE(roApi.SetLinkMode(linkModeFree, 0));
  EXPECT_EQ(400000u, roApi.GetTempo(7));
}

// The kernel start has already registered CTestModule, so the first call here is a duplicate. The
// other two fail on the wheel name and on the connection, and each reports its own reason.
TEST(SeqApi, ModulesRegisterOnceAndUnregisterOnce) {
  StartSeqKernel();
  CSeqApi& roApi = CSeqApiInstance::Instance();
  test::CaptureDiagnostics();
  EXPECT_EQ(-1, roApi.RegisterModule(CTestModule::NAME, "SequenceHandler", 0));
  EXPECT_EQ(-1, roApi.RegisterModuleOnWheel("X", "Y", "NoWheel"));
  EXPECT_EQ(-1, roApi.RegisterModule("X", "Y", 0));
  EXPECT_EQ(
      "CTimerEngine::RegisterModule - <TestModule> was already registered\n"
      "CTimerEngine::RegisterModule - <X> requests an invalid wheel\n"
      "CTimerEngine::RegisterModule - Invalid connection for module <X>\n",
      test::CapturedDiagnostics());
  EXPECT_TRUE(roApi.UnregisterModule(CTestModule::NAME, "SequenceHandler"));
  test::CaptureDiagnostics();
  EXPECT_FALSE(roApi.UnregisterModule(CTestModule::NAME, "SequenceHandler"));
  EXPECT_EQ("CTimerEngine::UnregisterModule - <TestModule> was already unregistered\n",
            test::CapturedDiagnostics());
  // Unregistering frees the name, so the same module gets wheel 0 again.
  EXPECT_EQ(0, roApi.RegisterModule(CTestModule::NAME, "SequenceHandler", 0));
}

// The 1000 ticks pass more than 60 clock positions, yet none may be sent, since they all fall into
// a single moment.
TEST(SeqApi, AdvanceWheelNowRunsExactlyThatManyTicksWithoutMidiClock) {
  CTestModule& roModule = StartSeqKernel();
  CSeqApi& roApi = CSeqApiInstance::Instance();
  CRecordingSyncTX oSync;
  roApi.SetSyncOutput(&oSync);
  roApi.SetMasterModule(CTestModule::NAME);
  TickTo(1, 30);
  const int nWheel = roModule.m_poHandler->GetWheel();
  const TTICK tBefore = roApi.GetWheelTick(nWheel);
  const size_t nSent = oSync.m_abySent.size();
  EXPECT_TRUE(roApi.AdvanceWheelNow(nWheel, 1000));
  EXPECT_EQ(tBefore + 1000, roApi.GetWheelTick(nWheel));
  EXPECT_EQ(nSent, oSync.m_abySent.size());
  // At 500000 microseconds per quarter, 30 ms are about 23 ticks, enough to pass at least one
  // multiple of 16.
  TickTo(31, 60);
  EXPECT_GT(oSync.m_abySent.size(), nSent);  // the master wheel sends clock again
}

}  // namespace
