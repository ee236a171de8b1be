// The element state machine as one table: presses, releases and time driven through a
// running (or stopped) fixture style, observed through the lamps and the current element.
#include "StyleTestKit.h"

#include <string>

#include "Varix/Libs/ArrLib/StyStates.h"
#include "Varix/Libs/ArrLib/Variator.h"

using namespace stytest;

namespace {

// m_n depends on the operation: an element number for opPress, opRelease and opElem, ticks for
// opAdvance and opChildTick, unused by opStart and opLamps, whose expectation is in m_anLamps.
enum EOp { opPress, opRelease, opAdvance, opStart, opLamps, opElem, opChildTick };
struct SStep {
  EOp m_eOp;
  int m_n = 0;
  std::map<int, int> m_anLamps = {};
};
// P(1), R(1) is a full tap. A P without its R leaves the button held, and another press is then
// ignored: after P(6), P(1), R(1) element 6 is still current.
SStep P(int e) { return {opPress, e}; }
SStep R(int e) { return {opRelease, e}; }
SStep A(int t) { return {opAdvance, t}; }
SStep Go() { return {opStart, 0}; }
// The map must name all lit lamps: it is compared whole with Lit(), which leaves out state 0, so
// an extra lit lamp fails the step as surely as a wrong state.
SStep L(std::map<int, int> an) { return {opLamps, 0, an}; }
SStep E(int e) { return {opElem, e}; }
SStep T(int t) { return {opChildTick, t}; }

struct SCase {
  std::string m_sName;
  int m_nInitialElem;
  int m_nInitialVar;
  // Goes to adwFillRow[0], the row used for fill 1. With row 0, variation 0 returns to itself;
  // with row 12, a fill pressed during variation 2 returns to element 1.
  DWORD m_dwFill1Row;
  bool m_bAutoFill;
  bool m_bPlayWholeIntro;
  // Ticks add up across the steps. A bar is 1536 ticks, so A(1400) lies in the last eighth, which
  // begins at 1344, and a further A(137) reaches 1537, one past the bar line, where the waiting
  // variation has taken over.
  std::vector<SStep> m_atSteps;
};

// Variations 1-3 two bars, intro 1 and fill 1 one bar, ending 1 two bars; 4/4.
const SCase kCases[] = {
    {"VariationInFirstBeatChangesAtOnce", 0, 0, 0, false, false, {Go(), A(200), P(1), R(1), L({{1, 4}}), E(1)}},
    {"VariationInLastEighthWaitsForTheBarLine", 0, 0, 0, false, false,
     {Go(), A(1400), P(1), L({{0, 2}, {1, 3}}), R(1), L({{0, 2}, {1, 1}}), E(0), A(137), L({{1, 4}}), E(1)}},
    {"PressingTheCurrentVariationCancelsThePendingChange", 0, 0, 0, false, false,
     {Go(), A(1400), P(1), R(1), P(0), R(0), L({{0, 4}}), A(200), E(0)}},
    {"FillPressedAndReleasedReturnsToTheVariation", 0, 0, 0, false, false,
     {Go(), P(6), L({{0, 3}, {6, 4}}), E(6), R(6), L({{0, 3}, {6, 2}}), A(1537), L({{0, 4}}), E(0)}},
    {"FillRowChoosesTheReturnVariation", 2, 2, 12, false, false,
     {Go(), P(6), R(6), L({{1, 3}, {6, 2}}), A(1537), L({{1, 4}}), E(1)}},
    {"PressingThePlayingFillAgainMakesItLoop", 0, 0, 0, false, false,
     {Go(), P(6), R(6), P(6), R(6), L({{0, 3}, {6, 4}}), A(1537), E(6), T(1)}},
    {"EndingPlaysToItsEndAndStopsOnTheReturnVariation", 0, 0, 0, false, false,
     {Go(), A(100), P(8), R(8), L({{0, 3}, {8, 2}}), A(3072 - 100 + 1), L({{0, 4}}), E(0)}},
    {"AutoFillPlaysTheFillOnTheWayToTheVariation", 0, 0, 0, true, false,
     {Go(), P(2), L({{2, 3}, {6, 4}}), E(6), R(2), L({{2, 3}, {6, 2}}), A(1537), L({{2, 4}}), E(2)}},
    {"SecondPressWhileAButtonIsHeldIsIgnored", 0, 0, 0, false, false,
     {Go(), P(6), P(1), R(1), L({{0, 3}, {6, 4}}), E(6)}},
    {"IntroChosenWhileStoppedPlaysFirst", 0, 0, 0, false, false,
     {P(4), R(4), L({{0, 3}, {4, 2}}), E(4), Go(), A(1000), E(4), A(537), L({{0, 4}}), E(0)}},
    {"WholeIntroHoldsAVariationUntilTheIntroEnds", 4, 0, 0, false, true,
     {Go(), A(600), P(1), R(1), L({{1, 3}, {4, 2}}), E(4), A(937), L({{1, 4}}), E(1)}},
};

void PrintTo(const SCase& rk, std::ostream* po) { *po << rk.m_sName; }

class StyleStateTest : public StyleTest, public ::testing::WithParamInterface<SCase> {};

TEST_P(StyleStateTest, LampsAndElementsFollowTheTable) {
  const SCase& rk = GetParam();
  // The owner's answers are set before Load, because the style asks for them through
  // GetInitialSettings and its starting element can be read as soon as Load returns.
  m_poOwner->m_tSettings.eInitialStyElem = static_cast<DWORD>(rk.m_nInitialElem);
  m_poOwner->m_tSettings.eInitialVariation = static_cast<DWORD>(rk.m_nInitialVar);
  m_poOwner->m_tSettings.adwFillRow[0] = rk.m_dwFill1Row;
  m_poOwner->m_bPlayWholeIntro = rk.m_bPlayWholeIntro;
  Load(MakeFourElemStyle());
  m_poStyle->SetAutoFill(rk.m_bAutoFill);
  int nStep = 0;
  for (const SStep& rkStep : rk.m_atSteps) {
    SCOPED_TRACE("step " + std::to_string(nStep++));
    switch (rkStep.m_eOp) {
      case opPress: m_poStyle->PressStyElem(rkStep.m_n); break;
      case opRelease: m_poStyle->ReleaseStyElem(rkStep.m_n); break;
      case opAdvance: Advance(static_cast<TTICK>(rkStep.m_n)); break;
      case opStart: Start(); break;
      case opLamps: EXPECT_EQ(rkStep.m_anLamps, m_poOwner->Lit()); break;
      case opElem: EXPECT_EQ(rkStep.m_n, m_poStyle->GetCurrStyElemType()); break;
      // After A(1537) in a looping one-bar fill the child is at 1537 - 1536 = 1, which shows that
      // it wrapped instead of running on.
      case opChildTick: EXPECT_EQ(TTICK(rkStep.m_n), m_poStyle->GetActiveChild()->GetCurrentTick()); break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StyleStateTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& ri) { return ri.param.m_sName; });

TEST_F(StyleTest, EndingStopsTheStyleTimerAndPausesThePlayer) {
  Load(MakeFourElemStyle());
  Start();
  m_poStyle->PressStyElem(elemEnding1);
  m_poStyle->ReleaseStyElem(elemEnding1);
  EXPECT_TRUE(m_poStyle->IsStopAtEnd());
  // Two bars are 3072 ticks; the extra tick carries the clock past the end. An ending pressed late
  // keeps its place in the bar: the table presses it at tick 100 and still expects the stop at
  // 3072, not 3172.
  Advance(3073);
  EXPECT_FALSE(m_poStyle->IsStopAtEnd());
  EXPECT_EQ(slotNotRunning, m_poStyle->GetActiveChild()->GetSlotState());
  EXPECT_EQ(&CStyle::CStateBase::LoopVar(), m_poStyle->GetState());
}

TEST_F(StyleTest, FillModeIsTheOwnersWithFills3And4) {
  Load(MakeFourElemStyle());
  m_poStyle->SetFillMode(1);
  EXPECT_EQ(1, m_poStyle->GetFillMode());
}

TEST_F(StyleTest, FillModeFallsBackToTwoFillsWithoutFills3And4) {
  stylefix::CStyleBuilder oBuilder = MakeFourElemStyle();
  // The builder is edited before Load, which turns it into bytes. The same SetFillMode(1) that
  // reads back unchanged in the test above now gives kiTwoFillMode.
  oBuilder.RemoveElement(stylefix::elemFill3);
  oBuilder.RemoveElement(stylefix::elemFill4);
  Load(oBuilder);
  m_poStyle->SetFillMode(1);
  EXPECT_EQ(CStyle::kiTwoFillMode, m_poStyle->GetFillMode());
}

// Stored style performances index tables: out-of-range values are brought into range.
TEST_F(StyleTest, InitialSettingsOutOfRangeAreClamped) {
  m_poOwner->m_tSettings.eInitialStyElem = 200;
  m_poOwner->m_tSettings.eInitialVariation = 7;
  for (DWORD& rdw : m_poOwner->m_tSettings.adwFillRow) rdw = 0xFFFFFFFF;
  // 250 comes back as 7 and both 9s as 3, so the first field has a higher ceiling than the other
  // two.
  m_poOwner->m_atDrumRemap[0] = {250, 9, 9};
  stylefix::CStyleBuilder oBuilder = MakeFourElemStyle();
  oBuilder.RemoveElement(stylefix::elemVariation4);
  Load(oBuilder);
  EXPECT_EQ(elemVariation1, m_poStyle->GetCurrStyElemType());
  EXPECT_EQ(0, m_poStyle->GetReturnVariation());
  const IVarOwnerBase::SVarParams& rkParams = m_poStyle->GetChoVar()->GetParams();
  EXPECT_EQ(7, rkParams.m_abyDrumRemap[0]);
  EXPECT_EQ(3, rkParams.m_abyDrumRemap[1]);
  EXPECT_EQ(3, rkParams.m_abyDrumRemap[2]);
  // Row 14 (3 3 3 3): after fill 1, variation 4, which this style lacks, so variation 1.
  m_poStyle->PressStyElem(elemFill1);
  EXPECT_EQ(0, m_poStyle->GetReturnVariation());
}

}  // namespace
