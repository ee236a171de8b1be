// The style handler: style activation now and at the bar line, stop and cancel, what it
// tells the application, and its count-in notes.
#include "Varix/Modules/Arranger/StyleHandler.h"

#include <gmock/gmock.h>

#include "ArrangerTestKit.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "Varix/Libs/ArrLib/PatSeekPoints.h"
#include "Varix/Modules/Arranger/ArrangerModuleParams.h"
#include "support/DiagnosticCapture.h"

using namespace arrtest;

namespace {

// At 120 BPM the timer's fixed-point clock processes tick n in the first kernel tick whose
// clock passes it: beat b (384 ticks each) is handled at 2 + 500 x b ms.
constexpr DWORD BeatMs(DWORD dwBeat) { return 2 + 500 * dwBeat; }

BYTE LockCount(const CArrangerKit& rkoKit, int nIndex) {
  (void)rkoKit;
  return ResManAdapter::CTinyResTable::Instance().GetLockCount(DWORD(nIndex));
}

TEST(StyleHandler, ActivationWhileStoppedIsImmediateAndTellsTheApplicationInOrder) {
  CArrangerKit oKit;
  EXPECT_FALSE(oKit.Handler().IsStyleLoaded());
  test::RecordingEngineCalls::Calls().clear();
  EXPECT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  EXPECT_TRUE(oKit.Handler().IsStyleLoaded());
  const std::vector<std::string> vExpected{"markStyleChanging(0,0)",   "songSequencerSetTempo(120,0)",
                                           "notifyTimeSignature(4,2)", "setBeatsPerMeasure(4,0)",
                                           "setSeqTimeSignature(4,2)", "setBeatsPerMeasure(4,0)",
                                           "followToStyleTimeSig(4,2)", "restart(0,0)",
                                           "updateStyleData(0,0)"};
  EXPECT_EQ(vExpected, test::RecordingEngineCalls::Calls());
  // Tempo, then activation, then the metronome's meter on "MetroOut".
  std::vector<SSignal> vTail;
  for (const SSignal& ro : oKit.m_poProbe->m_vSignals)
    if (!(ro.m_wMsgId == COutLinkArrSignalRT::MSG_ID && ro.m_byKind >= COutLinkArrSignalRT::sigElemTimeSign &&
          ro.m_byKind != COutLinkArrSignalRT::sigTempo))
      vTail.push_back(ro);
  const std::vector<SSignal> vSignals{{COutLinkArrSignalRT::MSG_ID, COutLinkArrSignalRT::sigTempo, 120},
                                      {COutLinkArrSignalRT::MSG_ID, COutLinkArrSignalRT::sigStyleActivated, 0},
                                      {COutLinkMetro::MSG_ID, 7, 0x23}};
  EXPECT_EQ(vSignals, vTail);
  EXPECT_EQ(1, LockCount(oKit, 1));
  // A second style while stopped: at once, and the first one's resource is released.
  EXPECT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyWaltzColumn));
  EXPECT_EQ(0, LockCount(oKit, 1));
  EXPECT_EQ(1, LockCount(oKit, 2));
  EXPECT_EQ(3, test::RecordingEngineHooks::BeatsPerMeasure());
}

// An activated style's seek points are made in the engine's ticks that follow, not in the
// tick that reads it: every stream of its pool has them within a tenth of a second.
TEST(StyleHandler, TheTicksAfterAnActivationMakeTheStylesSeekPoints) {
  CArrangerKit oKit;
  CPatSeekPoints& roPoints = CPatSeekPoints::Shared();
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  EXPECT_TRUE(roPoints.IsBuilding());
  oKit.TickTo(oKit.Now() + 100);
  EXPECT_FALSE(roPoints.IsBuilding());
  CSerializedObjPool& roPool = *oKit.Style().GetDecoderPool();
  unsigned uStreams = 0;
  for (DWORD dw = 0; dw < roPool.GetObjectCount(); ++dw) {
    CDMSerial* poObject = roPool.ReadObject(static_cast<CSerializedObjPool::HObjHandle>(dw));
    auto* poBase = dynamic_cast<CDecBase*>(poObject);
    auto* poDecoder = poBase ? static_cast<CDecProp*>(poBase->QueryType(&CDecProp::sm_kbyTypeKey)) : nullptr;
    if (poDecoder && poDecoder->GetDataLength() != 0) {
      EXPECT_TRUE(roPoints.Holds(*poDecoder)) << "object " << dw;
      ++uStreams;
    }
    delete poObject;
  }
  EXPECT_GT(uStreams, 1u);
}

