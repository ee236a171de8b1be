#include "stylefix/ByteWriter.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"
#include "stylefix/ElementScore.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace stylefix;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Fnv1a(const Bytes& rkData) {
  uint32_t dwHash = 2166136261u;
  for (uint8_t byValue : rkData) {
    dwHash = (dwHash ^ byValue) * 16777619u;
  }
  return dwHash;
}

struct SElementPlan {
  EStyElem eElem;
  uint32_t dwBars;
};

// The elements of both fixture styles; the break, the count-in and ending 3 are left to the
// engine's built-in ones or absent.
const SElementPlan kaPlan[] = {
    {elemVariation1, 2}, {elemVariation2, 2}, {elemVariation3, 2}, {elemVariation4, 2},
    {elemIntro1, 1},     {elemIntro2, 2},     {elemFill1, 1},      {elemFill2, 1},
    {elemFill3, 1},      {elemFill4, 1},      {elemEnding1, 2},    {elemEnding2, 2},
};

struct SStyleCase {
  const char* pszName;
  CStyleBuilder (*pfnMake)();
  uint8_t byNumerator;
};
const SStyleCase kaStyles[] = {{"Pop", &MakePopStyle, 4}, {"Waltz", &MakeWaltzStyle, 3}};

// The note-on keys of a stream, in order.
std::vector<uint8_t> NoteOns(const CPatternStream& rkStream) {
  std::vector<uint8_t> abyKeys;
  for (const SExpectedList& rkList : rkStream.ExpectedLists()) {
    for (const SExpectedEvent& rkEvent : rkList.aEvents) {
      if (rkEvent.byCode == codeNoteOn) abyKeys.push_back(rkEvent.byData1);
    }
  }
  return abyKeys;
}

// What one chord variation of an element plays: its note-ons per track, and the bytes of its
// patterns, which tell two elements apart.
struct SPlayed {
  std::map<uint8_t, unsigned> auNotesOfTrack;
  Bytes abyPatterns;
  unsigned Notes() const {
    unsigned u = 0;
    for (const auto& rk : auNotesOfTrack) u += rk.second;
    return u;
  }
};

SPlayed Played(const CStyleBuilder& rkStyle, uint16_t hChoVar) {
  SPlayed t;
  for (const SPatternDesc& rkPattern : rkStyle.ChoVarAt(hChoVar).atPatterns) {
    const CPatternStream& rkStream = rkStyle.Decoder(rkPattern.hDecoder).oStream;
    const size_t uNotes = NoteOns(rkStream).size();
    if (uNotes > 0) t.auNotesOfTrack[rkPattern.byTrack] += static_cast<unsigned>(uNotes);
    const Bytes kStream = rkStream.Encode();
    t.abyPatterns.push_back(rkPattern.byTrack);
    t.abyPatterns.insert(t.abyPatterns.end(), kStream.begin(), kStream.end());
  }
  return t;
}

}  // namespace

TEST(DemoStylesTest, BothStylesHoldFourVariationsTwoIntrosFourFillsAndTwoEndings) {
  for (const SStyleCase& rkCase : kaStyles) {
    SCOPED_TRACE(rkCase.pszName);
    const CStyleBuilder oStyle = rkCase.pfnMake();
    std::set<unsigned> oPresent;
    for (unsigned u = 0; u < kNumElements; ++u) {
      if (oStyle.ElementAt(u).byType != elemUndefined) oPresent.insert(u);
    }
    EXPECT_EQ(oPresent.size(), std::size(kaPlan));
    const uint32_t dwMeasure = MeasureTicks(rkCase.byNumerator, 2);
    for (const SElementPlan& rkPlan : kaPlan) {
      SCOPED_TRACE(unsigned(rkPlan.eElem));
      const SElementDesc& rkElem = oStyle.ElementAt(rkPlan.eElem);
      EXPECT_EQ(rkElem.byType, rkPlan.eElem);
      EXPECT_EQ(rkElem.byNumerator, rkCase.byNumerator);
      EXPECT_EQ(rkElem.byDenomExp, 2);
      ASSERT_NE(rkElem.ahChoVar[0], kNoHandle);
      for (uint16_t hChoVar : rkElem.ahChoVar) {
        if (hChoVar == kNoHandle) continue;
        const SChoVarDesc& rkCv = oStyle.ChoVarAt(hChoVar);
        EXPECT_EQ(rkCv.oControl.Length(), rkPlan.dwBars * dwMeasure);
        for (const SPatternDesc& rkPattern : rkCv.atPatterns) {
          EXPECT_EQ(oStyle.Decoder(rkPattern.hDecoder).oStream.Length(), rkPlan.dwBars * dwMeasure);
        }
      }
    }
  }
  // Pop's variation 1 keeps a minor chord variation: the minor chord types pick it.
  const CStyleBuilder oPop = MakePopStyle();
  const SElementDesc& rkVar = oPop.ElementAt(elemVariation1);
  for (unsigned uType = 0; uType < kNumChordTypes; ++uType) {
    EXPECT_EQ(rkVar.abyChordTable[uType], (uType >= 7 && uType <= 11) ? 1 : 0) << uType;
  }
}

