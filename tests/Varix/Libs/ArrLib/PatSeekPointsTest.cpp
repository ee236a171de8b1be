// Seeks from the seek points of a pattern's stream against seeks that replay it from the
// start: for every pattern of every chord variation of the fixture styles, at every tick of
// the pattern, the same answer, held notes (with their transposition and redundancy),
// controller state, program, pitch bend and pressure, the same next event list and its tick,
// and the same messages.
#include "Varix/Libs/ArrLib/PatSeekPoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "Varix/Libs/ArrLib/PatBase.h"
#include "stylefix/DemoStyles.h"
#include "support/PlaybackKit.h"

namespace {

namespace sf = stylefix;

// Repeated strikes of held keys, overlapping notes, every controller-like code, RPN and
// data-entry sequences, sounds, and a spurious meta event late in the pattern (points end
// before it: the replay past it reports it).
sf::CStyleBuilder MakeKnottyStyle() {
  sf::CStyleBuilder oBuilder;
  sf::SChoVarDesc tChoVar;
  sf::CPatternStream oStream(1536);
  oStream.Program(0, 5).Control(0, 7, 90).Control(0, 101, 0).Control(0, 100, 0).Control(0, 6, 2);
  for (uint32_t t = 0; t < 1200; t += 24) {
    const uint8_t byKey = static_cast<uint8_t>(60 + (t / 24) % 5);
    oStream.NoteOn(t, byKey, static_cast<uint8_t>(40 + t % 80));
    if (t % 72 == 0) oStream.NoteOff(t + 100, byKey);  // the rest stay held, struck again
    if (t % 96 == 0) oStream.Control(t, 11, static_cast<uint8_t>(t % 128)).PitchBend(t + 1, 3, 64 + t % 60);
    if (t % 240 == 0) oStream.Control(t, 100, 1).Control(t, 6, 64).ChannelPressure(t + 2, 70).KeyPressure(t, byKey, 9);
    if (t % 480 == 0) oStream.ModeMessage(t + 5, 123, 0).SoundOn(t + 3, 70, 90).SoundOff(t + 40, 70, 64);
  }
  oStream.Program(700, 9);
  oStream.Meta(1300, 0x01, {'x'});
  oStream.NoteOn(1400, 72, 100).NoteOff(1500, 72);
  oBuilder.AddPattern(tChoVar, sf::EPatKind::Accomp, sf::trkAccomp1, std::move(oStream), sf::MakeChord(0, 0, 0));
  sf::CPatternStream oBass(1536);
  for (uint32_t t = 0; t < 1536; t += 96) oBass.NoteOn(t, 36, 100).NoteOff(t + 90, 36);
  oBuilder.AddPattern(tChoVar, sf::EPatKind::Bass, sf::trkBass, std::move(oBass), sf::MakeChord(0, 0, 0));
  tChoVar.oControl = sf::CStyleBuilder::StartAllControlTrack(1536, 2);
  sf::SElementDesc& rtElem = oBuilder.Element(sf::elemVariation1);
  rtElem.ahChoVar[0] = oBuilder.AddChoVar(std::move(tChoVar));
  return oBuilder;
}

// What a seek leaves behind.
struct SAfterSeek {
  TTICK tAnswer = 0;
  TTICK tTarget = 0;
  std::vector<DWORD> adwHeld;
  std::vector<BYTE> abyControls;
  std::vector<DWORD> adwNext;  // the words of each event of the next list
  TTICK tNextDelta = 0;
  TTICK tCurrTick = 0;
  bool operator==(const SAfterSeek& o) const {
    return tAnswer == o.tAnswer && tTarget == o.tTarget && adwHeld == o.adwHeld && abyControls == o.abyControls &&
           adwNext == o.adwNext && tNextDelta == o.tNextDelta && tCurrTick == o.tCurrTick;
  }
};

std::string Describe(const SAfterSeek& rk) {
  std::string s = "answer " + std::to_string(rk.tAnswer) + " target " + std::to_string(rk.tTarget) + " held";
  for (DWORD dw : rk.adwHeld) s += " " + std::to_string(dw);
  s += " controls";
  for (size_t u = 0; u < rk.abyControls.size(); ++u)
    if (rk.abyControls[u] != 0xFF) s += " " + std::to_string(u) + "=" + std::to_string(rk.abyControls[u]);
  s += " next";
  for (DWORD dw : rk.adwNext) s += " " + std::to_string(dw);
  return s + " delta " + std::to_string(rk.tNextDelta) + " at " + std::to_string(rk.tCurrTick);
}

SAfterSeek SeekAndLook(CPatBase& roPattern, TTICK tTarget) {
  CTrackBase& roTrack = *roPattern.GetTrack();
  roTrack.ClearNotes();
  roTrack.GetCtrlTracer().Reset();
  SAfterSeek t;
  t.tTarget = tTarget;
  t.tAnswer = roPattern.Seek(t.tTarget, seekModeNormal);
  const CNoteTracerTransposer& rkHeld = roTrack.GetNoteTransposer();
  for (uint32_t u = 0; u < rkHeld.GetCount(); ++u) t.adwHeld.push_back(rkHeld.GetNote(u).GetPacked());
  const CControllerTracer& rkCtrls = roTrack.GetCtrlTracer();
  for (BYTE by = 0; by < 128; ++by) t.abyControls.push_back(rkCtrls.GetCtrl(by));
  t.abyControls.push_back(rkCtrls.GetChnPressure());
  t.abyControls.push_back(rkCtrls.GetPitchBendMSB());
  t.abyControls.push_back(rkCtrls.GetPitchBendLSB());
  const SProgramRecord& rkProgram = rkCtrls.GetProgramRecord();
  for (BYTE by : {rkProgram.m_byMIDIProtocol, rkProgram.m_byBankMSB, rkProgram.m_byBankLSB, rkProgram.m_byProgram,
                  rkProgram.m_byTransposable})
    t.abyControls.push_back(by);
  CDecBase& roDecoder = *roPattern.GetDecoder();
  CLinkedEvent* poNext = nullptr;
  t.tNextDelta = roDecoder.ExtractEvents(poNext);
  t.tCurrTick = roDecoder.GetCurrentTick();
  for (const CLinkedEvent* po = poNext; po; po = po->Next()) {
    t.adwNext.push_back(po->GetDW1());
    // A channel message leaves its second word as the pool had it.
    if (po->GetClass() != EC_CHMSG || po->GetCode() == EVSC_NOTE || po->GetCode() == EVSC_SOUND)
      t.adwNext.push_back(po->GetDW2());
  }
  if (poNext) CLinkedEvent::FreeList(poNext);
  return t;
}

struct SStyleCase {
  const char* pszName;
  sf::CStyleBuilder (*pfnMake)();
};

class PatSeekPointsTest : public testing::TestWithParam<SStyleCase> {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    m_poModule = &playback::StartKernel();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    CPatSeekPoints::Shared().SetEnabled(true);
    playback::StopKernel();
  }
  playback::CArrangerStandIn* m_poModule = nullptr;
};