TEST(StyleHandler, ActivationWhileRunningWaitsForTheBarLine) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  ASSERT_EQ(0, oKit.SendValue(arrStartNow, 0));
  oKit.TickTo(BeatMs(2) + 10);  // two beats into the first bar
  const size_t uBefore = oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size();
  EXPECT_EQ(2, oKit.SelectStyle(kbyPopRow, kbyWaltzColumn));
  EXPECT_EQ(1, oKit.Handler().GetTransportState() != 0);
  oKit.TickTo(BeatMs(4) - 1);
  EXPECT_EQ(uBefore, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size());
  EXPECT_EQ(1, LockCount(oKit, 1));
  oKit.TickTo(BeatMs(4));
  EXPECT_EQ(uBefore + 1, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size());
  EXPECT_EQ(0, LockCount(oKit, 1));
  EXPECT_FALSE(oKit.Handler().PendingSlot().IsResLocked());
  // The Waltz is 3/4 and plays on.
  EXPECT_EQ(3, oKit.Handler().Metronome().GetTimeSign().m_byNum);
  EXPECT_NE(0, oKit.Style().GetSlotState());
}

// A tempo report with the beat wake-up while a selection waits for the bar line re-aims the
// wake-up one beat on, off the bar line: when it ends, the selection waits on for the bar
// line (it used to abort there).
TEST(StyleHandler, AWakeUpEndingOffTheBarLineWaitsForIt) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  ASSERT_EQ(0, oKit.SendValue(arrStartNow, 0));
  oKit.TickTo(BeatMs(1) + 10);
  const size_t uBefore = oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size();
  EXPECT_EQ(2, oKit.SelectStyle(kbyPopRow, kbyWaltzColumn));
  EXPECT_EQ(0, oKit.SendValue(arrReportTempo, 1));
  test::CaptureDiagnostics();
  oKit.TickTo(BeatMs(4) - 1);
  EXPECT_THAT(test::CapturedDiagnostics(),
              testing::StartsWith("CStyleHandler::OnSequenceEnded - Wake-up 7"));  // a beat and the clock grid
  EXPECT_EQ(uBefore, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size());
  oKit.TickTo(BeatMs(4));
  EXPECT_EQ(uBefore + 1, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size());
  EXPECT_EQ(3, oKit.Handler().Metronome().GetTimeSign().m_byNum);
}

TEST(StyleHandler, CancelPendingKeepsTheOldStyleAndStopsTheWakeUp) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  ASSERT_EQ(0, oKit.SendValue(arrStartNow, 0));
  oKit.TickTo(BeatMs(1) + 10);
  ASSERT_EQ(2, oKit.SelectStyle(kbyPopRow, kbyWaltzColumn));
  EXPECT_EQ(0, oKit.SendValue(arrCancelPending, 0));
  EXPECT_EQ(0, LockCount(oKit, 2));
  EXPECT_EQ(0, oKit.Handler().GetBarWakeUp()->GetSlotState());
  const size_t uBefore = oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size();
  oKit.TickTo(BeatMs(5));
  EXPECT_EQ(uBefore, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStyleActivated).size());
  EXPECT_EQ(4, oKit.Handler().Metronome().GetTimeSign().m_byNum);
}

TEST(StyleHandler, StopActivatesAPendingStyleAtOnce) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  ASSERT_EQ(0, oKit.SendValue(arrStartNow, 0));
  oKit.TickTo(BeatMs(1) + 10);
  ASSERT_EQ(2, oKit.SelectStyle(kbyPopRow, kbyWaltzColumn));
  EXPECT_EQ(0, oKit.SendValue(arrStop, 0));
  EXPECT_EQ(0, oKit.Style().GetSlotState());
  EXPECT_EQ(0, LockCount(oKit, 1));
  EXPECT_EQ(1, LockCount(oKit, 2));
  EXPECT_EQ(std::vector<DWORD>{0}, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigStopped));
}

