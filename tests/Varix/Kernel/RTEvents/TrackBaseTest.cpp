/*
 * Checks a single track between its router and its pending list. An incoming event is traced,
 * transposed if it is a note, and queued unless muting refuses it; Drain then takes the pending
 * list for comparison. The tracers outlive that list, so later calls can rebuild note-offs, reset
 * controllers or restore values from them. Some calls send and keep the traced state, some forget
 * it silently and some do both, and most tests here pin down which.
 */
#include "Varix/Kernel/RTEvents/TrackBase.h"

#include <gtest/gtest.h>

#include <memory>

#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/TransposeEvaluator.h"
#include "support/TrackTestKit.h"

using namespace tracktest;
using SRow = CRTRouterApi::STrackConfig;

namespace {

constexpr BYTE kTrack = 4;
const BYTE kMuteList[] = {64, 66, 0xFF};

// Overrides the one hook that lets a track queue its events in spite of its own mute flag.
class CAcceptingTrack : public CTrackBase {
 public:
  using CTrackBase::CTrackBase;
  bool AcceptWhenMuted() const override { return true; }
};

// Notes the arguments of each call and answers with a result the test can switch, which decides
// whether the track counts as transposable.
class CEvaluatorRecorder : public ITransposeEvaluator {
 public:
  bool Evaluate(BYTE byMIDIProtocol, BYTE byBankMSB, bool bDrumMode) override {
    m_oCalls.push_back({byMIDIProtocol, byBankMSB, bDrumMode ? 1 : 0});
    return m_bResult;
  }
  std::vector<std::vector<int>> m_oCalls;
  bool m_bResult = true;
};

SMsg On(BYTE k, BYTE v = 100) { return {EVSC_NOTEON, kTrack, k, v}; }
SMsg Off(BYTE k, BYTE v = 64) { return {EVSC_NOTEOFF, kTrack, k, v}; }
SMsg Cc(BYTE c, BYTE v) { return {EVSC_CTRL_CHANGE, kTrack, c, v}; }
SMsg Prg(BYTE p) { return {EVSC_PRG_CHANGE, kTrack, p, 0}; }
SMsg Pressure(BYTE v) { return {EVSC_CHN_PRESSURE, kTrack, v, 0}; }
SMsg Bend(BYTE lsb, BYTE msb) { return {EVSC_PITCH_B_CHANGE, kTrack, lsb, msb}; }

class TrackBaseTest : public PoolBalancedTest {
 protected:
  void SetUp() override {
    PoolBalancedTest::SetUp();
    m_poTrack = std::make_unique<CTrackBase>(kTrack);
  }
  // The track's destructor returns what is still pending.
  void ReleaseAll() override { m_poTrack.reset(); }

  CTrackBase& Track() { return *m_poTrack; }
  // Puts one event through the track as its router does; returns it for inspection.
  CLinkedEvent* Put(const SMsg& m) {
    CLinkedEvent* poEvent = NewMsg(m);
    Track().PutAndSend(poEvent);
    return poEvent;
  }
  void PutAll(const Msgs& oMsgs) {
    for (const SMsg& m : oMsgs) Put(m);
  }
  BYTE Sounding(BYTE byKey) {
    Put(On(byKey));
    // Strikes the key and reads the last queued event, which is the note-on even if note-offs for
    // a conflict were queued before it.
    return Drain().back().m_byData1;
  }
  // Takes the pending list from the track and frees its events, so pointers to queued events are
  // dead afterwards.
  Msgs Drain() { return ReadAndFree(Track().TakePending()); }
  Msgs Appended(EEventShortCode eCode) {
    CChnMsgList oList;
    // The note codes are the lowest ones, so the comparison sends note-off and note-on to the note
    // tracer and the sound codes to the other.
    const unsigned uCount = eCode <= EVSC_NOTEON ? Track().GetAppendedNotes(eCode, oList.Tail())
                                                 : Track().GetAppendedSounds(eCode, oList.Tail());
    Msgs oMsgs = ReadAndFree(oList.Take());
    EXPECT_EQ(uCount, oMsgs.size());
    return oMsgs;
  }