TEST_P(PatSeekPointsTest, EverySeekFromThePointsEndsAsTheReplayFromTheStart) {
  const std::vector<uint8_t> abyRes = GetParam().pfnMake().Build();
  playback::CStyleOwner oOwner(*m_poModule);
  ASSERT_TRUE(oOwner.Load(abyRes.data(), static_cast<DWORD>(abyRes.size())));
  unsigned uPatterns = 0;
  for (int nElem = 0; nElem < 15; ++nElem) {
    for (int nType : {0, 7}) {  // a major and a minor chord, which may play another chord variation
      const CChord oChord(static_cast<CChord::EChordType>(nType), 2, 2, 0);
      testing::internal::CaptureStdout();
      const bool bSelected = oOwner.Select(static_cast<EStyElemType>(nElem), oChord);
      testing::internal::GetCapturedStdout();
      if (!bSelected) continue;
      CVariator& roPlayer = oOwner.Player();
      for (unsigned uPat = 0; uPat < roPlayer.GetNumPatterns(); ++uPat) {
        CPatBase& roPattern = *roPlayer.GetPatData(uPat).poPattern;
        if (!roPattern.UsesSeekPoints() || !roPattern.GetDecoder()) continue;
        SCOPED_TRACE(testing::Message() << "element " << nElem << ", chord type " << nType << ", pattern " << uPat);
        const TTICK tLength = roPattern.GetDuration();
        std::vector<SAfterSeek> atReplayed, atFromPoints;
        std::string sReplayed, sFromPoints;
        CPatSeekPoints::Shared().SetEnabled(false);
        testing::internal::CaptureStdout();
        for (TTICK t = 0; t < tLength; ++t) atReplayed.push_back(SeekAndLook(roPattern, t));
        sReplayed = testing::internal::GetCapturedStdout();
        CPatSeekPoints::Shared().SetEnabled(true);
        testing::internal::CaptureStdout();
        for (TTICK t = 0; t < tLength; ++t) atFromPoints.push_back(SeekAndLook(roPattern, t));
        sFromPoints = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sReplayed, sFromPoints);
        for (TTICK t = 0; t < tLength; ++t) {
          if (!(atReplayed[t] == atFromPoints[t])) {
            ADD_FAILURE() << "seek to " << t << " differs: " << Describe(atReplayed[t]) << " | " << Describe(atFromPoints[t]);
            break;
          }
        }
        ++uPatterns;
      }
    }
  }
  EXPECT_GT(uPatterns, 0u);
}

