// Guitar pattern player in the running kernel: the guitar fixture's control notes strum the
// played chord's shape on the guitar track's channel, their strings the scripts' spacing
// apart with the scripts' velocity offsets; a slow strum starts early, one that cannot
// catches up; a chord change re-voices; a seek into a strum is silent.
#include "Varix/Libs/ArrLib/PatGuitar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Varix/Libs/ArrLib/GtrRandom.h"
#include "stylefix/DemoStyles.h"
#include "support/DiagnosticCapture.h"
#include "support/PlaybackKit.h"

using playback::SMidi;

namespace {

constexpr BYTE kChannel = 12;      // accompaniment 2 leaves on MIDI channel 13
constexpr BYTE kLateChannel = 13;  // accompaniment 3
constexpr TTICK kQuarter = 384;
const BYTE kabyGShape[6] = {67, 62, 55, 50, 47, 43};  // strings 1..6

CChord Chord(int nType, int nRoot) {
  return CChord(static_cast<CChord::EChordType>(nType), static_cast<BYTE>(nRoot), static_cast<BYTE>(nRoot), 0);
}

// One strum of a script: the strings in the order it plays them (1-6), the ticks from each
// to the next, their velocity offsets and the offset of the noise before them (none: 0x7F).
struct SStrum {
  int anStrings[6];
  TTICK atGaps[6];
  int anOffsets[6];
  int nNoiseOffset;
};
const SStrum kDown = {{6, 5, 4, 3, 2, 1}, {8, 8, 8, 8, 8, 0}, {-14, -5, 0, 17, 14, 10}, -5};
const SStrum kUp = {{1, 2, 3, 4, 5, 6}, {7, 7, 7, 7, 7, 0}, {26, 19, 15, 0, -14, -10}, 5};
const SStrum kSlowDown = {{6, 5, 4, 3, 2, 1}, {20, 25, 25, 25, 25, 0}, {-14, -5, 0, 17, 14, 10}, 0x7F};

// Builds what the engine sends for strums, in order: the velocities are spread by the
// guitar's random generator exactly as the engine draws them (noise first, then strings),
// from the state a fresh process starts with; the caller resets it again before playing.
class CExpected {
 public:
  explicit CExpected(BYTE byChannel) : m_byChannel(byChannel) { CGtrRandom::Reset(); }

  void Strum(const SStrum& rkStrum, TTICK tAt, const BYTE* pkbyShape, int nVelocity) {
    if (rkStrum.nNoiseOffset != 0x7F) CGtrRandom::SpreadVelocity(static_cast<int8_t>(nVelocity + rkStrum.nNoiseOffset));
    for (int i = 0; i < 6; ++i) {
      const BYTE byPitch = pkbyShape[rkStrum.anStrings[i] - 1];
      if (byPitch == 0) continue;  // the shape leaves the string out, with its wait
      if (m_abyRinging[rkStrum.anStrings[i] - 1]) m_vOut.push_back({tAt, BYTE(0x80 + m_byChannel), m_abyRinging[rkStrum.anStrings[i] - 1], 64});
      const int8_t velocity = CGtrRandom::SpreadVelocity(static_cast<int8_t>(nVelocity + rkStrum.anOffsets[i]));
      m_vOut.push_back({tAt, BYTE(0x90 + m_byChannel), byPitch, BYTE(velocity)});
      m_abyRinging[rkStrum.anStrings[i] - 1] = byPitch;
      tAt += rkStrum.atGaps[i];
    }
  }
  void Damp(TTICK tAt) {
    for (int s = 5; s >= 0; --s) {
      if (m_abyRinging[s]) m_vOut.push_back({tAt, BYTE(0x80 + m_byChannel), m_abyRinging[s], 64});
      m_abyRinging[s] = 0;
    }
  }
  void Ringing(const BYTE* pkbyShape) { std::copy(pkbyShape, pkbyShape + 6, m_abyRinging); }
  const std::vector<SMidi>& Out() const { return m_vOut; }

