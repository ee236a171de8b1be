/*
 * Checks the tracer that remembers the last controller, pressure, pitch bend and program values of
 * one track. Values go in through the setters, which also inform a listener, and come out through
 * getters or through appenders that build channel messages at the tail of a list. The byte 0xFF
 * stands for "not traced" throughout, which keeps a traced zero distinct from no value. Controller
 * lists are byte arrays ended by a byte of 0x80 or more.
 */
#include "Varix/Kernel/RTEvents/TraceCtrls.h"

#include <gtest/gtest.h>

#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "support/TrackTestKit.h"

using namespace tracktest;

namespace {

constexpr BYTE kTrack = 3;
const BYTE kMuteList[] = {64, 66, 0xFF};

class ListenerRecorder : public CDefaultChannelMessageListener {
 public:
  // The record is copied because the tracer goes on changing its own one with later programs.
  void OnProgramChange(const SProgramRecord* pkoRecord) override { m_oPrograms.push_back(*pkoRecord); }
  void OnControlChange(BYTE byController, BYTE byValue) override {
    // The callback carries no track, so 0 is filled in. Expected lists for the listener therefore
    // use 0, while built messages use kTrack.
    m_oCtrls.push_back({EVSC_CTRL_CHANGE, 0, byController, byValue});
  }
  std::vector<SProgramRecord> m_oPrograms;
  Msgs m_oCtrls;
};

class TraceCtrlsTest : public PoolBalancedTest {
 protected:
  TraceCtrlsTest() { m_oTracer.SetTrack(kTrack); }
  template <class F>
  Msgs Build(F fnAppend) {
    // Runs one or more appenders on the tail of a fresh list, checks that the count they return
    // matches the events really appended, and gives the events back to the pool.
    CChnMsgList oList;
    const unsigned uCount = fnAppend(oList.Tail());
    Msgs oMsgs = ReadAndFree(oList.Take());
    EXPECT_EQ(uCount, oMsgs.size());
    return oMsgs;
  }
  CControllerTracer m_oTracer;
};

SMsg Cc(BYTE c, BYTE v) { return {EVSC_CTRL_CHANGE, kTrack, c, v}; }

}  // namespace

TEST_F(TraceCtrlsTest, DefaultTable) {
  BYTE abyExpected[128];
  // 0xFF marks a controller without a default, and numbers from 128 up answer the same.
  std::fill(std::begin(abyExpected), std::end(abyExpected), 0xFF);
  for (BYTE c : {1, 2, 5, 64, 65, 66, 67, 80, 81, 92, 93, 94}) abyExpected[c] = 0;
  for (BYTE c : {8, 10, 16, 71, 72, 73, 74, 75, 76, 77, 78}) abyExpected[c] = 64;
  abyExpected[7] = 100;
  abyExpected[11] = 127;
  abyExpected[91] = 40;
  abyExpected[100] = abyExpected[101] = 127;
  for (unsigned c = 0; c < 256; ++c) {
    EXPECT_EQ(CControllerTracer::GetDefaultValue(static_cast<BYTE>(c)), c < 128 ? abyExpected[c] : 0xFF) << c;
  }
}

TEST_F(TraceCtrlsTest, NothingIsTracedAfterCreationAndReset) {
  ListenerRecorder oListener;
  m_oTracer.SetListener(&oListener);
  m_oTracer.SetCtrl(7, 90);
  m_oTracer.SetChnPressure(5);
  m_oTracer.SetPitchBend(70, 3);
  m_oTracer.SetMIDIProtocol(2);
  m_oTracer.SetProgram(4);
  m_oTracer.Reset();
  for (unsigned c = 0; c < 128; ++c) EXPECT_EQ(m_oTracer.GetCtrl(static_cast<BYTE>(c)), 0xFF);
  EXPECT_EQ(m_oTracer.GetChnPressure(), 0xFF);
  EXPECT_FALSE(m_oTracer.IsPitchBendTraced());
  const SProgramRecord& rkoProgram = m_oTracer.GetProgramRecord();
  EXPECT_EQ(rkoProgram.m_byMIDIProtocol, 0);
  // The AND of the three bytes is 0xFF only if each of them is 0xFF.
  EXPECT_EQ(rkoProgram.m_byBankMSB & rkoProgram.m_byBankLSB & rkoProgram.m_byProgram, 0xFF);
  // Reset clears the traced values but keeps the identity of the tracer: its track and its
  // listener.
  EXPECT_EQ(m_oTracer.GetTrack(), kTrack);
  EXPECT_EQ(m_oTracer.GetListener(), &oListener);
  m_oTracer.SetListener(nullptr);
  EXPECT_EQ(m_oTracer.GetListener(), &CDefaultChannelMessageListener::Instance());
}