INSTANTIATE_TEST_SUITE_P(FixtureStyles, PatSeekPointsTest,
                         testing::Values(SStyleCase{"Pop", &sf::MakePopStyle}, SStyleCase{"Waltz", &sf::MakeWaltzStyle},
                                         SStyleCase{"Guitar", &sf::MakeGuitarStyle},
                                         SStyleCase{"Knotty", &MakeKnottyStyle}),
                         [](const testing::TestParamInfo<SStyleCase>& rkInfo) { return rkInfo.param.pszName; });

// A seek near the end of a pattern starts from a point close to its target, not from the
// pattern start.
TEST_F(PatSeekPointsTest, AFarSeekStartsFromTheNearestPoint) {
  const std::vector<uint8_t> abyRes = MakeKnottyStyle().Build();
  playback::CStyleOwner oOwner(*m_poModule);
  ASSERT_TRUE(oOwner.Load(abyRes.data(), static_cast<DWORD>(abyRes.size())));
  ASSERT_TRUE(oOwner.Select(elemVariation1, CChord(static_cast<CChord::EChordType>(0), 0, 0, 0)));
  CPatBase& roBass = *oOwner.Player().GetPatData(1).poPattern;
  roBass.Seek(1000, seekModeNormal);  // makes the points
  auto* poDecoder = static_cast<CDecProp*>(roBass.GetDecoder()->QueryType(&CDecProp::sm_kbyTypeKey));
  ASSERT_NE(poDecoder, nullptr);
  const CPatSeekPoints::SStream* pktStream = CPatSeekPoints::Shared().Find(*poDecoder);
  ASSERT_NE(pktStream, nullptr);
  const CPatSeekPoints::SPoint* pktPoint = CPatSeekPoints::Shared().Nearest(*pktStream, 1500);
  ASSERT_NE(pktPoint, nullptr);
  EXPECT_LT(pktPoint->m_tCurrTick, 1500u);  // the replay from it takes at most one list more
  EXPECT_GT(pktPoint->m_tTick, 1500u - 96 * (CPatSeekPoints::kuEventsPerPoint / 2 + 1));
  EXPECT_EQ(CPatSeekPoints::Shared().Nearest(*pktStream, 0), nullptr);
}

// The stream decoders of a style's pool, read anew (the caller deletes the objects).
class CPoolStreams {
 public:
  explicit CPoolStreams(CSerializedObjPool& roPool) {
    for (DWORD dw = 0; dw < roPool.GetObjectCount(); ++dw) {
      CDMSerial* po = roPool.ReadObject(static_cast<CSerializedObjPool::HObjHandle>(dw));
      m_apoObjects.push_back(po);
      auto* poBase = dynamic_cast<CDecBase*>(po);
      auto* poDecoder = poBase ? static_cast<CDecProp*>(poBase->QueryType(&CDecProp::sm_kbyTypeKey)) : nullptr;
      if (poDecoder && poDecoder->GetDataLength() != 0) m_apoDecoders.push_back(poDecoder);
    }
  }
  ~CPoolStreams() {
    for (CDMSerial* po : m_apoObjects) delete po;
  }
  const std::vector<CDecProp*>& Decoders() const { return m_apoDecoders; }
  unsigned Held() const {
    unsigned u = 0;
    for (CDecProp* po : m_apoDecoders) u += CPatSeekPoints::Shared().Holds(*po) ? 1 : 0;
    return u;
  }
  // Every stream's points, held notes and controller-like events, in words.
  std::vector<DWORD> Points() const {
    CPatSeekPoints& ro = CPatSeekPoints::Shared();
    std::vector<DWORD> v;
    for (CDecProp* po : m_apoDecoders) {
      const CPatSeekPoints::SStream* pkt = ro.Find(*po);
      if (pkt == nullptr) {
        v.push_back(0xFFFFFFFFu);
        continue;
      }
      v.push_back(pkt->m_dwPoints);
      for (DWORD dw = 0; dw < pkt->m_dwPoints; ++dw) {
        const CPatSeekPoints::SPoint& rk = ro.Points(*pkt)[dw];
        v.insert(v.end(), {rk.m_tTick, rk.m_tCurrTick, rk.m_dwPackOffset, rk.m_wControls, rk.m_byTrack, rk.m_byNotes});
        v.insert(v.end(), ro.Notes(rk), ro.Notes(rk) + rk.m_byNotes);
      }
      v.insert(v.end(), ro.Controls(*pkt), ro.Controls(*pkt) + pkt->m_dwControls);
    }
    return v;
  }