// Each element plays patterns of its own, and the variations grow: more notes a bar and at
// least as many instruments from variation 1 to variation 4.
TEST(DemoStylesTest, EachElementPlaysItsOwnPatternsAndTheVariationsGrowFuller) {
  for (const SStyleCase& rkCase : kaStyles) {
    SCOPED_TRACE(rkCase.pszName);
    const CStyleBuilder oStyle = rkCase.pfnMake();
    std::set<Bytes> oSeen;
    for (const SElementPlan& rkPlan : kaPlan) {
      const SPlayed kPlayed = Played(oStyle, oStyle.ElementAt(rkPlan.eElem).ahChoVar[0]);
      EXPECT_TRUE(oSeen.insert(kPlayed.abyPatterns).second) << "element " << unsigned(rkPlan.eElem) << " repeats another";
      EXPECT_GE(kPlayed.auNotesOfTrack.size(), 3u) << unsigned(rkPlan.eElem);
    }
    unsigned uNotesPerBar = 0;
    size_t uTracks = 0;
    for (EStyElem eVar : {elemVariation1, elemVariation2, elemVariation3, elemVariation4}) {
      const SPlayed kPlayed = Played(oStyle, oStyle.ElementAt(eVar).ahChoVar[0]);
      EXPECT_GT(kPlayed.Notes() / 2, uNotesPerBar) << "variation " << eVar + 1;
      EXPECT_GE(kPlayed.auNotesOfTrack.size(), uTracks) << "variation " << eVar + 1;
      uNotesPerBar = kPlayed.Notes() / 2;
      uTracks = kPlayed.auNotesOfTrack.size();
    }
    EXPECT_GE(uTracks, 6u) << "variation 4";
  }
}

// The chord-following notes lie in their element's key ranges, so the engine plays them as
// written over C; every bass pattern starts on the root, which is what the engine makes of
// the first bass note after a root change anyway. Every element gives the bass and the chords
// their sounds; the added ones give every track its fixture sound.
TEST(DemoStylesTest, ChordTracksStayInTheirKeyRangesAndBassPatternsStartOnTheRoot) {
  for (const SStyleCase& rkCase : kaStyles) {
    SCOPED_TRACE(rkCase.pszName);
    const CStyleBuilder oStyle = rkCase.pfnMake();
    for (const SElementPlan& rkPlan : kaPlan) {
      SCOPED_TRACE(unsigned(rkPlan.eElem));
      const SElementDesc& rkElem = oStyle.ElementAt(rkPlan.eElem);
      EXPECT_EQ(rkElem.atTrackPreset[trkBass].byProgram, kaFixtureTrackProgram[trkBass]);
      EXPECT_EQ(rkElem.atTrackPreset[trkAccomp1].byProgram, kaFixtureTrackProgram[trkAccomp1]);
      for (uint16_t hChoVar : rkElem.ahChoVar) {
        if (hChoVar == kNoHandle) continue;
        for (const SPatternDesc& rkPattern : oStyle.ChoVarAt(hChoVar).atPatterns) {
          if (rkPattern.byTrack < trkBass) continue;
          const std::vector<uint8_t> kKeys = NoteOns(oStyle.Decoder(rkPattern.hDecoder).oStream);
          ASSERT_FALSE(kKeys.empty()) << "track " << unsigned(rkPattern.byTrack);
          const SKeyRange& rkRange = rkElem.atKeyRange[rkPattern.byTrack];
          for (uint8_t byKey : kKeys) {
            EXPECT_TRUE(byKey >= rkRange.byLow && byKey <= rkRange.byHigh)
                << "track " << unsigned(rkPattern.byTrack) << " key " << unsigned(byKey);
          }
          if (rkPattern.byTrack == trkBass) {
            EXPECT_EQ(kKeys.front() % 12, 0) << "bass starts on " << unsigned(kKeys.front());
          }
        }
      }
    }
    for (EStyElem eAdded : {elemVariation2, elemVariation3, elemVariation4, elemIntro2, elemFill2, elemFill3, elemFill4,
                            elemEnding2}) {
      for (unsigned uTrack = 0; uTrack < kNumTracks; ++uTrack) {
        EXPECT_EQ(oStyle.ElementAt(eAdded).atTrackPreset[uTrack].byProgram, kaFixtureTrackProgram[uTrack]);
      }
    }
  }
}

