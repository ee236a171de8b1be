// The fixture styles as the engine plays them, through the host port only: every element of
// Fixture Pop and Fixture Waltz, chosen while the style is stopped and started over a held C
// major chord, plays once through on each track exactly the notes its patterns hold (over C
// the engine plays them as written), and no two elements play the same notes; over A minor
// their chords are A minor's; chords changing through every element leave no note hanging.
// The demo's files (glue notes on) play alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "stylefix/DemoStyles.h"
#include "support/StylePlayRig.h"

namespace {

using namespace stylefix;
using rig::CStylePlayRig;

// The MIDI channel (0-15) of each style track at the engine's output.
constexpr uint8_t kabyChannelOfTrack[kNumTracks] = {9, 10, 8, 11, 12, 13, 14, 15};
// Ticks at the style's tempo, 120 BPM: 384 a quarter of 500 ms.
constexpr uint32_t MsOfTicks(uint32_t dwTicks) { return dwTicks * 500 / 384; }

// Note-ons as {channel, key, velocity}.
using Notes = std::multiset<std::tuple<int, int, int>>;
constexpr int kBassChannel = kabyChannelOfTrack[trkBass];
// The chord tracks: accompaniments 1-4 (the fifth plays a line with passing notes).
bool IsChordChannel(int nChannel) {
  return nChannel >= kabyChannelOfTrack[trkAccomp1] && nChannel <= kabyChannelOfTrack[trkAccomp4];
}

// What the patterns of the element's chord variation for a major chord hold.
Notes Written(const CStyleBuilder& rkStyle, EStyElem eElem) {
  Notes oNotes;
  const SElementDesc& rkElem = rkStyle.ElementAt(eElem);
  for (const SPatternDesc& rkPattern : rkStyle.ChoVarAt(rkElem.ahChoVar[rkElem.abyChordTable[0]]).atPatterns) {
    for (const SExpectedList& rkList : rkStyle.Decoder(rkPattern.hDecoder).oStream.ExpectedLists()) {
      for (const SExpectedEvent& rkEvent : rkList.aEvents) {
        if (rkEvent.byCode != codeNoteOn) continue;
        oNotes.insert({kabyChannelOfTrack[rkPattern.byTrack], rkEvent.byData1, rkEvent.byData2});
      }
    }
  }
  return oNotes;
}

// The element pressed while the style (the rig's only one) is stopped and chosen afresh, then
// started: the note-ons of the style's channels in its first pass (and, when asked, in the
// order they came). The start waits for the next clock boundary (16 ticks); the pass ends at
// the element's length, and its last notes lie at least a sixteenth before it.
Notes Played(CStylePlayRig& roRig, EStyElem eElem, uint32_t dwLength,
             std::vector<rig::SOutMsg>* pvOnsInOrder = nullptr) {
  roRig.Command(CStylePlayRig::kbyCmdStop);
  roRig.Run(500);
  roRig.Select(0);
  roRig.Run(20);
  roRig.Press(eElem);
  roRig.Run(20);
  roRig.ClearOut();
  roRig.Command(CStylePlayRig::kbyCmdStart);
  const uint32_t dwFrom = roRig.Now();
  roRig.Run(MsOfTicks(dwLength - 40));
  Notes oNotes;
  for (const rig::SOutMsg& rkMsg : roRig.Out()) {
    const int nChannel = rkMsg.m_byStatus & 0x0F;
    if ((rkMsg.m_byStatus & 0xF0) == 0x90 && rkMsg.m_byData2 != 0 && nChannel >= 8 && rkMsg.m_dwMs > dwFrom) {
      oNotes.insert({nChannel, rkMsg.m_byData1, rkMsg.m_byData2});
      if (pvOnsInOrder) pvOnsInOrder->push_back(rkMsg);
    }
  }
  return oNotes;
}

uint32_t LengthOf(const CStyleBuilder& rkStyle, unsigned uElem) {
  return rkStyle.ChoVarAt(rkStyle.ElementAt(uElem).ahChoVar[0]).oControl.Length();
}

struct SStyleCase {
  const char* pszName;
  CStyleBuilder (*pfnMake)();
};

class FixtureStylesTest : public testing::TestWithParam<SStyleCase> {};

TEST_P(FixtureStylesTest, EveryElementPlaysItsOwnPatternsOnceThrough) {
  const CStyleBuilder oStyle = GetParam().pfnMake();
  CStylePlayRig oRig({oStyle.Build()});
  oRig.Chord({48, 52, 55});
  std::set<Notes> oHeard;
  unsigned uElements = 0;
  for (unsigned uElem = 0; uElem < kNumElements; ++uElem) {
    const SElementDesc& rkElem = oStyle.ElementAt(uElem);
    if (rkElem.byType == elemUndefined) continue;
    SCOPED_TRACE(testing::Message() << "element " << uElem);
    const Notes kPlayed = Played(oRig, static_cast<EStyElem>(uElem), LengthOf(oStyle, uElem));
    EXPECT_EQ(Written(oStyle, static_cast<EStyElem>(uElem)), kPlayed);
    EXPECT_TRUE(oHeard.insert(kPlayed).second) << "sounds like another element";
    ++uElements;
  }
  EXPECT_EQ(uElements, 12u);
}

// Over A minor the chord tracks sound the tones of A minor their written notes stand for (the
// added elements are written as triads over C, the first ones as sevenths), and the bass
// starts on A.
TEST_P(FixtureStylesTest, OverAMinorTheChordTracksSoundItsTonesAndTheBassItsRoot) {
  const CStyleBuilder oStyle = GetParam().pfnMake();
  CStylePlayRig oRig({oStyle.Build()});
  oRig.Chord({45, 48, 52});
  // C E G B over C stand for A C E G over A minor (the minor chord variation of Pop's
  // variation 1, C E flat G B flat, for the same).
  const std::map<int, int> kaToMinor = {{0, 9}, {4, 0}, {7, 4}, {11, 7}};
  for (unsigned uElem = 0; uElem < kNumElements; ++uElem) {
    if (oStyle.ElementAt(uElem).byType == elemUndefined) continue;
    SCOPED_TRACE(testing::Message() << "element " << uElem);
    std::set<int> oAllowed;
    for (const auto& rkNote : Written(oStyle, static_cast<EStyElem>(uElem))) {
      if (!IsChordChannel(std::get<0>(rkNote))) continue;
      const auto it = kaToMinor.find(std::get<1>(rkNote) % 12);
      ASSERT_NE(it, kaToMinor.end()) << "a chord track plays key " << std::get<1>(rkNote);
      oAllowed.insert(it->second);
    }
    std::vector<rig::SOutMsg> vOns;
    const Notes kPlayed = Played(oRig, static_cast<EStyElem>(uElem), LengthOf(oStyle, uElem), &vOns);
    for (const auto& rkNote : kPlayed) {
      if (!IsChordChannel(std::get<0>(rkNote))) continue;
      EXPECT_EQ(oAllowed.count(std::get<1>(rkNote) % 12), 1u) << "key " << std::get<1>(rkNote);
    }
    const auto itBass = std::find_if(vOns.begin(), vOns.end(),
                                     [](const rig::SOutMsg& rk) { return (rk.m_byStatus & 0x0F) == kBassChannel; });
    ASSERT_NE(itBass, vOns.end());
    EXPECT_EQ(itBass->m_byData1 % 12, 9);
  }
}

// Chords changing every 700 ms through each element, the demo's glue notes re-voicing what is
// held: once the style stops, no note is left sounding.
TEST_P(FixtureStylesTest, ChordChangesThroughEveryElementLeaveNoNoteSounding) {
  const CStyleBuilder oStyle = GetParam().pfnMake();
  CStylePlayRig oRig({oStyle.Build()});
  const std::vector<std::vector<uint8_t>> kavChords = {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {45, 48, 52}};
  for (unsigned uElem = 0; uElem < kNumElements; ++uElem) {
    if (oStyle.ElementAt(uElem).byType == elemUndefined) continue;
    SCOPED_TRACE(testing::Message() << "element " << uElem);
    oRig.Command(CStylePlayRig::kbyCmdStop);
    oRig.Run(300);
    oRig.Select(0);
    oRig.Run(20);
    oRig.Press(static_cast<uint8_t>(uElem));
    oRig.Command(CStylePlayRig::kbyCmdStart);
    const uint32_t dwFrom = oRig.Now();
    for (unsigned uChange = 0; uChange < 6; ++uChange) {
      const std::vector<uint8_t>& rkv = kavChords[uChange % kavChords.size()];
      oRig.Chord({rkv[0], rkv[1], rkv[2]});
      oRig.Run(700);
    }
    EXPECT_GT(oRig.StyleNotesSince(dwFrom), 0);
    oRig.Chord({});
    oRig.Command(CStylePlayRig::kbyCmdStop);
    oRig.Run(300);
    EXPECT_EQ(0, oRig.SoundingStyleNotes());
    oRig.ClearOut();
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureStylesTest,
                         testing::Values(SStyleCase{"Pop", &MakePopStyle}, SStyleCase{"Waltz", &MakeWaltzStyle},
                                         SStyleCase{"DemoPop", &MakeDemoPopStyle},
                                         SStyleCase{"DemoWaltz", &MakeDemoWaltzStyle}),
                         [](const testing::TestParamInfo<SStyleCase>& rkInfo) { return rkInfo.param.pszName; });

}  // namespace
