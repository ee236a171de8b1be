// Chord-following playback in the running kernel: a chord variation of the fixture style,
// read by the chord-variation player, plays its drum, bass and chord patterns through the
// arranger router and the MIDI out module, transposed to the owner's chord; it loops,
// seeks silently and re-pitches what sounds on a chord change.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "stylefix/DemoStyles.h"
#include "support/DiagnosticCapture.h"
#include "support/PlaybackKit.h"

using playback::SMidi;

namespace {

constexpr TTICK kLength = 3072;  // variation 1: two bars of 4/4

CChord Chord(int nType, int nRoot) {
  return CChord(static_cast<CChord::EChordType>(nType), static_cast<BYTE>(nRoot), static_cast<BYTE>(nRoot), 0);
}

// The MIDI channel (0-based) of each style track, as the configuration links the arranger to
// MIDI out, and the keys under D major 7 (reference C major 7, window 6).
const std::map<uint8_t, BYTE> kChannelOfTrack = {{stylefix::trkDrum, 9}, {stylefix::trkBass, 8}, {stylefix::trkAccomp1, 11}};
int KeyUnderDMajor7(uint8_t byTrack, int nKey) {
  if (byTrack == stylefix::trkAccomp1) return nKey + 2;
  if (byTrack == stylefix::trkBass) return std::map<int, int>{{36, 38}, {43, 45}, {35, 37}}.at(nKey);
  return nKey;  // the standard drum map keeps kick, snare and hi-hat
}

typedef std::map<BYTE, std::vector<SMidi>> TByChannel;

TByChannel ByChannel(const std::vector<SMidi>& rvOut) {
  TByChannel oBy;
  for (const SMidi& ro : rvOut) oBy[ro.m_byStatus & 0x0F].push_back(ro);
  return oBy;
}

class PlaybackTest : public testing::Test {
 protected:
  void SetUp() override {
    test::CaptureDiagnostics();
    m_poModule = &playback::StartKernel();
    test::CapturedDiagnostics();
    m_abyRes = m_oBuilder.Build();
    m_poOwner = new playback::CStyleOwner(*m_poModule);
    ASSERT_TRUE(m_poOwner->Load(m_abyRes.data(), static_cast<DWORD>(m_abyRes.size())));
    ASSERT_TRUE(m_poOwner->Select(elemVariation1, Chord(2, 2)));
  }
  void TearDown() override {
    delete m_poOwner;
    playback::StopKernel();
  }
  std::vector<SMidi>& Out() { return m_poOwner->Handler().m_vOut; }
  CVariator& Player() { return m_poOwner->Player(); }
  void StartAt(TTICK tTick) {
    m_poOwner->SeekTo(tTick);
    ASSERT_TRUE(Player().Start(CSeqBase::startNow));
  }

  // What the fixture's major chord variation of variation 1 sends under D major 7 for
  // pattern ticks [tFrom, tTo), each at tAt + (tick - tFrom).
  TByChannel Expected(TTICK tFrom, TTICK tTo, TTICK tAt) const {
    TByChannel oBy;
    const SStyleElementDesc& rkElem = m_oBuilder.ElementAt(elemVariation1);
    for (const stylefix::SPatternDesc& rkPat : m_oBuilder.ChoVarAt(rkElem.ahChoVar[0]).atPatterns) {
      const BYTE byChannel = kChannelOfTrack.at(rkPat.byTrack);
      for (const stylefix::SExpectedList& rkList : m_oBuilder.Decoder(rkPat.hDecoder).oStream.ExpectedLists()) {
        if (rkList.dwTick < tFrom || rkList.dwTick >= tTo) continue;
        for (const stylefix::SExpectedEvent& rkEv : rkList.aEvents) {
          if (rkEv.Kind() != stylefix::EEventKind::Channel) continue;
          const bool bNote = rkEv.byCode == EVSC_NOTEON || rkEv.byCode == EVSC_NOTEOFF;
          const BYTE byData1 = bNote ? BYTE(KeyUnderDMajor7(rkPat.byTrack, rkEv.byData1)) : rkEv.byData1;
          oBy[byChannel].push_back(
              {tAt + rkList.dwTick - tFrom, BYTE(0x80 + 16 * rkEv.byCode + byChannel), byData1, rkEv.byData2});
        }
      }
    }
    return oBy;
  }