 private:
  BYTE m_byChannel;
  BYTE m_abyRinging[6] = {};
  std::vector<SMidi> m_vOut;
};

class PatGuitarTest : public testing::Test {
 protected:
  void SetUp() override {
    CGtrEngine::ResetSharedState();
    test::CaptureDiagnostics();
    m_poModule = &playback::StartKernel();
    test::CapturedDiagnostics();
    m_abyRes = m_oBuilder.Build();
    m_poOwner = new playback::CStyleOwner(*m_poModule);
    ASSERT_TRUE(m_poOwner->Load(m_abyRes.data(), static_cast<DWORD>(m_abyRes.size())));
    ASSERT_TRUE(m_poOwner->Select(elemVariation1, Chord(0, 7)));  // G major
  }
  void TearDown() override {
    delete m_poOwner;
    playback::StopKernel();
  }
  // The notes sent on a channel, at ticks from the start.
  std::vector<SMidi> Notes(BYTE byChannel) const {
    std::vector<SMidi> v;
    for (const SMidi& ro : m_poOwner->Handler().m_vOut) {
      const bool bNote = (ro.m_byStatus & 0xE0) == 0x80;
      if (bNote && (ro.m_byStatus & 0x0F) == byChannel) v.push_back({ro.m_tTick - m_tStart, ro.m_byStatus, ro.m_byData1, ro.m_byData2});
    }
    return v;
  }
  CVariator& Player() { return m_poOwner->Player(); }
  CPatGuitar& Guitar(unsigned uPattern = 3) {
    CPatGuitar* poGuitar = dynamic_cast<CPatGuitar*>(Player().GetPatData(uPattern).poPattern);
    EXPECT_NE(poGuitar, nullptr);
    return *poGuitar;
  }
  void StartAt(TTICK tTick) {
    m_poOwner->SeekTo(tTick);
    ASSERT_TRUE(Player().Start(CSeqBase::startNow));
    m_tStart = Player().GetStartTick();
  }
  void RunUntil(TTICK tTick) { playback::RunUntil(m_tStart + tTick); }

