// The style base: where a new element starts when it takes over from a playing one, the
// built-in elements, and resources it refuses.
#include "StyleTestKit.h"

#include <string>

#include "support/DiagnosticCapture.h"

using namespace stytest;

namespace {

// One row of the carry-over table: the new element is chosen when the playing one stands at m_tAt,
// and must then stand at m_tExpected. Where a row wraps to the measure, 2000 becomes 2000 - 1536 =
// 464; a two-bar ending of 3072 ticks leaves 2000 as it is.
struct SCarryCase {
  std::string m_sName;
  int m_nNewElem;
  DWORD m_dwChangeMode;
  TTICK m_tAt;
  TTICK m_tExpected;
};

// Variations two bars (3072 ticks), fill 1 one bar, ending 1 two bars; 4/4 (1536).
const SCarryCase kCarryCases[] = {
    {"Mode3VariationKeepsThePosition", elemVariation2, 3, 700, 700},
    {"Mode3VariationKeepsThePositionInTheSecondBar", elemVariation2, 3, 2000, 2000},
    {"Mode0VariationKeepsThePositionInTheMeasure", elemVariation2, 0, 700, 700},
    {"Mode0VariationStartsInItsFirstMeasure", elemVariation2, 0, 2000, 464},
    {"Mode1OneMeasureFillTakesThePositionInTheMeasure", elemFill1, 1, 2000, 464},
    {"Mode1TwoBarEndingTakesThePositionModItsLength", elemEnding1, 1, 2000, 2000},
};

class StyBaseCarryTest : public StyleTest, public ::testing::WithParamInterface<SCarryCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SCarryCase. Failures then show the row's name instead of its raw bytes.
void PrintTo(const SCarryCase& rk, std::ostream* po) { *po << rk.m_sName; }

TEST_P(StyBaseCarryTest, NewElementStartsWhereThePositionCarriesOver) {
  const SCarryCase& rk = GetParam();
  stylefix::CStyleBuilder oBuilder = MakeFourElemStyle();
  // The mode belongs to the element that takes over, and it has to be set before Load, which works
  // from the builder's data.
  oBuilder.Element(static_cast<stylefix::EStyElem>(rk.m_nNewElem)).dwChangeMode = rk.m_dwChangeMode;
  Load(oBuilder);
  Start();
  Advance(rk.m_tAt);
  // Guards the premise: the playing element must not have wrapped yet, or the expected positions
  // would be measured from the wrong tick.
  ASSERT_EQ(rk.m_tAt, m_poStyle->GetActiveChild()->GetCurrentTick());
  m_poStyle->ImmediateSetStyElem(rk.m_nNewElem);
  EXPECT_EQ(rk.m_nNewElem, m_poStyle->GetCurrStyElemType());
  EXPECT_EQ(rk.m_tExpected, m_poStyle->GetActiveChild()->GetCurrentTick());
  // And it plays on from there.
  Advance(10);
  EXPECT_EQ(rk.m_tExpected + 10, m_poStyle->GetActiveChild()->GetCurrentTick());
}

// The row's name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, StyBaseCarryTest, ::testing::ValuesIn(kCarryCases),
                         [](const ::testing::TestParamInfo<SCarryCase>& ri) { return ri.param.m_sName; });

TEST_F(StyleTest, BuiltInElementsTakeTheMeterOfTheFirstElement) {
  Load(stylefix::MakeWaltzStyle());
  const SStyleElement* pktCountIn = m_poStyle->AvailableStyElemPtr(elemCountIn);
  ASSERT_NE(nullptr, pktCountIn);
  EXPECT_TRUE(m_poStyle->IsDefaultStyElem(pktCountIn));
  EXPECT_EQ(3, pktCountIn->m_byNumerator);
  // The numerator 3 sits in the low byte and the denominator exponent 2 in the high byte, 2^2
  // being the 4 of 3/4.
  EXPECT_EQ(0x0203, m_poStyle->GetDefaultTimeSign());
  // The built-in break lasts one measure, 3 beats of 384 ticks = 1152; variation 1 below has two
  // measures, 2304.
  EXPECT_EQ(1152u, m_poStyle->GetChoVarDuration(elemBreak, CChord::NoChord()));
  // Unlike the count-in and the break, an absent ending has no built-in to take its place, so the
  // answer is null.
  EXPECT_EQ(nullptr, m_poStyle->AvailableStyElemPtr(elemEnding3));
  EXPECT_EQ(2304u, m_poStyle->GetChoVarDuration(elemVariation1, CChord::NoChord()));
}