TEST(StyleHandler, CountInNotesComeFromTheBuiltInRecord) {
  CArrangerKit oKit;
  SCountInNote atNotes[6];
  std::memset(atNotes, 0, sizeof atNotes);
  oKit.Handler().GetCountInNotes(atNotes, 6);
  const BYTE kaby[4][2] = {{42, 90}, {42, 90}, {36, 127}, {42, 127}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(kaby[i][0], atNotes[i].m_byKey);
    EXPECT_EQ(kaby[i][1], atNotes[i].m_byVelocity);
  }
  EXPECT_EQ(0, atNotes[4].m_byKey);
  SCountInNote atTwo[4] = {};
  oKit.Handler().GetCountInNotes(atTwo, 2);
  EXPECT_EQ(0, atTwo[2].m_byKey);
  oKit.Handler().GetCountInNotes(atTwo, 0);
  // The built-in record also sets the count-in sound and leaves play-whole-intro off.
  EXPECT_EQ(120, oKit.Handler().GetCountInSoundRecord().m_bySoundBankHigh);
  EXPECT_EQ(0, oKit.Handler().GetPlayWholeIntroFlag());
}

TEST(StyleHandler, ReportTempoWithTheFlagWaitsOneBeatOfTheStyle) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  EXPECT_EQ(0, oKit.SendValue(arrReportTempo, 1));
  EXPECT_EQ(TTICK(384), oKit.Handler().GetBarWakeUp()->m_tDelay);
  EXPECT_EQ(120u, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigTempo).back());
}

TEST(StyleHandler, BeatsPostBarHeadsAndBeats) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  ASSERT_EQ(0, oKit.SendValue(arrStartNow, 0));
  oKit.TickTo(BeatMs(5));
  std::vector<uintptr_t> vBeats, vBars;
  for (const auto& ro : oKit.UiOf(9)) vBeats.push_back(ro.value);
  for (const auto& ro : oKit.UiOf(8)) vBars.push_back(ro.value);
  EXPECT_EQ((std::vector<uintptr_t>{0, 1, 2, 3, 0, 1}), vBeats);
  EXPECT_EQ((std::vector<uintptr_t>{0, 1}), vBars);
}

}  // namespace

// A process that ends with a style playing tears the kernel down at exit, before the event and
// decoder pools it still holds records of are destroyed.
TEST(StyleHandler, ExitWithAStylePlayingTearsDownCleanly) {
  EXPECT_EXIT(
      {
        CArrangerKit* poKit = new CArrangerKit();  // never stopped: the exit teardown does it
        poKit->SelectStyle(kbyPopRow, kbyPopColumn);
        poKit->SendValue(arrStartNow, 0);
        poKit->TickTo(BeatMs(3));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

namespace {

// A style selected while one plays: the metronome's position decides. In the step before the
// bar line is handled the position is the bar line itself: the new style takes over at once
// and plays that bar line. In the step that handled it, the bar line has sounded and the
// position is past it: the new style waits for the next one.
TEST(StyleHandler, ActivationOnTheBarLineIsImmediateAndJustAfterItWaitsForTheNext) {
  const struct {
    const char* m_pszName;
    DWORD m_dwMs;
    int m_nAnswer;
    BYTE m_byNumeratorAfterTheBar;
  } aCases[] = {
      {"on the bar line", BeatMs(4) - 1, 1, 3},
      {"bar line handled", BeatMs(4), 2, 4},
  };
  for (const auto& rk : aCases) {
    SCOPED_TRACE(rk.m_pszName);
    EXPECT_EXIT(
        {
          CArrangerKit oKit;
          oKit.SelectStyle(kbyPopRow, kbyPopColumn);
          oKit.SendValue(arrStartNow, 0);
          oKit.TickTo(rk.m_dwMs);
          const TTICK tInMeasure = oKit.Handler().Metronome().CalcInMeasTick(oKit.Handler().Metronome().GetCurrentTick());
          const int nAnswer = oKit.SelectStyle(kbyPopRow, kbyWaltzColumn);
          oKit.TickTo(BeatMs(4) + 10);
          const BYTE byNumerator = oKit.Handler().Metronome().GetTimeSign().m_byNum;
          oKit.TickTo(BeatMs(8));
          const bool bOk = nAnswer == rk.m_nAnswer && (tInMeasure == 0) == (rk.m_nAnswer == 1) &&
                           byNumerator == rk.m_byNumeratorAfterTheBar &&
                           oKit.Handler().Metronome().GetTimeSign().m_byNum == 3;
          std::fprintf(stderr, "answer %d in-measure %u numerator %u\n", nAnswer, unsigned(tInMeasure), byNumerator);
          std::exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