  std::unique_ptr<CTrackBase> m_poTrack;
};

}  // namespace

TEST_F(TrackBaseTest, SoundingKeyByMasterOwnAndEnable) {
  struct SCase { BYTE byKey; int8_t chMaster, chOwn; bool bEnable; BYTE bySounding; };
  // The master transpose counts only while enabled; the track's own one applies either way. Sums
  // outside 0 to 127 fold by octaves: 127 + 5 + 3 = 135 becomes 123, and 0 - 1 - 1 = -2 becomes
  // 10.
  const SCase kaoCases[] = {
      {60, 0, 0, true, 60},   {60, 2, 1, true, 63},    {60, 2, 1, false, 61},  {60, -3, 0, true, 57},
      {60, 24, -24, false, 36}, {120, 12, 0, true, 120}, {127, 5, 3, true, 123}, {5, -10, 0, true, 7},
      {0, -1, -1, true, 10},  {127, 0, 0, false, 127}, {126, 12, 12, false, 126}};
  for (const SCase& c : kaoCases) {
    // Sounding leaves its key held, so a reused track would report a transpose conflict when 60 is
    // struck again.
    m_poTrack = std::make_unique<CTrackBase>(kTrack);
    Track().SetTransposeEnable(c.bEnable);
    Track().SetMasterTranspose(c.chMaster);
    Track().SetTrackTranspose(c.chOwn);
    EXPECT_EQ(Sounding(c.byKey), c.bySounding)
        << int{c.byKey} << " master " << int{c.chMaster} << " own " << int{c.chOwn} << " enable " << c.bEnable;
  }
}

TEST_F(TrackBaseTest, NoteOffReleasesTheKeyItSoundedWithUnheldUsesTheCurrent) {
  Track().SetMasterTranspose(2);
  Put(On(60));
  Track().SetMasterTranspose(7);
  Put(Off(60));
  Put(Off(61));
  // Key 60 is released as 62, the key it started with, although the transpose is 7 by now. Key 61
  // is not held, so it uses the current value: 61 + 7 = 68.
  EXPECT_EQ(Drain(), (Msgs{On(62), Off(62), Off(68)}));
}

TEST_F(TrackBaseTest, DisablingTranspositionKeepsHeldNotesAndTheOwnTranspose) {
  Track().SetMasterTranspose(2);
  Track().SetTrackTranspose(1);
  Put(On(60));
  Track().SetTransposeEnable(false);
  Put(On(62));
  Put(Off(60));
  // 60 + 2 + 1 and 62 + 1 both sound as 63. The note-off for 60 still answers 63 from its own
  // entry, and key 62 remains held with offset 1.
  EXPECT_EQ(Drain(), (Msgs{On(63), On(63), Off(63)}));
  EXPECT_EQ(Track().GetNoteOffTranspose(62), 1);
}

TEST_F(TrackBaseTest, TransposeConflictReleasesEveryInstanceBeforeTheNewNoteOn) {
  Put(On(60, 90));
  Put(On(60, 80));
  Track().SetMasterTranspose(5);
  Put(On(60, 70));
  // Two strikes of key 60 need two note-offs at the old pitch. They must come before the new
  // note-on, because the entry for the key can hold just one offset.
  EXPECT_EQ(Drain(), (Msgs{On(60, 90), On(60, 80), Off(60), Off(60), On(65, 70)}));
  Put(Off(60));
  EXPECT_EQ(Drain(), (Msgs{Off(65)}));
  EXPECT_EQ(Appended(EVSC_NOTEOFF), Msgs{});
}