TEST_F(StyleTest, ChordChangeDuringTheCountInOnlyRemembersTheChord) {
  Load(stylefix::MakePopStyle());
  m_poStyle->ImmediateSetStyElem(elemCountIn);
  // Kept to show that the count-in goes on with the same chord variation although the stored chord
  // changes.
  const WORD hBefore = m_poStyle->GetChoVarHandle();
  const CChord oMinor(CChord::EChordType(9), 2, 2);
  m_poStyle->SetChord(oMinor, 0);
  EXPECT_EQ(oMinor.GetWord(), m_poStyle->GetChord().GetWord());
  EXPECT_EQ(hBefore, m_poStyle->GetChoVarHandle());
  // The next regular element picks the minor chord variation.
  m_poStyle->ImmediateSetStyElem(elemVariation1);
  const SStyleElement* pktVar = m_poStyle->AvailableStyElemPtr(elemVariation1);
  // The choice takes two steps: the chord type indexes abyChordTable, and the entry found there
  // indexes ahChoVar, which holds the handle.
  EXPECT_EQ(pktVar->ahChoVar[pktVar->abyChordTable[9]], m_poStyle->GetChoVarHandle());
  // Type 0 must lead to another handle, otherwise the check above would also pass if the
  // remembered chord had been ignored.
  EXPECT_NE(pktVar->ahChoVar[pktVar->abyChordTable[0]], m_poStyle->GetChoVarHandle());
}

TEST_F(StyleTest, ChordChangeWhilePlayingSwitchesTheChordVariationInPlace) {
  Load(stylefix::MakePopStyle());
  const SStyleElement* pktVar = m_poStyle->AvailableStyElemPtr(elemVariation1);
  const WORD hMajor = pktVar->ahChoVar[pktVar->abyChordTable[0]];
  const WORD hMinor = pktVar->ahChoVar[pktVar->abyChordTable[9]];
  // Without two different handles the switch below could not be told from no switch at all.
  ASSERT_NE(hMajor, hMinor);
  Start();
  Advance(1000);
  m_poStyle->SetChord(CChord(CChord::EChordType(9), 2, 2), 0);
  EXPECT_EQ(hMinor, m_poStyle->GetChoVarHandle());
  // The new chord variation goes on at tick 1000 and the slot keeps running; a restart would show
  // tick 0 here.
  EXPECT_EQ(1000u, m_poStyle->GetActiveChild()->GetCurrentTick());
  EXPECT_EQ(slotRunning, m_poStyle->GetActiveChild()->GetSlotState());
  // Another minor type keeps the chord variation; no chord keeps it too.
  m_poStyle->SetChord(CChord(CChord::EChordType(8), 4, 4), 0);
  m_poStyle->SetChord(CChord::NoChord(), 0);
  EXPECT_EQ(hMinor, m_poStyle->GetChoVarHandle());
  Advance(100);
  EXPECT_EQ(1100u, m_poStyle->GetActiveChild()->GetCurrentTick());
  EXPECT_TRUE(m_poStyle->GetPrevChord().IsNull());
}

