// The built-in count-in of a style without one: a click per beat with the owner's key and
// velocity, the drum track on the count-in sound meanwhile and back on its own after.
#include "StyleTestKit.h"

#include "Varix/Libs/ArrLib/ArrTrackBase.h"

using namespace stytest;
using tracktest::Msgs;
using tracktest::SMsg;

namespace {

class SeqCountInTest : public StyleTest {
 protected:
  // Notes of the drum track only.
  Msgs DrumNotes() {
    Msgs oNotes;
    for (const SMsg& m : TakeTrack(0))
      if (m.m_byCode == EVSC_NOTEON || m.m_byCode == EVSC_NOTEOFF) oNotes.push_back(m);
    return oNotes;
  }
};

TEST_F(SeqCountInTest, ClicksEachBeatThenRestoresTheDrumTrackSound) {
  Load(stylefix::MakePopStyle());
  CArrTrackBase& roDrum = *m_poRouter->GetArrTrack(0);
  roDrum.PutPreset({100, 0, 0, 25});  // the drum kit the player had chosen
  TakeTrack(0);
  m_poStyle->PressStyElem(elemCountIn);
  m_poStyle->ReleaseStyElem(elemCountIn);
  const Msgs oSound = TakeTrack(0);
  EXPECT_EQ(Msgs({{EVSC_CTRL_CHANGE, 0, 0, 120}, {EVSC_CTRL_CHANGE, 0, 32, 0}, {EVSC_PRG_CHANGE, 0, 0, 0}}), oSound);
  EXPECT_EQ(IStyOwner::lampLeaving, m_poStyle->GetLampStatus(elemCountIn));

  Start();
  const SMsg kOn = {EVSC_NOTEON, 0, 42, 90}, kOff = {EVSC_NOTEOFF, 0, 42, 64};
  for (TTICK tBeat = 0; tBeat < 4; ++tBeat) {
    Advance(384);
    EXPECT_EQ(Msgs({kOn, kOff}), DrumNotes()) << "beat " << tBeat;
  }
  // The measure is over: variation 1 takes over and the drum kit comes back.
  Advance(1);
  EXPECT_EQ(elemVariation1, m_poStyle->GetCurrStyElemType());
  EXPECT_EQ(IStyOwner::lampLooping, m_poStyle->GetLampStatus(elemVariation1));
  CArrTrackBase::STrackPreset tNow;
  roDrum.GetPreset(tNow);
  EXPECT_EQ((CArrTrackBase::STrackPreset{100, 0, 0, 25}), tNow);
}

TEST_F(SeqCountInTest, SilentPairKeepsTheBeatAndCarriedOverStartClicksOnTheBeatLines) {
  Load(stylefix::MakePopStyle());
  CSeqCountIn& roCountIn = m_poStyle->GetCountIn();
  roCountIn.GetNotes()[CSeqCountIn::noteFirstBeat] = {42, 0};
  m_poStyle->ImmediateSetStyElem(elemCountIn);
  ASSERT_EQ(&roCountIn, m_poStyle->GetActiveChild());
  Start();
  // The wheel plays tick t while it advances from t to t + 1.
  std::vector<TTICK> atClicks;
  for (TTICK t = 0; t < 1536; ++t) {
    Advance(1);
    for (const SMsg& m : DrumNotes())
      if (m.m_byCode == EVSC_NOTEON) atClicks.push_back(t);
  }
  EXPECT_EQ((std::vector<TTICK>{384, 768, 1152}), atClicks);
}

TEST_F(SeqCountInTest, BuiltInBreakChosenWhileStoppedPlaysItsNotesAtTheStart) {
  Load(stylefix::MakePopStyle());
  m_poStyle->ImmediateSetStyElem(elemBreak);
  EXPECT_EQ(CSeqCountIn::eBreakWaiting, m_poStyle->GetCountIn().GetBreakState());
  EXPECT_EQ(Msgs(), DrumNotes());
  Start();
  EXPECT_EQ(Msgs({{EVSC_NOTEON, 0, 36, 127}, {EVSC_NOTEOFF, 0, 36, 64}, {EVSC_NOTEON, 0, 42, 127},
                  {EVSC_NOTEOFF, 0, 42, 64}}),
            DrumNotes());
  Advance(1535);
  EXPECT_EQ(Msgs(), DrumNotes());
}

}  // namespace