TEST_F(TrackBaseTest, SendFilterByMuteState) {
  enum EState { kOpen, kTrackMuted, kGlobalMuted, kMutedAccepting };
  struct SCase { SMsg m; bool abQueued[4]; };
  // The columns are open, track muted, globally muted, and track muted with AcceptWhenMuted. A
  // track mute still lets programs and controllers such as 7 and 66 through, but holds back
  // sustain (64), pressure, bend, notes and sounds. The global mute refuses every row.
  const SCase kaoCases[] = {
      {Off(60), {true, false, false, true}},
      {On(60), {true, false, false, true}},
      {{EVSC_KEY_PRESSURE, kTrack, 60, 5}, {true, false, false, true}},
      {Cc(7, 90), {true, true, false, true}},
      {Cc(66, 127), {true, true, false, true}},
      {Cc(64, 127), {true, false, false, true}},
      {Prg(5), {true, true, false, true}},
      {Pressure(5), {true, false, false, true}},
      {Bend(0, 70), {true, false, false, true}},
      {{EVSC_MODE_MSG, kTrack, 123, 0}, {true, false, false, true}},
      {{EVSC_NOTE_REPITCH, kTrack, 62, 90}, {true, false, false, true}},
      {{EVSC_SOUNDOFF, kTrack, 40, 64}, {true, false, false, true}},
      {{EVSC_SOUNDON, kTrack, 40, 90}, {true, false, false, true}},
  };
  for (int iState = kOpen; iState <= kMutedAccepting; ++iState) {
    if (iState == kMutedAccepting) {
      m_poTrack = std::make_unique<CAcceptingTrack>(kTrack);
    } else {
      m_poTrack = std::make_unique<CTrackBase>(kTrack);
    }
    Track().SetTrackMuteFlag(iState == kTrackMuted || iState == kMutedAccepting);
    Track().SetGlobalMuteFlag(iState == kGlobalMuted);
    for (const SCase& c : kaoCases) {
      Track().SendIfNotMuted(NewMsg(c.m));
      // A refused event goes back to the pool at once, so one event still taken means that it was
      // queued.
      const bool bQueued = Taken() == 1;
      EXPECT_EQ(bQueued, c.abQueued[iState]) << c.m << " state " << iState;
      EXPECT_EQ(Drain(), bQueued ? Msgs{c.m} : Msgs{}) << c.m << " state " << iState;
    }
  }
}

TEST_F(TrackBaseTest, MutedTrackFiltersAListKeepingTheOrderOfWhatPasses) {
  Track().SetTrackMuteFlag(TRUE);
  CChnMsgList oList;
  for (const SMsg& m : {On(60), Cc(7, 1), Cc(64, 127), Prg(3), Bend(0, 0), Cc(66, 0)}) {
    oList.Tail()->SetNext(NewMsg(m));
    oList.Tail() = oList.Tail()->Next();
  }
  // The last event has to be read before Take() gives the chain away.
  CLinkedEvent* poLast = oList.Last();
  Track().SendListIfNotMuted(oList.Take(), poLast);
  // The three refused events have been returned to the pool, and the other three are pending.
  EXPECT_EQ(Taken(), 3);
  EXPECT_EQ(Drain(), (Msgs{Cc(7, 1), Prg(3), Cc(66, 0)}));
}

TEST_F(TrackBaseTest, AllNotesOffForgetsSilentlyAndLaterNoteOffsUseTheCurrentTransposition) {
  Track().SetMasterTranspose(2);
  PutAll({On(60), {EVSC_MODE_MSG, kTrack, 120, 0}, On(61), {EVSC_MODE_MSG, kTrack, 123, 0}});
  EXPECT_EQ(Appended(EVSC_NOTEOFF), Msgs{});
  Track().SetMasterTranspose(5);
  Put(Off(60));
  // Neither mode message creates note-offs. The entry for 60 is gone, so its later note-off uses
  // 60 + 5 = 65 instead of the 62 it sounded with.
  EXPECT_EQ(Drain(), (Msgs{On(62), {EVSC_MODE_MSG, kTrack, 120, 0}, On(63), {EVSC_MODE_MSG, kTrack, 123, 0}, Off(65)}));
}

