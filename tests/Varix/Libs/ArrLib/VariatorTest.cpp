// The chord-variation player and its pattern players in the running kernel: seek positions
// from the control track, levels, repeated starts, and the pattern players' own seeks and
// faults.
#include <gtest/gtest.h>

#include "stylefix/DemoStyles.h"
#include "support/DiagnosticCapture.h"
#include "support/PlaybackKit.h"

namespace {

using stylefix::CPatternStream;

CChord CMajor() { return CChord(static_cast<CChord::EChordType>(0), 0, 0, 0); }

class VariatorTest : public testing::Test {
 protected:
  void SetUp() override {
    test::CaptureDiagnostics();
    m_poModule = &playback::StartKernel();
    test::CapturedDiagnostics();
  }
  void TearDown() override {
    delete m_poOwner;
    playback::StopKernel();
  }
  // Variation 1 of a style whose one chord variation has the given control track and
  // one accompaniment pattern per stream.
  void Load(CPatternStream oControl, const std::vector<CPatternStream>& rvPatterns) {
    stylefix::CStyleBuilder oBuilder;
    stylefix::SChoVarDesc tChoVar;
    for (const CPatternStream& ro : rvPatterns)
      oBuilder.AddPattern(tChoVar, stylefix::EPatKind::Accomp, stylefix::trkAccomp1, ro, stylefix::MakeChord(0, 0, 0));
    tChoVar.oControl = oControl;
    oBuilder.Element(stylefix::elemVariation1).ahChoVar[0] = oBuilder.AddChoVar(std::move(tChoVar));
    m_abyRes = oBuilder.Build();
    m_poOwner = new playback::CStyleOwner(*m_poModule);
    ASSERT_TRUE(m_poOwner->Load(m_abyRes.data(), static_cast<DWORD>(m_abyRes.size())));
    ASSERT_TRUE(m_poOwner->Select(elemVariation1, CMajor()));
  }
  CVariator& Player() { return m_poOwner->Player(); }
  CPatBase& Pattern(unsigned u) { return *Player().GetPatData(u).poPattern; }