// Every pattern ends with the end of track at its length and releases each note it strikes.
TEST(DemoStylesTest, EveryPatternEndsAtItsLengthWithNoHangingNotes) {
  for (const CStyleBuilder& rkStyle : {MakePopStyle(), MakeWaltzStyle(), MakeGuitarStyle()}) {
    for (uint16_t hDec = 0; hDec < rkStyle.DecoderCount(); ++hDec) {
      const CPatternStream& rkStream = rkStyle.Decoder(hDec).oStream;
      const std::vector<SExpectedList> kLists = rkStream.ExpectedLists();
      ASSERT_FALSE(kLists.empty());
      EXPECT_EQ(kLists.back().dwTick, rkStream.Length());
      EXPECT_EQ(kLists.back().aEvents.back().byMetaType, kMetaEndOfTrack);
      std::map<uint8_t, int> aiHeld;
      for (const SExpectedList& rkList : kLists) {
        for (const SExpectedEvent& rkEvent : rkList.aEvents) {
          if (rkEvent.byCode == codeNoteOn) {
            ++aiHeld[rkEvent.byData1];
          } else if (rkEvent.byCode == codeNoteOff) {
            EXPECT_GE(--aiHeld[rkEvent.byData1], 0) << "decoder " << hDec;
          }
        }
      }
      for (const auto& rkHeld : aiHeld) EXPECT_EQ(rkHeld.second, 0) << "decoder " << hDec;
    }
  }
}

TEST(DemoStylesTest, DemoStylesGlueTheBassTheChordsAndThePad) {
  const std::array<uint32_t, kNumTracks> kadwGlue = {0, 0, 1, 1, 1, 0, 0, 0};
  EXPECT_EQ(MakeDemoPopStyle().Header().adwGlueNotesMode, kadwGlue);
  EXPECT_EQ(MakeDemoWaltzStyle().Header().adwGlueNotesMode, kadwGlue);
  EXPECT_EQ(MakeDemoWaltzStyle().DecoderCount(), MakeWaltzStyle().DecoderCount());
}

TEST(DemoStylesTest, GuitarStyleAddsAGuitarPatternOnAccompanimentTwo) {
  const CStyleBuilder oGuitar = MakeGuitarStyle();
  const SElementDesc& rkVar = oGuitar.ElementAt(elemVariation1);
  EXPECT_EQ(rkVar.ahChoVar[1], kNoHandle);
  const SChoVarDesc& rkCv = oGuitar.ChoVarAt(rkVar.ahChoVar[0]);
  ASSERT_EQ(rkCv.atPatterns.size(), 4u);
  const SPatternDesc& rkPat = rkCv.atPatterns[3];
  EXPECT_EQ(rkPat.wClassId, clsPatGuitar);
  EXPECT_EQ(rkPat.byTrack, kGuitarTrack);
  const SDecoderDesc& rkDec = oGuitar.Decoder(rkPat.hDecoder);
  EXPECT_EQ(rkDec.wClassId, clsDecGtrAdvancer);
  EXPECT_EQ(rkDec.byScriptTableId, 1);
  EXPECT_EQ(rkDec.dwReferenceChord, MakeChord(0, 0, 0));
  EXPECT_EQ(rkDec.oStream.Length(), 3072u);
  EXPECT_FALSE(oGuitar.Build().empty());
}

// The same bytes on every build: the figures below are those of the 64-bit host, and the
// 32-bit board run compares against them.
TEST(DemoStylesTest, FixtureBytesAreTheSameOnEveryPlatform) {
  const Bytes kPop = MakePopStyle().Build();
  const Bytes kWaltz = MakeWaltzStyle().Build();
  CChoVarFile oFile;
  oFile.AddResource(kPopStyleName, kPop);
  EXPECT_EQ(kPop.size(), 12996u);
  EXPECT_EQ(Fnv1a(kPop), 3583064416u);
  EXPECT_EQ(kWaltz.size(), 9340u);
  EXPECT_EQ(Fnv1a(kWaltz), 822353095u);
  EXPECT_EQ(Fnv1a(oFile.Encode()), 3983413294u);
}