TEST_F(TrackBaseTest, ResetAllControllersForgetsItsListBendAndPressureOnly) {
  PutAll({Cc(1, 5), Cc(7, 90), Cc(10, 20), Cc(11, 80), Cc(64, 127), Cc(101, 0), Pressure(9), Bend(1, 80),
          {EVSC_MODE_MSG, kTrack, 121, 0}});
  const CControllerTracer& rkoCtrls = Track().GetCtrlTracer();
  // Volume (7) and pan (10) are not on the reset list and keep their values.
  for (BYTE c : {1, 11, 64, 101}) EXPECT_EQ(rkoCtrls.GetCtrl(c), 0xFF) << int{c};
  EXPECT_EQ(rkoCtrls.GetCtrl(7), 90);
  EXPECT_EQ(rkoCtrls.GetCtrl(10), 20);
  EXPECT_EQ(rkoCtrls.GetChnPressure(), 0xFF);
  EXPECT_FALSE(rkoCtrls.IsPitchBendTraced());
  // Nine events went in and nine come out: the reset is passed on as it is, without messages for
  // the single controllers.
  EXPECT_EQ(Drain().size(), 9u);
}

TEST_F(TrackBaseTest, KeyPressureAndSoundsAreNeverTransposed) {
  Track().SetMasterTranspose(5);
  PutAll({On(60), {EVSC_KEY_PRESSURE, kTrack, 60, 30}, {EVSC_SOUNDON, kTrack, 40, 90}});
  // The note is moved to 65, but its key pressure keeps key 60.
  EXPECT_EQ(Drain(), (Msgs{On(65), {EVSC_KEY_PRESSURE, kTrack, 60, 30}, {EVSC_SOUNDON, kTrack, 40, 90}}));
  EXPECT_EQ(Appended(EVSC_SOUNDOFF), (Msgs{{EVSC_SOUNDOFF, kTrack, 40, 64}}));
  Put({EVSC_SOUNDOFF, kTrack, 40, 0});
  EXPECT_FALSE(Track().HasSounds());
}

TEST_F(TrackBaseTest, RepitchReleasesTheOldSoundingKeyAndTracesTheNewOne) {
  Track().SetMasterTranspose(2);
  Put(On(60));
  CLinkedEvent* poRepitch = CEventPool::GetNewEvent();
  // The word holds velocity 90, new key 64, the track and the old key 60, from the high byte down.
  poRepitch->SetNoteRepitch((90u << 24) | (64u << 16) | (DWORD{kTrack} << 8) | 60u);
  Track().PutAndSend(poRepitch);
  // The track rewrites the event in place: the old key becomes the sounding 60 + 2 = 62 and the
  // new one 64 + 2 = 66. It is still pending, so it may be read until Drain frees it.
  EXPECT_EQ(poRepitch->GetKeyToRepitch(), 62);
  EXPECT_EQ(poRepitch->GetData1(), 66);
  EXPECT_EQ(Appended(EVSC_NOTEOFF), (Msgs{Off(66)}));
  EXPECT_EQ(Drain().size(), 2u);
}

TEST_F(TrackBaseTest, AppendedNotesGiveOneEventPerInstanceAndForgetNothing) {
  Track().SetMasterTranspose(1);
  PutAll({On(60, 90), On(60, 80), On(64, 70)});
  Drain();
  // Both instances of key 60 carry the velocity of the first strike.
  EXPECT_EQ(Appended(EVSC_NOTEON), (Msgs{On(61, 90), On(61, 90), On(65, 70)}));
  EXPECT_EQ(Appended(EVSC_NOTEOFF), (Msgs{Off(61), Off(61), Off(65)}));
  EXPECT_EQ(Track().GetNoteTransposer().GetCount(), 2u);
}

