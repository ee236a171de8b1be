// The command task: which kinds, forms, sub-commands and lengths it takes, and what the
// style-setting commands put into the pending activation slot.
#include "Varix/Modules/Arranger/RealTimeArrCmd.h"

#include "ArrangerTestKit.h"
#include "Varix/Kernel/SeqBase/Tempo.h"
#include "support/DiagnosticCapture.h"

using namespace arrtest;

namespace {

// One row of the table: how to send a single message and the answer it must get. m_vData and
// m_dwValue exclude each other, because the test sends the value only when there are no bytes,
// apart from arrAutoFill.
struct SCase {
  const char* m_pszName;
  BYTE m_byKind;
  std::vector<BYTE> m_vData;  // empty: an immediate message with value m_dwValue
  DWORD m_dwValue;
  // Either 0 for a message taken or -1 for one refused; -1 also switches on the checks that
  // nothing changed.
  int m_nResult;
};

// Answers -1 change nothing; each row starts from a fresh, stopped Fixture Pop.
const SCase kaCases[] = {
    {"unknown kind 2", 2, {}, 0, -1},
    {"unknown kind 159", 159, {}, 0, -1},
    {"unknown kind 189", 189, {}, 0, -1},
    {"press element 14", arrElemPress, {}, 14, 0},
    {"press element 15", arrElemPress, {}, 15, -1},
    {"release element 15", arrElemRelease, {}, 15, -1},
    {"element now 15", arrSetElemNow, {}, 15, -1},
    {"chord of 5 bytes", arrChord, {0, 0, 0, 0, 0}, 0, -1},
    {"chord of 6 bytes", arrChord, {0, 0, 0, 0, 0, 0}, 0, 0},
    {"query sub 0", arrQuery, {0, 0}, 0, -1},
    {"query sub 1 short", arrQuery, {1}, 0, -1},
    {"query sub 3 of 10 bytes", arrQuery, {3, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}, 0, -1},
    {"query sub 3 element 15", arrQuery, {3, 15, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -1},
    {"query sub 5 short", arrQuery, {5, 0, 0, 0, 0, 0, 0, 0}, 0, -1},
    {"query sub 7", arrQuery, {7, 0}, 0, -1},
    {"settings sub 2", arrSettings, {2, 0, 0}, 0, -1},
    {"settings tempo short", arrSettings, {1, 0x78}, 0, -1},
    {"transport query sub 5", arrQueryTransport, {5, 0, 0, 0}, 0, -1},
    {"transport query sub 2 short", arrQueryTransport, {2, 0, 0}, 0, -1},
    {"copy settings sub 9", arrCopyElemSettings, {9, 0, 1}, 0, 0},
    {"copy settings element 15", arrCopyElemSettings, {0, 15, 1}, 0, -1},
    {"set style short", arrSetStyle, {0, 0}, 0, -1},
    {"auto-fill empty", arrAutoFill, {}, 0, -1},
    {"nothing 172", arrNothing172, {1}, 0, 0},
    {"nothing 185", arrNothing185, {}, 0, 0},
};

class RealTimeArrCmdCases : public testing::TestWithParam<SCase> {};

// Sends the row's message to a kit whose style is already active, then compares the answer. On -1
// it also checks that the caller's buffer and the number of recorded signals are as before.
TEST_P(RealTimeArrCmdCases, AnswersAndChangesNothingOnError) {
  const SCase& rkCase = GetParam();
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  // Counted after the selection, because activating a style sends signals of its own.
  const size_t uSignals = oKit.m_poProbe->m_vSignals.size();
  // A working copy, since commands can write their reply into the buffer they are given; the row
  // keeps the original for the comparison.
  std::vector<BYTE> vData = rkCase.m_vData;
  // An empty arrAutoFill row must go out as data of length 0 to reach the length check. Other
  // empty rows, such as "nothing 185", go out as immediate values.
  const bool bData = !vData.empty() || rkCase.m_byKind == arrAutoFill;
  const int nResult = bData ? oKit.SendData(rkCase.m_byKind, vData.data(), WORD(vData.size()))
                            : oKit.SendValue(rkCase.m_byKind, rkCase.m_dwValue);
  EXPECT_EQ(rkCase.m_nResult, nResult);
  // A message that is taken may fill in a reply or send signals, so these checks hold for refusals
  // only.
  if (nResult == -1) {
    EXPECT_EQ(rkCase.m_vData, vData);
    EXPECT_EQ(uSignals, oKit.m_poProbe->m_vSignals.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RealTimeArrCmdCases, testing::ValuesIn(kaCases),
                         [](const testing::TestParamInfo<SCase>& ro) {
                           // Test names may hold only letters, digits and underscores, so
                           // "auto-fill empty" becomes "auto_fill_empty". Row names must stay
                           // unique after this replacement.
                           std::string s = ro.param.m_pszName;
                           // The cast matters because isalnum is undefined for negative char
                           // values.
                           for (char& c : s)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

// A message in the wrong form ends the process instead of answering -1. Each kit is built inside
// the death statement, so it lives in the child process, and the pattern must match the text of
// the failed condition.
TEST(RealTimeArrCmd, WrongFormViolatesThePrecondition) {
  EXPECT_DEATH(
      {
        CArrangerKit oKit;
        std::vector<BYTE> v{1};
        oKit.SendBytes(arrStart, v);
      },
      "oMessage.IsImmediate\\(\\)");
  EXPECT_DEATH(
      {
        CArrangerKit oKit;
        oKit.SendValue(arrQuery, 1);
      },
      "oMessage.IsLocal\\(\\)");
}

// A block that is too short ends the process, while a whole block with a non-zero index is merely
// answered with -1. The request carries the reply's address as an integer, so tReply must outlive
// both calls.
TEST(RealTimeArrCmd, NameAndSignNeedsItsWholeBlockAndIndexZero) {
  EXPECT_DEATH(
      {
        CArrangerKit oKit;
        std::vector<BYTE> v(8, 0);
        oKit.SendBytes(arrNameAndSign, v);
      },
      "GetLocalDataLength");
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  SStyNameAndSign tReply;
  // The non-zero fill makes sure that the empty name found later was written by the command.
  std::memset(&tReply, 0x55, sizeof tReply);
  SArrNameAndSignRequest tRequest{0, 1, reinterpret_cast<uintptr_t>(&tReply)};
  EXPECT_EQ(-1, oKit.SendData(arrNameAndSign, &tRequest, sizeof tRequest));
  tRequest.m_dwIndex = 0;
  EXPECT_EQ(0, oKit.SendData(arrNameAndSign, &tRequest, sizeof tRequest));
  EXPECT_EQ(1u, tRequest.m_dwResult);
  EXPECT_EQ('\0', tReply.sName[0]);
  // Fixture Pop is 4/4: (4 - 1) + 16 x 2 for its elements; ending 3 is missing.
  EXPECT_EQ(0x23, tReply.abySign[elemVariation1]);
  EXPECT_EQ(0x23, tReply.abySign[elemIntro1]);
  EXPECT_EQ(0x23, tReply.abySign[elemFill2]);
  EXPECT_EQ(0xFF, tReply.abySign[elemEnding3]);
}

TEST(RealTimeArrCmd, TempoSettingIsQuietAndZeroClampsToTheLowerLimit) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  // Selecting the style has already sent a tempo signal, so the test compares counts instead of
  // expecting none.
  const size_t uTempoSignals = oKit.m_poProbe->Values(COutLinkArrSignalRT::sigTempo).size();
  // Sub-command 1 is followed by the tempo, low byte first: 0x78 + 256 x 0 = 120.
  std::vector<BYTE> v{1, 0x78, 0x00};
  EXPECT_EQ(0, oKit.SendBytes(arrSettings, v));
  EXPECT_EQ(120u, oKit.Handler().GetWheelTempoBpm());
  EXPECT_EQ(uTempoSignals, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigTempo).size());
  v = {1, 0, 0};
  EXPECT_EQ(0, oKit.SendBytes(arrSettings, v));
  EXPECT_EQ(DWORD(BPM::GetLowerLimit()), oKit.Handler().GetWheelTempoBpm());
  // The reply overwrites bytes 1 and 2 of the same buffer, again low byte first; the sub-command
  // stays in byte 0.
  std::vector<BYTE> vQuery{1, 0, 0};
  EXPECT_EQ(0, oKit.SendBytes(arrQueryTransport, vQuery));
  EXPECT_EQ(BPM::GetLowerLimit(), vQuery[1] + 256 * vQuery[2]);
}

TEST(RealTimeArrCmd, LockFailurePrintsAndLeavesThePendingSlotEmpty) {
  CArrangerKit oKit;
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  // Capture starts after the good selection, so the text compared below comes from the failing one
  // alone.
  test::CaptureDiagnostics();
  EXPECT_EQ(0, oKit.SelectStyle(0, 3));
  EXPECT_EQ("CRealTimeArrCmd::Exec - Unexpected LockRes() failure", test::CapturedDiagnostics());
  EXPECT_FALSE(oKit.Handler().PendingSlot().IsResLocked());
  // The active style plays on; the pending position reads as none.
  std::vector<BYTE> v{2, 0, 0, 0};
  // Sub-command 2 reads the active position and sub-command 3 the pending one. The reply puts the
  // column before the row, the reverse of SelectStyle's arguments.
  EXPECT_EQ(0, oKit.SendBytes(arrQueryTransport, v));
  EXPECT_EQ((std::vector<BYTE>{2, kbyPopColumn, kbyPopRow, 0}), v);
  v = {3, 0, 0, 0};
  EXPECT_EQ(0, oKit.SendBytes(arrQueryTransport, v));
  EXPECT_EQ((std::vector<BYTE>{3, 0xFF, 0xFF, 0xFF}), v);
}

// A style performance with the given bytes set.
std::vector<BYTE> Performance(std::initializer_list<std::pair<int, BYTE>> ilBytes) {
  std::vector<BYTE> v(CRealTimeArrCmd::knPerformanceSize, 0);
  v[30] = kbyPopRow;
  v[31] = kbyPopColumn;
  v[33] = 100;
  // Applied last, so a caller can replace the defaults above: {31, 9} swaps the column for one
  // that cannot be locked. Offsets are not checked and must be below knPerformanceSize.
  for (const auto& ro : ilBytes) v[size_t(ro.first)] = ro.second;
  return v;
}

TEST(RealTimeArrCmd, SetStyleTakesTheInitialElementsAndClampsIndexBytes) {
  struct SRow {
    BYTE m_byElement, m_byVariation;
    DWORD m_dwElement, m_dwVariation;
  };
  // The first row is kept as it is. With element 1 the variation becomes 1 although its byte says
  // 3, and 77 and 9 are limited to 14 and 3.
  for (const SRow& ro : {SRow{5, 2, 5, 2}, SRow{1, 3, 1, 1}, SRow{77, 9, 14, 3}}) {
    // A new slot for each row, so no value carries over from the row before.
    CStyleExtraData oSlot;
    std::vector<BYTE> v = Performance({{35, ro.m_byElement}, {34, ro.m_byVariation}});
    oSlot.FillFromPerformance(v.data());
    EXPECT_EQ(ro.m_dwElement, oSlot.m_eInitialStyElem);
    EXPECT_EQ(ro.m_dwVariation, oSlot.m_eInitialVariation);
  }
  CArrangerKit oKit;
  // Index bytes above their limit are lowered to it: 200 gives 14, and 9 gives 7. The 14 in byte
  // 38 is the limit itself and stays. Byte 64 belongs to the tenth drum remap, 55 + 9, and its 8
  // also becomes 7.
  std::vector<BYTE> v = Performance({{37, 200}, {38, 14}, {47, 5}, {55, 9}, {65, 4}, {75, 3}, {64, 8}});
  EXPECT_EQ(1, oKit.Cmd().SetStyle(v.data()));
  // The kit is stopped, so the style is activated at once and its values are read from the active
  // slot, not the pending one.
  const CStyleExtraData& rkoSlot = oKit.Handler().ActiveSlot();
  EXPECT_EQ(14, rkoSlot.m_abyFillRows[0]);
  EXPECT_EQ(14, rkoSlot.m_abyFillRows[1]);
  EXPECT_EQ(1, rkoSlot.m_abyKeyRangeEnables[0]);
  EXPECT_EQ(7, rkoSlot.m_atDrumRemaps[0].byDrumRemapTableIdx);
  EXPECT_EQ(3, rkoSlot.m_atDrumRemaps[0].bySnareDesigTableIdx);
  EXPECT_EQ(3, rkoSlot.m_atDrumRemaps[0].byKickDesigTableIdx);
  EXPECT_EQ(7, rkoSlot.m_atDrumRemaps[9].byDrumRemapTableIdx);
  // A performance whose resource cannot be locked answers 1 and activates nothing.
  std::vector<BYTE> vBad = Performance({{31, 9}});
  // The good performance also answered 1, so the answer cannot tell the two apart; the pending
  // slot has to be checked.
  EXPECT_EQ(1, oKit.Cmd().SetStyle(vBad.data()));
  EXPECT_FALSE(oKit.Handler().PendingSlot().IsResLocked());
}

TEST(RealTimeArrCmd, SetupRecordRoundTripsThroughTheActiveSlot) {
  CArrangerKit oKit;
  BYTE abySetup[ArrStyleSetup::knSize] = {};
  abySetup[ArrStyleSetup::knRow] = kbyPopRow;
  abySetup[ArrStyleSetup::knColumn] = kbyPopColumn;
  abySetup[ArrStyleSetup::knTempo] = 96;
  abySetup[ArrStyleSetup::knFillRows] = 12;
  abySetup[ArrStyleSetup::knTranspWindows] = 0xFB;
  abySetup[ArrStyleSetup::knKeyRangeEnables + 1] = 9;
  abySetup[ArrStyleSetup::knDrumRemaps + 3] = 2;
  // The result starts at 0xEEEE so that the 1 expected below must have been written by the
  // command. The record itself is passed by address and has to stay alive during the call.
  SArrSetStyleRequest tRequest{0xEEEE, reinterpret_cast<uintptr_t>(abySetup)};
  EXPECT_EQ(0, oKit.SendData(arrSetStyleSetup, &tRequest, sizeof tRequest));
  EXPECT_EQ(1u, tRequest.m_dwResult);
  BYTE abyBack[ArrStyleSetup::knSize];
  // Filled with a value that none of the compared bytes should have, so a byte left unwritten
  // shows up as a mismatch.
  std::memset(abyBack, 0x55, sizeof abyBack);
  EXPECT_EQ(0, oKit.SendValue(arrReadStyleSetup, reinterpret_cast<uintptr_t>(abyBack)));
  BYTE abyExpected[ArrStyleSetup::knSize];
  std::memcpy(abyExpected, abySetup, sizeof abyExpected);
  // An enable is stored as a flag, so the 9 sent comes back as 1.
  abyExpected[ArrStyleSetup::knKeyRangeEnables + 1] = 1;
  for (int i = 0; i < 8; ++i)
    if (i != 1) abyExpected[ArrStyleSetup::knKeyRangeEnables + i] = 0;
  abyExpected[ArrStyleSetup::knElement] = BYTE(oKit.Style().GetCurrStyElemType());
  for (int i : {int(ArrStyleSetup::knRow), int(ArrStyleSetup::knColumn), int(ArrStyleSetup::knTempo),
                int(ArrStyleSetup::knFillRows), int(ArrStyleSetup::knTranspWindows),
                int(ArrStyleSetup::knKeyRangeEnables + 1), int(ArrStyleSetup::knDrumRemaps + 3)})
    EXPECT_EQ(abyExpected[i], abyBack[i]) << "byte " << i;
}

TEST(RealTimeArrCmd, ElementLampReportsEvenWhatItDoesNotStore) {
  CArrangerKit oKit;
  oKit.Handler().ElemView().SetElemState(3, 7);
  EXPECT_EQ(0u, oKit.Handler().ElemView().GetElemState(3));
  // The signal packs the element above the state: 3 x 256 + 7 = 0x307. Comparing the whole list
  // also proves that it was sent once.
  EXPECT_EQ(std::vector<DWORD>{0x307}, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigElemLamp));
  const auto vUi = oKit.UiOf(10);
  ASSERT_EQ(1u, vUi.size());
  EXPECT_EQ(3u, vUi[0].param);
  EXPECT_EQ(7u, vUi[0].value);
}

}  // namespace