  playback::CArrangerStandIn* m_poModule = nullptr;
  playback::CStyleOwner* m_poOwner = nullptr;
  std::vector<uint8_t> m_abyRes;
};

CPatternStream Notes(uint32_t dwLength, std::vector<uint32_t> vTicks) {
  CPatternStream o(dwLength);
  for (uint32_t dw : vTicks) o.Note(dw, 60, 90, 10, stylefix::trkAccomp1);
  return o;
}

// Patterns 0-2 start at 0; pattern 3 at 768 from its own tick 96; pattern 0 is started
// again at 384 from tick 50, which changes nothing.
TEST_F(VariatorTest, SeekPositionsFollowTheControlTrack) {
  CPatternStream oControl(3072);
  oControl.StartPattern(0, 0).StartPattern(0, 1).StartPattern(0, 2).StartPattern(384, 0, 50).StartPattern(768, 3, 96);
  Load(oControl, {Notes(1536, {0}), Notes(1536, {0}), Notes(1536, {0}), Notes(1536, {0})});
  const struct {
    TTICK m_tSeek;
    TTICK m_tAnswer;               // to the next control event
    std::vector<TTICK> m_vPositions;  // each pattern's own position; 0xFFFFFFFF: not playing
  } atCases[] = {
      {1000, 2072, {1000, 1000, 1000, 328}},
      {768, 0, {768, 768, 768, 0xFFFFFFFFu}},  // the start at 768 is left for OnHappen
      {500, 268, {500, 500, 500, 0xFFFFFFFFu}},
      {2000, 1072, {464, 464, 464, 1328}},  // positions reduced by the length
      {0, 0, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  for (const auto& rtCase : atCases) {
    SCOPED_TRACE(rtCase.m_tSeek);
    EXPECT_EQ(rtCase.m_tAnswer, Player().Seek(rtCase.m_tSeek, seekModeNormal));
    for (unsigned u = 0; u < 4; ++u) {
      const bool bPlaying = Player().GetPatData(u).IsPlaying();
      EXPECT_EQ(rtCase.m_vPositions[u] != 0xFFFFFFFFu, bPlaying) << u;
      if (bPlaying) {
        EXPECT_EQ(rtCase.m_vPositions[u], Pattern(u).GetPositionTick()) << u;
      }
    }
  }
  EXPECT_EQ(5, m_poOwner->m_nRepositioned);
}

TEST_F(VariatorTest, ALevelIsReportedOnceAfterTheReplayWhenItChanged) {
  CPatternStream oControl(1536);
  oControl.Level(0, 80).StartPattern(0, 0);
  Load(oControl, {Notes(1536, {0})});
  Player().Seek(500, seekModeNormal);
  Player().Seek(600, seekModeNormal);
  EXPECT_EQ((std::vector<BYTE>{80}), m_poOwner->m_vLevels);
  EXPECT_EQ(80, Player().GetLevel());
}

// A pattern player's own seek: the target is reduced by the length; the answer is the time
// to the next events, 0 on a tick that holds some (they are played, not chased).
TEST_F(VariatorTest, PatternSeekReducesByTheLengthAndLeavesEventsAtTheTarget) {
  CPatternStream oControl(1536);
  oControl.StartPattern(0, 0);
  Load(oControl, {Notes(1536, {0, 100, 1000})});
  const struct {
    TTICK m_tSeek, m_tPosition, m_tAnswer;
  } atCases[] = {{4000, 928, 72}, {100, 100, 0}, {50, 50, 50}, {1020, 1020, 1536 - 1020}, {1536, 0, 0}};
  for (const auto& rtCase : atCases) {
    EXPECT_EQ(rtCase.m_tAnswer, Pattern(0).Seek(rtCase.m_tSeek, seekModeNormal)) << rtCase.m_tSeek;
    EXPECT_EQ(rtCase.m_tPosition, Pattern(0).GetPositionTick()) << rtCase.m_tSeek;
  }
}

// What no track can carry is dropped with a message, and play goes on: a SysEx list, a
// meta event, a note with duration (also during a seek), a sound with duration.
TEST_F(VariatorTest, SpuriousPatternEventsAreDroppedAndPlayGoesOn) {
  CPatternStream oControl(1536);
  oControl.StartPattern(0, 0);
  CPatternStream oPattern(1536);
  oPattern.SysEx(0, 0, {0x7E, 0x01})
      .Meta(10, 0x01, {'x'})
      .NoteDur(20, 61, 90, 30, 64, stylefix::trkAccomp1)
      .SoundDur(30, 62, 90, 30, 64, stylefix::trkAccomp1)
      .Note(40, 60, 90, 10, stylefix::trkAccomp1);
  Load(oControl, {oPattern});
  test::CaptureDiagnostics();
  EXPECT_EQ(5u, Pattern(0).Seek(25, seekModeNormal));
  Player().Seek(0, seekModeNormal);
  const std::string sSeek = test::CapturedDiagnostics();
  ASSERT_TRUE(Player().Start(CSeqBase::startNow));
  test::CaptureDiagnostics();
  const TTICK tStart = Player().GetStartTick();
  playback::RunUntil(tStart + 60);
  const std::string sPlay = test::CapturedDiagnostics();
  EXPECT_NE(std::string::npos, sSeek.find("CPatBase::OnSeek() - Spurious event(s) found"));
  EXPECT_NE(std::string::npos, sPlay.find("CPatBase::OnHappen() - Spurious event(s) found"));
  EXPECT_NE(std::string::npos, sPlay.find("CPatBase::ExecuteMetaEvents - Spurious meta event found !"));
  std::vector<int> vKeys;
  for (const playback::SMidi& ro : m_poOwner->Handler().m_vOut)
    if ((ro.m_byStatus & 0xE0) == 0x80) vKeys.push_back(ro.m_byData1);
  EXPECT_EQ((std::vector<int>{60, 60}), vKeys);
}

// A tempo meta of the control track sets the tempo; one of 0 or of the wrong length is
// ignored with the spurious-meta message and the tempo stays.
TEST_F(VariatorTest, ATempoMetaOfZeroOrOfTheWrongLengthIsIgnored) {
  CPatternStream oControl(1536);
  oControl.StartPattern(0, 0)
      .Meta(10, 0x51, {0x09, 0x27, 0xC0})  // 600000 us per quarter: 100 BPM
      .Meta(20, 0x51, {0x00, 0x00, 0x00})
      .Meta(30, 0x51, {0x00, 0x10, 0x00, 0x00})
      .Meta(40, 0x51, {0x10, 0x00});
  Load(oControl, {Notes(1536, {0})});
  Player().Seek(0, seekModeNormal);
  ASSERT_TRUE(Player().Start(CSeqBase::startNow));
  const TTICK tStart = Player().GetStartTick();
  test::CaptureDiagnostics();
  playback::RunUntil(tStart + 15);
  EXPECT_EQ(600000u, Player().GetTempo());
  playback::RunUntil(tStart + 60);
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_EQ(600000u, Player().GetTempo());
  size_t uSpurious = 0;
  for (size_t u = sOut.find("CVariator::MetaEvent - Spurious meta event found !"); u != std::string::npos;
       u = sOut.find("CVariator::MetaEvent - Spurious meta event found !", u + 1))
    ++uSpurious;
  EXPECT_EQ(3u, uSpurious);
}

TEST_F(VariatorTest, AStreamEndingWithoutEndOfTrackEndsItsPlayerWithoutLooping) {
  CPatternStream oControl(1536);
  oControl.StartPattern(0, 0);
  CPatternStream oPattern(1536);
  oPattern.Note(0, 60, 90, 10, stylefix::trkAccomp1).Meta(100, 0x7E, {1}).WithoutEndOfTrack();
  Load(oControl, {oPattern});
  Player().Seek(0, seekModeNormal);
  ASSERT_TRUE(Player().Start(CSeqBase::startNow));
  test::CaptureDiagnostics();
  playback::RunUntil(Player().GetStartTick() + 1500);
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_NE(std::string::npos, sOut.find("CPatBase::ExecuteMetaEvents - Spurious meta event found !"));
  EXPECT_EQ(slotNotRunning, Pattern(0).GetSlotState());
}

}  // namespace

namespace {

TEST_F(VariatorTest, APlayingPlayerIsNotReleased) {
  CPatternStream oControl(1536);
  oControl.StartPattern(0, 0);
  Load(oControl, {Notes(1536, {0})});
  Player().Seek(0, seekModeNormal);
  ASSERT_TRUE(Player().Start(CSeqBase::startNow));
  EXPECT_DEATH(Player().ReleaseResource(), "IsPlaying");
  Player().Pause(0);
  EXPECT_TRUE(Player().ReleaseResource());
  EXPECT_EQ(0u, Player().GetNumPatterns());
  EXPECT_EQ(nullptr, Player().GetDecoder());
}

}  // namespace