TEST_F(TrackBaseTest, SendCtrlValuesResetsWhatDiffersFromTheTable) {
  PutAll({Cc(64, 0), Cc(66, 127), Pressure(5), Bend(1, 70)});
  Drain();
  CRTRouterApi::CTrackMonitor oMonitor{};
  Track().SetMonitor(&oMonitor);
  Track().SendCtrlValues(kMuteList, CControllerTracer::GetDefaultTable());
  // Sustain is traced at 0, which equals the table, so nothing is sent for it. Controller 66 goes
  // from 127 to 0, and pressure and bend return to rest.
  EXPECT_EQ(Drain(), (Msgs{Cc(66, 0), Pressure(0), Bend(0, 64)}));
  // The monitor shows what was sent, while the tracer keeps 127. That difference is what allows
  // the old value to be restored later.
  EXPECT_EQ(oMonitor.m_abyCtrlValues[66], 0);
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(66), 127);

  BYTE abyTable[128];
  std::fill(std::begin(abyTable), std::end(abyTable), 0xFF);
  abyTable[64] = 127;  // controllers whose table entry is 0xFF are left alone
  Track().SendCtrlValues(kMuteList, abyTable);
  // Pressure and bend are sent again because the first call left their traced values of 5 and 70
  // in place.
  EXPECT_EQ(Drain(), (Msgs{Cc(64, 127), Pressure(0), Bend(0, 64)}));
}

TEST_F(TrackBaseTest, SendNonDefaultCtrlsRestoresTracedValuesOffTheirDefaults) {
  Track().SendNonDefaultCtrls(kMuteList);
  EXPECT_EQ(Drain(), Msgs{});
  PutAll({Cc(64, 0), Cc(66, 127), Pressure(5), Bend(1, 70)});
  Drain();
  Track().SendNonDefaultCtrls(kMuteList);
  // Sustain at 0 is skipped as a default. The others are sent with their traced values, not with
  // the defaults.
  EXPECT_EQ(Drain(), (Msgs{Cc(66, 127), Pressure(5), Bend(1, 70)}));
  PutAll({Pressure(0), Bend(0, 64), Cc(66, 0)});
  Drain();
  Track().SendNonDefaultCtrls(kMuteList);
  EXPECT_EQ(Drain(), Msgs{});
}

TEST_F(TrackBaseTest, SendProgramSendsTracedBankAndProgram) {
  Track().SendProgram();
  // Without a traced program there is nothing to send.
  EXPECT_EQ(Drain(), Msgs{});
  PutAll({Cc(0, 1), Cc(32, 2), Prg(10)});
  Drain();
  Track().SendProgram();
  EXPECT_EQ(Drain(), (Msgs{Cc(0, 1), Cc(32, 2), Prg(10)}));
}

TEST_F(TrackBaseTest, ProgramChangePassesTheBankOfTheLastProgramToTheEvaluator) {
  CEvaluatorRecorder oEvaluator;
  ITransposeEvaluator* poSaved = g_poTransposeEvaluator;
  g_poTransposeEvaluator = &oEvaluator;
  const BYTE kBankMSB[] = {0, 0xFF};
  Track().SetMIDIProtocol(3);
  PutAll({Prg(1), Cc(0, 7), Prg(2)});
  Track().ResetAllControllers(kBankMSB);
  oEvaluator.m_bResult = false;
  Put(Prg(3));
  // The evaluator is a global pointer to a local object, so it has to be restored before the test
  // ends.
  g_poTransposeEvaluator = poSaved;
  // The last call still sees bank 7. ResetAllControllers erased controller 0 from the traced
  // values, but the program record keeps the bank of Prg(2), and Prg(3) inherits it.
  EXPECT_EQ(oEvaluator.m_oCalls,
            (std::vector<std::vector<int>>{{3, 0xFF, 0}, {3, 0xFF, 0}, {3, 7, 0}, {3, 7, 0}}));
  EXPECT_FALSE(Track().IsTransposable());
  EXPECT_EQ(Track().GetCtrlTracer().GetProgramRecord().m_byTransposable, 0);
  Drain();
  Track().SetMasterTranspose(5);  // not transposable: only the own transpose applies
  Track().SetTrackTranspose(1);
  EXPECT_EQ(Sounding(60), 61);
}