TEST_F(TraceCtrlsTest, ControllerNumbersOrValuesOf128AndAboveAreRefused) {
  ListenerRecorder oListener;
  m_oTracer.SetListener(&oListener);
  // 127 is the last valid entry, so a write just past the table would show up next to it.
  m_oTracer.SetCtrl(127, 1);
  for (unsigned c : {128u, 200u, 255u}) {
    m_oTracer.SetCtrl(static_cast<BYTE>(c), 5);
    EXPECT_EQ(m_oTracer.GetCtrl(static_cast<BYTE>(c)), 0xFF);
  }
  m_oTracer.SetCtrl(7, 0x80);
  EXPECT_EQ(m_oTracer.GetCtrl(7), 0xFF);
  EXPECT_EQ(m_oTracer.GetChnPressure(), 0xFF);  // the byte after the table is untouched
  EXPECT_EQ(m_oTracer.GetCtrl(127), 1);
  // Refused calls are not reported to the listener, which hears of the one accepted value alone.
  EXPECT_EQ(oListener.m_oCtrls, (Msgs{{EVSC_CTRL_CHANGE, 0, 127, 1}}));
}

TEST_F(TraceCtrlsTest, SetCtrlTracesAndTellsTheListener) {
  ListenerRecorder oListener;
  m_oTracer.SetListener(&oListener);
  m_oTracer.SetCtrl(10, 20);
  m_oTracer.SetCtrl(10, 30);
  EXPECT_EQ(m_oTracer.GetCtrl(10), 30);
  EXPECT_EQ(oListener.m_oCtrls, (Msgs{{EVSC_CTRL_CHANGE, 0, 10, 20}, {EVSC_CTRL_CHANGE, 0, 10, 30}}));
}

TEST_F(TraceCtrlsTest, ProgramTakesTracedBankOrKeepsThePreviousOne) {
  ListenerRecorder oListener;
  m_oTracer.SetListener(&oListener);
  m_oTracer.SetProgram(1);
  m_oTracer.SetCtrl(0, 8);
  m_oTracer.SetCtrl(32, 2);
  m_oTracer.SetProgram(5);
  m_oTracer.EraseCtrl(0);
  m_oTracer.EraseCtrl(32);
  m_oTracer.SetProgram(6);
  ASSERT_EQ(oListener.m_oPrograms.size(), 3u);
  const SProgramRecord& r0 = oListener.m_oPrograms[0];
  const SProgramRecord& r2 = oListener.m_oPrograms[2];
  EXPECT_EQ((std::vector<int>{r0.m_byBankMSB, r0.m_byBankLSB, r0.m_byProgram}), (std::vector<int>{0xFF, 0xFF, 1}));
  // Erasing controllers 0 and 32 removes them from the table, but the program record keeps bank
  // 8/2 of program 5, and program 6 inherits it.
  EXPECT_EQ((std::vector<int>{r2.m_byBankMSB, r2.m_byBankLSB, r2.m_byProgram}), (std::vector<int>{8, 2, 6}));
}