  stylefix::CStyleBuilder m_oBuilder = stylefix::MakeGuitarStyle();
  playback::CArrangerStandIn* m_poModule = nullptr;
  playback::CStyleOwner* m_poOwner = nullptr;
  std::vector<uint8_t> m_abyRes;
  TTICK m_tStart = 0;
};

// Over G the shape sounds 67 62 55 50 47 43 on strings 1-6: a down strum on beat 1, an up
// strum on beat 2, a slow down strum whose strings start 40 ticks before beat 3, every
// string damped on beat 4, and the next bar starts over.
TEST_F(PatGuitarTest, StrumsPlayTheChordShapeOnTheTracksChannel) {
  CExpected oExpected(kChannel);
  oExpected.Strum(kDown, 0, kabyGShape, 100);
  oExpected.Strum(kUp, kQuarter, kabyGShape, 100);
  oExpected.Strum(kSlowDown, 2 * kQuarter - 40, kabyGShape, 100);
  oExpected.Damp(3 * kQuarter);
  oExpected.Strum(kDown, 4 * kQuarter, kabyGShape, 100);
  CGtrRandom::Reset();
  StartAt(0);
  RunUntil(4 * kQuarter + 60);
  EXPECT_EQ(oExpected.Out(), Notes(kChannel));
  // The guitar's own channel only: its control notes are not sent as notes.
  for (const SMidi& ro : Notes(kChannel)) EXPECT_NE(ro.m_byData1, stylefix::kGuitarDownStrum);
}

// A chord change while G rings: the strings that C does not share are released at once,
// the shared 55 sustains, and the next strum sounds the C shape (five strings).
TEST_F(PatGuitarTest, AChordChangeRevoicesTheShape) {
  StartAt(0);
  RunUntil(500);
  m_poOwner->Handler().m_vOut.clear();
  const TTICK tChange = playback::WheelTick() - m_tStart;
  m_poOwner->ChangeChord(Chord(0, 0));
  std::vector<BYTE> vReleased;
  for (const SMidi& ro : Notes(kChannel)) {
    EXPECT_EQ(ro.m_byStatus, 0x80 + kChannel) << "nothing is struck at the change";
    vReleased.push_back(ro.m_byData1);
  }
  std::sort(vReleased.begin(), vReleased.end());
  EXPECT_EQ(vReleased, (std::vector<BYTE>{43, 47, 50, 62, 67}));
  EXPECT_EQ(Guitar().GetGuitarArrangement().GetEngine().GetResultingChord(), Chord(0, 0));

  m_poOwner->Handler().m_vOut.clear();
  RunUntil(3 * kQuarter - 10);
  std::vector<SMidi> vOns;
  for (const SMidi& ro : Notes(kChannel))
    if (ro.m_byStatus == 0x90 + kChannel) vOns.push_back(ro);
  ASSERT_EQ(vOns.size(), 5u);
  // The slow strum, its string 6 left out with its wait: 25 ticks apart from 40 early.
  const BYTE abyOrder[5] = {48, 52, 55, 60, 64};
  for (unsigned u = 0; u < 5; ++u) {
    EXPECT_EQ(vOns[u].m_byData1, abyOrder[u]);
    EXPECT_EQ(vOns[u].m_tTick, 2 * kQuarter - 40 + 25 * u);
  }
  EXPECT_GT(vOns[0].m_tTick, tChange);
}

// Seeking into the up strum of beat 2: the strum's scripts run at once, so the engine holds
// all six strings as after the whole strum, and nothing is heard until the next strum,
// whose strings first end the chased ones.
TEST_F(PatGuitarTest, ASeekIntoAStrumIsSilent) {
  const TTICK tSeek = kQuarter + 16;
  StartAt(tSeek);
  for (unsigned u = 0; u < 8; ++u) EXPECT_EQ(nullptr, m_poOwner->Router().GetArrTrack(u)->GetPendingFirst());
  const CGtrEngine& roEngine = Guitar().GetGuitarArrangement().GetEngine();
  for (int s = 0; s < 6; ++s) EXPECT_EQ(roEngine.GetPendingStrings().GetPitch(static_cast<int8_t>(s)), kabyGShape[s]);
  EXPECT_FALSE(roEngine.IsScriptRunning());
  RunUntil(3 * kQuarter - 10 - tSeek);
  const std::vector<SMidi> vOut = Notes(kChannel);
  ASSERT_FALSE(vOut.empty());
  EXPECT_EQ(vOut.front().m_tTick, 2 * kQuarter - 40 - tSeek);  // the slow strum is the first
  EXPECT_EQ(vOut.front().m_byStatus, 0x80 + kChannel);
  EXPECT_EQ(vOut.front().m_byData1, 43);
}

// A second guitar track whose slow strum (40 ticks early) stands at tick 10: it reaches the
// player 30 ticks late and catches up: strings 6 and 5 at once, then 15 ticks to the third.
class PatGuitarLateTest : public PatGuitarTest {
 protected:
  PatGuitarLateTest() {
    stylefix::CPatternStream oStream(3072);
    oStream.Note(10, stylefix::kGuitarSlowDownStrum, 100, 48, stylefix::trkAccomp3);
    stylefix::SChoVarDesc& rtChoVar = m_oBuilder.ChoVar(0);
    m_oBuilder.AddPattern(rtChoVar, stylefix::EPatKind::Guitar, stylefix::trkAccomp3, oStream,
                          stylefix::MakeChord(0, 0, 0), 1);
    rtChoVar.oControl = stylefix::CStyleBuilder::StartAllControlTrack(3072, static_cast<unsigned>(rtChoVar.atPatterns.size()));
  }
};

TEST_F(PatGuitarLateTest, AStrumThatCannotStartEarlyEnoughCatchesUp) {
  StartAt(0);
  RunUntil(120);
  std::vector<SMidi> vOns;
  for (const SMidi& ro : Notes(kLateChannel))
    if (ro.m_byStatus == 0x90 + kLateChannel) vOns.push_back(ro);
  ASSERT_EQ(vOns.size(), 6u);
  const TTICK atTicks[6] = {0, 0, 15, 40, 65, 90};
  for (unsigned u = 0; u < 6; ++u) {
    EXPECT_EQ(vOns[u].m_byData1, kabyGShape[5 - u]);
    EXPECT_EQ(vOns[u].m_tTick, atTicks[u]);
  }
}

// A seek past the late strum chases it as the note-on its marker says (its track byte is
// that of accompaniment 3, which would read as a note-off): all six strings are held.
TEST_F(PatGuitarLateTest, ASeekChasesALateControlNoteByItsMarker) {
  StartAt(50);
  const CGtrEngine& roEngine = Guitar(4).GetGuitarArrangement().GetEngine();
  for (int s = 0; s < 6; ++s) EXPECT_EQ(roEngine.GetPendingStrings().GetPitch(static_cast<int8_t>(s)), kabyGShape[s]);
  EXPECT_EQ(roEngine.GetKeyVelocity(stylefix::kGuitarSlowDownStrum), 100);
  EXPECT_TRUE(Notes(kLateChannel).empty());
}

// The element's timing spread of the guitar track: that many ticks early, half as many late.
class PatGuitarSpreadTest : public PatGuitarTest {
 protected:
  PatGuitarSpreadTest() { m_oBuilder.Element(stylefix::elemVariation1).abyTimingSpread[stylefix::kGuitarTrack] = 15; }
};

TEST_F(PatGuitarSpreadTest, StrumsMoveWithinTheSpreadAndKeepTheirSpacing) {
  const CGtrAdvancer& roAdvancer = Guitar().GetGuitarDecoder()->GetAdvancer();
  EXPECT_EQ(roAdvancer.GetJitterEarly(), 15);
  EXPECT_EQ(roAdvancer.GetJitterLate(), 7);
  StartAt(0);
  RunUntil(2 * kQuarter - 50);
  std::vector<TTICK> vOns;
  for (const SMidi& ro : Notes(kChannel))
    if (ro.m_byStatus == 0x90 + kChannel) vOns.push_back(ro.m_tTick);
  ASSERT_EQ(vOns.size(), 12u);
  EXPECT_LE(vOns[0], 6u);  // never before the pattern's start
  EXPECT_GE(vOns[6], kQuarter - 15);
  EXPECT_LE(vOns[6], kQuarter + 6);
  for (unsigned u = 1; u < 6; ++u) {
    EXPECT_EQ(vOns[u] - vOns[u - 1], 8u);
    EXPECT_EQ(vOns[6 + u] - vOns[5 + u], 7u);
  }
}

TEST(PatGuitarDeathTest, TheEngineAsksOnlyWithADecoder) {
  EXPECT_DEATH(
      {
        CPatGuitar* poGuitar = new CPatGuitar;
        poGuitar->GetScriptTableId();
      },
      "poDecoder");
}

}  // namespace