TEST_F(TrackBaseTest, MonitorMirrorsControllersProgramsAndTransposeEnable) {
  CRTRouterApi::CTrackMonitor oMonitor{};
  EXPECT_EQ(Track().GetMonitorPtr(), nullptr);
  Track().SetMonitor(&oMonitor);
  EXPECT_EQ(Track().GetMonitorPtr(), &oMonitor);
  PutAll({Cc(7, 90), Cc(0, 1), Cc(32, 2), Prg(5)});
  EXPECT_EQ(oMonitor.m_abyCtrlValues[7], 90);
  EXPECT_EQ((std::vector<int>{oMonitor.m_byProgram, oMonitor.m_byZero, oMonitor.m_byBankLSB, oMonitor.m_byBankMSB}),
            (std::vector<int>{5, 0, 2, 1}));
  // Switching transposition off also forgets the bank and the program, in the tracer as well as in
  // the monitor.
  Track().SetTransposeEnable(false);
  EXPECT_EQ(oMonitor.m_abyCtrlValues[0], 0xFF);
  EXPECT_EQ(oMonitor.m_abyCtrlValues[32], 0xFF);
  const SProgramRecord& rkoProgram = Track().GetCtrlTracer().GetProgramRecord();
  EXPECT_EQ(rkoProgram.m_byBankMSB & rkoProgram.m_byBankLSB & rkoProgram.m_byProgram, 0xFF);
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(0), 0xFF);
  Put(Cc(0, 3));
  Track().SetTransposeEnable(false);  // already disabled: nothing is forgotten
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(0), 3);
  Track().SetMonitor(nullptr);
  Put(Cc(7, 10));
  // Once detached, the monitor keeps its last value, 90, and misses the 10.
  EXPECT_EQ(oMonitor.m_abyCtrlValues[7], 90);
  Drain();
}

TEST_F(TrackBaseTest, CtrlValueDefOptFallsBackToTheDefault) {
  Put(Cc(7, 5));
  Drain();
  EXPECT_EQ(Track().GetCtrlValueDefOpt(7), 5);
  // An untraced controller answers with its default, 64 for controller 74. Controller 3 has no
  // default and 200 is no controller number, so both give 0xFF.
  EXPECT_EQ(Track().GetCtrlValueDefOpt(74), 64);
  EXPECT_EQ(Track().GetCtrlValueDefOpt(3), 0xFF);
  EXPECT_EQ(Track().GetCtrlValueDefOpt(200), 0xFF);
}

TEST_F(TrackBaseTest, ResetTrackForgetsNotesSoundsListedControllersBendAndPressure) {
  PutAll({On(60), {EVSC_SOUNDON, kTrack, 40, 90}, Cc(64, 127), Cc(7, 90), Bend(0, 0), Pressure(1)});
  Drain();
  Track().ResetTrack(kMuteList);
  EXPECT_EQ(Appended(EVSC_NOTEOFF), Msgs{});
  EXPECT_FALSE(Track().HasSounds());
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(64), 0xFF);
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(7), 90);
  EXPECT_FALSE(Track().GetCtrlTracer().IsPitchBendTraced());
  // Nothing is sent for the forgotten state, so a receiver that still sounds the note is not told.
  EXPECT_EQ(Drain(), Msgs{});
}

TEST_F(TrackBaseTest, RowMuteReleasesAndForgetsUnmuteSendsNothing) {
  PutAll({On(60), Cc(64, 127), Cc(7, 90)});
  Drain();
  // Program 200 is outside 0 to 127 and leaves the program alone.
  Track().ConfigTrack({kTrack, SRow::kTransposeUnchanged, 1, 200, 0, nullptr}, kMuteList);
  EXPECT_TRUE(Track().IsTrackMuted());
  // Muting by a row sends the release and then forgets notes and listed controllers, so unmuting
  // has nothing to restore. Volume is not on the list and stays traced.
  EXPECT_EQ(Drain(), (Msgs{Off(60), Cc(64, 0)}));
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(64), 0xFF);
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(7), 90);
  EXPECT_EQ(Appended(EVSC_NOTEOFF), Msgs{});
  Track().ConfigTrack({kTrack, SRow::kTransposeUnchanged, 0, 200, 0, nullptr}, kMuteList);
  EXPECT_FALSE(Track().IsTrackMuted());
  EXPECT_EQ(Drain(), Msgs{});
}

