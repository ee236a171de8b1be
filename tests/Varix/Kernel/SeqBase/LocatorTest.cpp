/*
 * Checks the conversion between absolute ticks and measure, beat and tick under a changing meter.
 * A CLocator starts in 4/4 and counts from the tick and measure of its latest meter change, so the
 * tests apply changes first and convert afterwards. A beat is 1536 shifted right by the
 * denominator exponent, which makes a quarter 384 ticks and an eighth 192. Later tests cover the
 * measure count, the packed sign word, and meters or ticks that are refused.
 */
#include "Varix/Kernel/SeqBase/Locator.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/DiagnosticCapture.h"

namespace {

struct SMeterChange {
  CTimeSign oSign;
  TTICK tTick;
};

struct SLocatorCase {
  const char* pszName;
  std::vector<SMeterChange> aoChanges;
  TTICK tTick;
  WORD wMeasure, wBeat, wTick;
  TTICK tInMeasure;
};

void PrintTo(const SLocatorCase& roCase, std::ostream* pOs) { *pOs << roCase.pszName; }

CLocator LocatorAfter(const std::vector<SMeterChange>& aoChanges) {
  CLocator oLocator;
  // Changes must be listed in tick order: a tick before the last change asserts unless it is 0.
  for (const SMeterChange& roChange : aoChanges)
    EXPECT_TRUE(oLocator.ChangeTimeSign(roChange.oSign, roChange.tTick));
  return oLocator;
}

class LocatorTable : public ::testing::TestWithParam<SLocatorCase> {};

TEST_P(LocatorTable, TickToPositionAndBack) {
  const SLocatorCase& roCase = GetParam();
  // Off-bar changes in some cases print a message; it is captured and dropped here because a
  // separate test below checks its text.
  test::CaptureDiagnostics();
  const CLocator oLocator = LocatorAfter(roCase.aoChanges);
  test::CapturedDiagnostics();

  CLocator::SPosition oPos{};
  oLocator.GetPosition(oPos, roCase.tTick);
  EXPECT_EQ(oPos.m_wMeasure, roCase.wMeasure);
  EXPECT_EQ(oPos.m_wBeat, roCase.wBeat);
  EXPECT_EQ(oPos.m_wTick, roCase.wTick);
  EXPECT_EQ(oPos.m_byNumerator, oLocator.GetTimeSign().m_byNum);
  EXPECT_EQ(oPos.m_byDenomExp, oLocator.GetTimeSign().m_byDenomExp);
  EXPECT_EQ(oLocator.CalcInMeasTick(roCase.tTick), roCase.tInMeasure);
  // The way back must use the same starting point: in OffBarAt1000, measure 1, beat 0, tick 0 has
  // to give 1000, not 1536.
  EXPECT_EQ(oLocator.CalcAbsTick(oPos.m_wMeasure, oPos.m_wBeat, oPos.m_wTick), roCase.tTick);
}

// The second argument is the denominator's power of two: 3 stands for 8 and 4 for 16.
const CTimeSign k34(3, 2), k44(4, 2), k68(6, 3), k78(7, 3), k22(2, 1), k516(5, 4);

// In TwoOffBarChanges, 3/4 at tick 700 cuts measure 0 short and starts measure 1. The change to
// 2/2 comes 1252 ticks later, one measure of 1152 plus 100, so the broken measure 2 still counts
// and 2/2 starts measure 3. Another 1536 + 768 + 1 ticks lead to measure 4, beat 1, tick 1.
INSTANTIATE_TEST_SUITE_P(
    Meters, LocatorTable,
    ::testing::Values(
        SLocatorCase{"Default44Bar1", {}, 1920, 1, 1, 0, 384},
        SLocatorCase{"Default44Start", {}, 0, 0, 0, 0, 0},
        SLocatorCase{"SixEight", {{k68, 0}}, 1152 + 2 * 192 + 5, 1, 2, 5, 2 * 192 + 5},
        SLocatorCase{"ThreeFourThenFourFourOnBar", {{k34, 0}, {k44, 1152}}, 1152, 1, 0, 0, 0},
        SLocatorCase{"ThreeFourThenFourFourLater", {{k34, 0}, {k44, 2304}}, 2304 + 1536 + 400, 3, 1,
                     16, 400},
        SLocatorCase{"OffBarAt1000", {{k44, 1000}}, 1000, 1, 0, 0, 0},
        SLocatorCase{"OffBarAt1000Later", {{k44, 1000}}, 1000 + 1536 + 3 * 384 + 7, 2, 3, 7,
                     3 * 384 + 7},
        SLocatorCase{"OffBarThenOnBar", {{k44, 1000}, {k78, 1000 + 2 * 1536}}, 1000 + 3072 + 1344,
                     4, 0, 0, 0},
        SLocatorCase{"TwoOffBarChanges", {{k34, 700}, {k22, 700 + 1152 + 100}},
                     700 + 1252 + 1536 + 768 + 1, 4, 1, 1, 769},
        SLocatorCase{"FiveSixteenths", {{k516, 0}}, 480 * 3 + 96 * 4 + 95, 3, 4, 95, 479}),
    [](const ::testing::TestParamInfo<SLocatorCase>& roInfo) { return roInfo.param.pszName; });

TEST(Locator, OffBarChangePrintsAndNumbersFromNextMeasure) {
  CLocator oLocator;
  test::CaptureDiagnostics();
  EXPECT_TRUE(oLocator.ChangeTimeSign(CTimeSign(4, 2), 1000));
  EXPECT_EQ(test::CapturedDiagnostics(),
            "CLocator::ChangeTimeSign - Change of signature not aligned with measure\n");
  EXPECT_EQ(oLocator.GetSignMeasure(), 1);
  EXPECT_EQ(oLocator.GetSignTick(), 1000u);
}

TEST(Locator, ChangeAtTickZeroRestartsMeasureCount) {
  CLocator oLocator;
  ASSERT_TRUE(oLocator.ChangeTimeSign(CTimeSign(3, 2), 1152 * 4));
  ASSERT_EQ(oLocator.GetSignMeasure(), 3);
  // Going back to tick 0 is accepted although the last change was at 4608, three 4/4 measures in.
  ASSERT_TRUE(oLocator.ChangeTimeSign(CTimeSign(6, 3), 0));
  EXPECT_EQ(oLocator.GetSignMeasure(), 0);
  EXPECT_EQ(oLocator.GetSignTick(), 0u);
}

TEST(Locator, TickBeforeSignTickCountsBackWithCaution) {
  CLocator oLocator;
  ASSERT_TRUE(oLocator.ChangeTimeSign(CTimeSign(4, 2), 1536));
  test::CaptureDiagnostics();
  // Tick 100 lies 1436 before the change, and the current meter is run backwards: 1536 - 1436 =
  // 100. A whole measure back gives 0, not 1536.
  EXPECT_EQ(oLocator.CalcInMeasTick(100), 100u);
  EXPECT_EQ(oLocator.CalcInMeasTick(0), 0u);
  EXPECT_EQ(test::CapturedDiagnostics(),
            "CLocator::CalcInMeasTick(TTICK) - CAUTION: returned value is unsafe\n"
            "CLocator::CalcInMeasTick(TTICK) - CAUTION: returned value is unsafe\n");
}

TEST(Locator, SignWordPacksNumeratorExponentAndMeasure) {
  CLocator oLocator;
  EXPECT_EQ(oLocator.GetSignWord(), 0x00000204u);
  ASSERT_TRUE(oLocator.ChangeTimeSign(CTimeSign(6, 3), 1536 * 5));
  EXPECT_EQ(oLocator.GetSignWord(), 0x00050306u);
  EXPECT_EQ(CLocator::SignOfWord(0x12340507u), CTimeSign(7, 5));
  EXPECT_EQ(CLocator::MeasureOfWord(0x12340507u), 0x1234);
}

TEST(TimeSign, Lengths) {
  EXPECT_EQ(CTimeSign(6, 3).GetBeatLength(), 192u);
  EXPECT_EQ(CTimeSign(6, 3).GetMeasureLength(), 1152u);
  EXPECT_EQ(CTimeSign(1, 10).GetBeatLength(), 1u);
  // 1536 shifted by 10 is 1 and by 11 is 0. Exponent 200 must give 0 as well, though C++ leaves a
  // shift by more than the type's width undefined.
  EXPECT_EQ(CTimeSign(4, 11).GetBeatLength(), 0u);
  EXPECT_EQ(CTimeSign(4, 200).GetBeatLength(), 0u);
  EXPECT_EQ(CTimeSign(255, 0).GetMeasureLength(), 255u * 1536u);
}

// Meters from stored data that cannot be computed with are refused; the one in force stays.
TEST(Locator, RefusesMeterWithoutMeasureLength) {
  // Each has a zero numerator or an exponent that brings the beat to 0, so its measure would be 0
  // ticks long and finding a position would mean dividing by zero.
  const CTimeSign aoBad[] = {{0, 2}, {4, 11}, {4, 16}, {4, 32}, {4, 255}, {0, 0}};
  for (const CTimeSign& roBad : aoBad) {
    CLocator oLocator;
    ASSERT_TRUE(oLocator.ChangeTimeSign(CTimeSign(3, 2), 1152));
    test::CaptureDiagnostics();
    EXPECT_FALSE(oLocator.ChangeTimeSign(roBad, 2304));
    EXPECT_NE(test::CapturedDiagnostics().find("CLocator::ChangeTimeSign - Invalid"),
              std::string::npos);
    EXPECT_EQ(oLocator.GetTimeSign(), CTimeSign(3, 2));
    EXPECT_EQ(oLocator.GetSignTick(), 1152u);
    EXPECT_EQ(oLocator.GetSignMeasure(), 1);
    // Still 3/4 counted from 1152: 2309 - 1152 = 1157, which is 5 past one measure.
    EXPECT_EQ(oLocator.CalcInMeasTick(2304 + 5), 5u);
  }
}

TEST(LocatorDeathTest, ChangeBeforeSignTickAsserts) {
  CLocator oLocator;
  ASSERT_TRUE(oLocator.ChangeTimeSign(CTimeSign(4, 2), 1536));
  EXPECT_DEATH(oLocator.ChangeTimeSign(CTimeSign(3, 2), 100), "tAbsTick >= m_tSignTick");
}

TEST(LocatorDeathTest, PositionBeforeSignTickAsserts) {
  CLocator oLocator;
  ASSERT_TRUE(oLocator.ChangeTimeSign(CTimeSign(4, 2), 1536));
  CLocator::SPosition oPos{};
  // CalcInMeasTick answers such a tick with a caution, but GetPosition asserts.
  EXPECT_DEATH(oLocator.GetPosition(oPos, 100), "tAbsTick >= m_tSignTick");
}

}  // namespace