// A style read from a stream open for writing is editable in its own memory.
TEST_F(StyleTest, KeyRangeEditsKeepElevenKeysAndPresetEditsNeedAnEditableStyle) {
  Load(stylefix::MakePopStyle());
  EXPECT_FALSE(m_poStyle->EditSet_KeyRangeHigh(60, elemVariation1, 2));
  // The style lets go of its data before the stream under it is closed and opened again over the
  // same bytes.
  m_poStyle->ReleaseResource();
  m_oStream.Close();
  m_oStream.Open(CMStream::omWrite, m_abyRes.data(), static_cast<DWORD>(m_abyRes.size()));
  // Reading into an existing object answers that same object, so m_poStyle stays valid for the
  // edits below.
  ASSERT_EQ(m_poStyle, CDMSerial::ReadObject(m_poStyle, m_oStream));
  // The high end must stay at least 11 above the low end. With the low end at 0, the requested 5
  // is stored as 11, and the call still answers true.
  EXPECT_TRUE(m_poStyle->EditSet_KeyRangeHigh(5, elemVariation1, 2));
  EXPECT_EQ(11, m_poStyle->EditGet_KeyRangeHigh(elemVariation1, 2));
  EXPECT_EQ(0, m_poStyle->EditGet_KeyRangeLow(elemVariation1, 2));
  // The low end stops at 127 - 11 = 116, so 120 becomes 116, and the high end is pushed up from 11
  // to 127 to keep the distance.
  EXPECT_TRUE(m_poStyle->EditSet_KeyRangeLow(120, elemVariation1, 2));
  EXPECT_EQ(116, m_poStyle->EditGet_KeyRangeLow(elemVariation1, 2));
  EXPECT_EQ(127, m_poStyle->EditGet_KeyRangeHigh(elemVariation1, 2));
  // Program 128 is one past the MIDI range of 0 to 127, and track 8 in the next call is one past
  // the last track, 7. Both are refused rather than clamped, unlike the key ranges.
  EXPECT_FALSE(m_poStyle->EditSet_Program(128, elemVariation1, 2));
  EXPECT_FALSE(m_poStyle->EditSet_Program(5, elemVariation1, 8));
  // Empties what track 2 has sent so far, so that the last check sees the message of the
  // expression edit alone.
  TakeTrack(2);
  EXPECT_TRUE(m_poStyle->EditSet_Expression(90, elemVariation1, 2));
  EXPECT_EQ(90, m_poStyle->EditGet_Expression(elemVariation1, 2));
  EXPECT_EQ(tracktest::Msgs({{EVSC_CTRL_CHANGE, 2, 11, 90}}), TakeTrack(2));
}

TEST_F(StyleTest, TruncatedResourceIsRefusedWithADiagnostic) {
  std::vector<uint8_t> abyRes = stylefix::MakePopStyle().Build();
  // Leaves the resource ending inside its header, long before either pool begins.
  abyRes.resize(2000);
  CStyle oStyle;
  CBufStream oStream;
  oStream.OpenRead(abyRes.data(), static_cast<DWORD>(abyRes.size()));
  test::CaptureDiagnostics();
  EXPECT_EQ(nullptr, CDMSerial::ReadObject(&oStyle, oStream));
  EXPECT_NE(std::string::npos, test::CapturedDiagnostics().find("CStyBase::Read - Resource ends inside"));
  // A refused read must not leave a half-loaded style: it reports itself as not loaded and offers
  // no element.
  EXPECT_FALSE(oStyle.IsLoaded());
  EXPECT_FALSE(oStyle.IsAvailable(elemVariation1));
}

TEST_F(StyleTest, WritingAStyleWithoutDataWritesTheDefaultHeader) {
  CStyle oStyle;
  std::vector<BYTE> abyOut(8192);
  CBufStream oStream;
  oStream.Open(CMStream::omWrite, abyOut.data(), static_cast<DWORD>(abyOut.size()));
  ASSERT_TRUE(oStyle.WriteObject(oStream));
  SStyleResData tHeader;
  // The header starts at byte 4, after the class id and its padding. It is copied out, so the
  // output buffer needs no special alignment.
  std::memcpy(&tHeader, abyOut.data() + 4, sizeof(tHeader));
  // The samples lie at different elements and array positions, so a default that filled only the
  // first entries would fail.
  EXPECT_EQ(4u, tHeader.adwTransposeEnable[7]);
  EXPECT_EQ(elemUndefined, tHeader.atStyElems[3].m_byType);
  EXPECT_EQ(127, tHeader.atStyElems[3].atKeyRange[5].m_byHigh);
  EXPECT_EQ(0xFFFF, tHeader.atStyElems[14].ahChoVar[5]);
  EXPECT_EQ(4u, tHeader.atStyElems[0].adwStringRangeSecond[0]);
}

}  // namespace