TEST_F(TrackBaseTest, RowAppliesTransposeControllersAndProgramRefusingBadPairs) {
  CRTRouterApi::CTrackMonitor oMonitor{};
  Track().SetMonitor(&oMonitor);
  // Each word has the value in its high byte and the controller in its low byte. Controller 200
  // and value 0x90 are both over 127, so the second and third pairs are refused and the other two
  // apply.
  const WORD kawCtrls[] = {90u << 8 | 7u, 1u << 8 | 200u, 0x90u << 8 | 10u, 64u << 8 | 10u};
  const SRow koRow{kTrack, 3, SRow::kMuteUnchanged, 5, 4, kawCtrls};
  Track().ConfigTrack(koRow, kMuteList);
  EXPECT_EQ(Drain(), (Msgs{Cc(7, 90), Cc(10, 64), Prg(5)}));
  EXPECT_EQ(Track().GetTrackTranspose(), 3);
  EXPECT_EQ(oMonitor.m_abyCtrlValues[10], 64);
  EXPECT_EQ(oMonitor.m_byProgram, 5);
  EXPECT_EQ(Sounding(60), 63);

  // A fresh track, so that the values checked below can only come from the call without output.
  m_poTrack = std::make_unique<CTrackBase>(kTrack);
  Track().ConfigTrackNoOutput(koRow, kMuteList);
  EXPECT_EQ(Drain(), Msgs{});
  EXPECT_EQ(Track().GetCtrlTracer().GetCtrl(10), 64);
  EXPECT_EQ(Track().GetCtrlTracer().GetProgramRecord().m_byProgram, 5);
  EXPECT_EQ(Track().GetTrackTranspose(), 3);
}

TEST_F(TrackBaseTest, RowResendsTracedProgramSkippingUntracedBank) {
  const SRow koResend{kTrack, SRow::kTransposeUnchanged, SRow::kMuteUnchanged, SRow::kResendProgram, 0, nullptr};
  // No program has been traced yet, so the request to send it again yields nothing.
  Track().ConfigTrack(koResend, kMuteList);
  EXPECT_EQ(Drain(), Msgs{});
  PutAll({Cc(0, 2), Prg(9)});
  Drain();
  Track().ConfigTrack(koResend, kMuteList);
  // Only the high bank byte was traced; the low one is skipped instead of being sent as 0xFF.
  EXPECT_EQ(Drain(), (Msgs{Cc(0, 2), Prg(9)}));
  Track().ConfigTrack({kTrack, SRow::kTransposeUnchanged, SRow::kMuteUnchanged, 200, 0, nullptr}, kMuteList);
  EXPECT_EQ(Drain(), Msgs{});
}

TEST_F(TrackBaseTest, BrokenPreconditionsAreAssertions) {
  // Code and chaining are valid, so the wrong track alone breaks the precondition.
  CLinkedEvent* poWrongTrack = NewMsg({EVSC_NOTEON, kTrack + 1, 60, 1});
  EXPECT_DEATH(Track().PutNoteOn(poWrongTrack),
               "\\(poSingleEvent->GetTrack\\(\\) == m_kuTrackNumber\\) && \\(poSingleEvent->GetCode\\(\\) == "
               "EVSC_NOTEON\\) && \\(!poSingleEvent->Next\\(\\)\\), file TrackBase.cpp");
  // The death test runs its statement in a child process, so the event still belongs to this test
  // and must be returned.
  CLinkedEvent::FreeListChMsg(poWrongTrack);
  CLinkedEvent* poTail = nullptr;
  EXPECT_DEATH(Track().GetAppendedNotes(EVSC_SOUNDON, poTail), "eCodeOnOff == EVSC_NOTEON");
  EXPECT_DEATH(Track().GetAppendedSounds(EVSC_NOTEON, poTail), "eCodeOnOff == EVSC_SOUNDON");
  EXPECT_DEATH(Track().OnRejectNotesForTransposeConflict(Track().GetNoteTransposer(), nullptr, nullptr, 60),
               "ap_rejectedBegin");
}