  typedef stylefix::SElementDesc SStyleElementDesc;
  stylefix::CStyleBuilder m_oBuilder = stylefix::MakePopStyle();
  playback::CArrangerStandIn* m_poModule = nullptr;
  playback::CStyleOwner* m_poOwner = nullptr;
  std::vector<uint8_t> m_abyRes;
};

TEST_F(PlaybackTest, TracksPlayOnTheirChannelsAtTheirTicksTransposedAndLoopAtTheLength) {
  StartAt(0);
  const TTICK tStart = Player().GetStartTick();
  playback::RunUntil(tStart + kLength + 100);
  TByChannel oExpected = Expected(0, kLength, tStart);
  for (auto& roPair : Expected(0, 101, tStart + kLength))
    oExpected[roPair.first].insert(oExpected[roPair.first].end(), roPair.second.begin(), roPair.second.end());
  // Drums on channel 10, bass on 9, the chord track on 12, nothing else.
  ASSERT_EQ(3u, oExpected.size());
  EXPECT_EQ(oExpected, ByChannel(Out()));
}

// Silent seeks: nothing is sent; the pattern continues from the target, where events exactly
// at the target are played and not chased, and notes held across it end with their traced keys.
TEST_F(PlaybackTest, SeekPositionsPlayOnFromTheTargetWithoutASound) {
  for (const TTICK tSeek : {0u, 500u, 768u, 1000u, 1636u, 3000u}) {
    SCOPED_TRACE(tSeek);
    Player().Pause(0);
    Out().clear();
    StartAt(tSeek);
    for (unsigned u = 0; u < 8; ++u) EXPECT_EQ(nullptr, m_poOwner->Router().GetArrTrack(u)->GetPendingFirst());
    const TTICK tStart = Player().GetStartTick();
    playback::RunUntil(tStart + kLength - tSeek + 50);
    TByChannel oExpected = Expected(tSeek, kLength, tStart);
    for (auto& roPair : Expected(0, 51, tStart + kLength - tSeek))
      oExpected[roPair.first].insert(oExpected[roPair.first].end(), roPair.second.begin(), roPair.second.end());
    EXPECT_EQ(oExpected, ByChannel(Out()));
  }
}

// One pending event of a track: code, data 1, data 2, and the key a repitch moves from.
typedef std::tuple<int, int, int, int> TEv;
std::vector<TEv> Pending(const CTrackBase& rkoTrack) {
  std::vector<TEv> v;
  for (const CLinkedEvent* po = rkoTrack.GetPendingFirst(); po; po = po->Next()) {
    const bool bRepitch = po->GetRawCode() == EVSC_NOTE_REPITCH;
    v.emplace_back(po->GetRawCode(), po->GetData1(), po->GetData2(), bRepitch ? po->GetKeyToRepitch() : -1);
  }
  return v;
}

// D major 7 (62 66 69 73) to G major 7 (55 59 62 66) while the chord sounds: 62 and 66
// sustain untouched, 69 and 73 give way to 55 and 59 as the track's glue mode says.
TEST_F(PlaybackTest, AChordChangeRepitchesWhatSoundsAndCommonTonesSustain) {
  constexpr int R = EVSC_NOTE_REPITCH, On = EVSC_NOTEON, Off = EVSC_NOTEOFF;
  const struct {
    DWORD m_dwMode;
    bool m_bRepitch;
    std::vector<TEv> m_vEvents;
  } atCases[] = {
      {2, true, {TEv{R, 55, 90, 69}, TEv{R, 59, 90, 73}}},
      {2, false, {TEv{Off, 69, 64, -1}, TEv{Off, 73, 64, -1}, TEv{On, 55, 90, -1}, TEv{On, 59, 90, -1}}},
      {1, true, {TEv{Off, 69, 64, -1}, TEv{Off, 73, 64, -1}, TEv{On, 55, 80, -1}, TEv{On, 59, 80, -1}}},
      {0, true, {TEv{Off, 69, 64, -1}, TEv{Off, 73, 64, -1}}},
  };
  CArrTrackBase& roChordTrack = *m_poOwner->Router().GetArrTrack(stylefix::trkAccomp1);
  StartAt(0);
  TTICK tAt = Player().GetStartTick();
  for (const auto& rtCase : atCases) {
    SCOPED_TRACE(testing::Message() << "mode " << rtCase.m_dwMode << " repitch " << rtCase.m_bRepitch);
    roChordTrack.SetGlueMode(rtCase.m_dwMode);
    roChordTrack.SetGlueRepitch(rtCase.m_bRepitch);
    m_poOwner->ChangeChord(Chord(2, 2));
    playback::RunUntil(tAt + 300);  // the chord hit of tick 0 sounds until 672
    Out().clear();
    m_poOwner->ChangeChordUnflushed(Chord(2, 7));
    EXPECT_EQ(rtCase.m_vEvents, Pending(roChordTrack));
    // Drums keep theirs; the bass (glue off, as the fixture's header says) releases its root.
    EXPECT_EQ(nullptr, m_poOwner->Router().GetArrTrack(stylefix::trkDrum)->GetPendingFirst());
    EXPECT_EQ((std::vector<TEv>{TEv{Off, 38, 64, -1}}), Pending(*m_poOwner->Router().GetArrTrack(stylefix::trkBass)));
    m_poOwner->FlushChordChange();
    // The new keys sound at MIDI out (a repitch as its off and on).
    std::vector<int> vOns, vReleased;
    for (const SMidi& ro : Out()) {
      if (ro.m_byStatus == 0x9B) vOns.push_back(ro.m_byData1);
      if (ro.m_byStatus == 0x8B) vReleased.push_back(ro.m_byData1);
    }
    EXPECT_EQ(rtCase.m_dwMode == 0 ? std::vector<int>{} : (std::vector<int>{55, 59}), vOns);
    // The keys that gave way are released at MIDI out too, a repitch included.
    EXPECT_EQ((std::vector<int>{69, 73}), vReleased);
    // Later note-offs release the keys of the new chord.
    Out().clear();
    playback::RunUntil(tAt + 700);
    std::vector<int> vOffs;
    for (const SMidi& ro : Out())
      if (ro.m_byStatus == 0x8B) vOffs.push_back(ro.m_byData1);
    EXPECT_EQ((std::vector<int>{55, 59, 62, 66}), vOffs);
    tAt += kLength;
    playback::RunUntil(tAt - 10);
  }
}

}  // namespace