TEST_F(TraceCtrlsTest, BuildersAppendOnlyWhatIsTraced) {
  // 10 and 66 stay untraced in this test, and 3 is traced later although it has no default value.
  const BYTE kList[] = {7, 10, 64, 66, 3, 0xFF};
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendCtrls(t, kList); }), Msgs{});
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendChnPressure(t) + m_oTracer.AppendPitchBend(t); }),
            Msgs{});
  m_oTracer.SetCtrl(7, 90);
  m_oTracer.SetCtrl(64, 0);
  m_oTracer.SetCtrl(3, 9);
  m_oTracer.SetChnPressure(0);
  m_oTracer.SetPitchBend(70, 5);
  // The result follows the order of the list, not the order of the Set calls, and sustain at 0
  // counts as traced.
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendCtrls(t, kList); }),
            (Msgs{Cc(7, 90), Cc(64, 0), Cc(3, 9)}));
  // Defaults also when the traced value equals the default; none for controllers without one.
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendDefaultCtrls(t, kList); }),
            (Msgs{Cc(7, 100), Cc(64, 0)}));
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendChnPressure(t) + m_oTracer.AppendPitchBend(t); }),
            (Msgs{{EVSC_CHN_PRESSURE, kTrack, 0, 0}, {EVSC_PITCH_B_CHANGE, kTrack, 5, 70}}));
  EXPECT_EQ(Build([&](CLinkedEvent*& t) {
              return m_oTracer.AppendDefaultChnPressure(t) + m_oTracer.AppendDefaultPitchBend(t);
            }),
            (Msgs{{EVSC_CHN_PRESSURE, kTrack, 0, 0}, {EVSC_PITCH_B_CHANGE, kTrack, 0, 64}}));
  EXPECT_EQ(m_oTracer.GetCtrl(7), 90);
}

TEST_F(TraceCtrlsTest, DefaultMuteListStillResetsSustainTracedAtZero) {
  m_oTracer.SetCtrl(64, 0);
  // Sustain already has its default value and is still sent; 66 was never traced and is left out.
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendDefaultCtrls(t, kMuteList); }), (Msgs{Cc(64, 0)}));
}

TEST_F(TraceCtrlsTest, FullProgramInBankProgramOrder) {
  m_oTracer.SetProgram(9);
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendFullProgram(t); }),
            (Msgs{{EVSC_PRG_CHANGE, kTrack, 9, 0}}));
  m_oTracer.SetCtrl(0, 1);
  m_oTracer.SetCtrl(32, 2);
  m_oTracer.SetProgram(10);
  EXPECT_EQ(Build([&](CLinkedEvent*& t) { return m_oTracer.AppendFullProgram(t); }),
            (Msgs{Cc(0, 1), Cc(32, 2), {EVSC_PRG_CHANGE, kTrack, 10, 0}}));
}

TEST_F(TraceCtrlsTest, EraseCtrlsForgetsTheListedOnesOnly) {
  m_oTracer.SetCtrl(1, 5);
  m_oTracer.SetCtrl(7, 6);
  const BYTE kEmpty[] = {0xFF};
  m_oTracer.EraseCtrls(kEmpty);
  EXPECT_EQ(m_oTracer.GetCtrl(1), 5);
  const BYTE kOne[] = {1, 0x80, 7};  // ends at the first byte of 0x80 or more
  m_oTracer.EraseCtrls(kOne);
  EXPECT_EQ(m_oTracer.GetCtrl(1), 0xFF);
  EXPECT_EQ(m_oTracer.GetCtrl(7), 6);
}

TEST_F(TraceCtrlsTest, InvalidArgumentsAreAssertions) {
  // EraseCtrl asserts on a number that SetCtrl silently ignores.
  EXPECT_DEATH(m_oTracer.EraseCtrl(128), "Assertion failed: false, file TraceCtrls.cpp");
  EXPECT_DEATH(m_oTracer.EraseCtrls(nullptr), "Assertion failed: false, file TraceCtrls.cpp");
  // The tail is passed by reference, so a null one needs a variable of its own.
  CLinkedEvent* poNullTail = nullptr;
  EXPECT_DEATH(m_oTracer.AppendFullProgram(poNullTail), "Assertion failed: false, file TraceCtrls.cpp");
}