 private:
  std::vector<CDMSerial*> m_apoObjects;
  std::vector<CDecProp*> m_apoDecoders;
};

// A scheduled pool is scanned in steps that stop after any list, a stream at most finished
// in each; a seek meanwhile finds no points and scans nothing. The points are those that one
// whole scan of each stream makes.
TEST_F(PatSeekPointsTest, AScheduledPoolGetsThePointsOfAWholeScanInSteps) {
  CPatSeekPoints& roPoints = CPatSeekPoints::Shared();
  for (sf::CStyleBuilder (*pfnMake)() : {&sf::MakePopStyle, &sf::MakeGuitarStyle, &MakeKnottyStyle}) {
    const std::vector<uint8_t> abyRes = pfnMake().Build();
    playback::CStyleOwner oOwner(*m_poModule);
    ASSERT_TRUE(oOwner.Load(abyRes.data(), static_cast<DWORD>(abyRes.size())));
    const CPoolStreams oStreams(*oOwner.GetDecoderPool());
    ASSERT_GT(oStreams.Decoders().size(), 1u);
    roPoints.Clear();
    roPoints.Schedule(*oOwner.GetDecoderPool());
    for (CDecProp* po : oStreams.Decoders()) EXPECT_EQ(roPoints.Find(*po), nullptr);
    EXPECT_EQ(oStreams.Held(), 0u);
    unsigned uSteps = 0, uHeld = 0;
    while (roPoints.Build(1)) {
      const unsigned uNow = oStreams.Held();
      EXPECT_LE(uNow, uHeld + 1);
      uHeld = uNow;
      ++uSteps;
    }
    EXPECT_FALSE(roPoints.IsBuilding());
    EXPECT_EQ(oStreams.Held(), oStreams.Decoders().size());
    EXPECT_GT(uSteps, oStreams.Decoders().size());
    const std::vector<DWORD> adwInSteps = oStreams.Points();
    roPoints.Clear();
    EXPECT_EQ(oStreams.Held(), 0u);
    EXPECT_EQ(oStreams.Points(), adwInSteps);  // each stream scanned whole at its first seek
  }
}

// The engine's tick steps the schedule on, but not the tick that scheduled it, one with input
// waiting, or one that sought a pattern.
TEST_F(PatSeekPointsTest, ABusyTickTakesNoStep) {
  CPatSeekPoints& roPoints = CPatSeekPoints::Shared();
  const std::vector<uint8_t> abyRes = sf::MakePopStyle().Build();
  playback::CStyleOwner oOwner(*m_poModule);
  ASSERT_TRUE(oOwner.Load(abyRes.data(), static_cast<DWORD>(abyRes.size())));
  const CPoolStreams oStreams(*oOwner.GetDecoderPool());
  CDecProp& roSought = *oStreams.Decoders().front();
  const auto fnSchedule = [&] {
    roPoints.Clear();
    roPoints.Schedule(*oOwner.GetDecoderPool());
    roPoints.Step(false);  // the scheduling tick
  };
  fnSchedule();
  unsigned uSteps = 0;
  for (; roPoints.IsBuilding(); ++uSteps) roPoints.Step(false);
  ASSERT_GE(uSteps, 2u);
  fnSchedule();
  for (unsigned u = 0; u + 1 < uSteps; ++u) {
    roPoints.Step(true);
    roPoints.Find(roSought);
    roPoints.Step(false);
    roPoints.Step(false);
  }
  EXPECT_TRUE(roPoints.IsBuilding());
  roPoints.Step(false);
  EXPECT_FALSE(roPoints.IsBuilding());
  EXPECT_EQ(oStreams.Held(), oStreams.Decoders().size());
}

}  // namespace
