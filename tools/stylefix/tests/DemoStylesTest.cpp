#include "stylefix/ByteWriter.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"

#include <gtest/gtest.h>

#include <map>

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
  uint32_t dwLength;
  unsigned uChoVars;
};

}  // namespace

TEST(DemoStylesTest, PopStyleHasTheFourElementsInFourFour) {
  const CStyleBuilder oPop = MakePopStyle();
  const SElementPlan kaPlan[] = {
      {elemVariation1, 3072, 2}, {elemIntro1, 1536, 1}, {elemFill1, 1536, 1}, {elemEnding1, 3072, 1}};
  unsigned uPresent = 0;
  for (unsigned u = 0; u < kNumElements; ++u) {
    uPresent += oPop.ElementAt(u).byType != elemUndefined;
  }
  EXPECT_EQ(uPresent, 4u);
  for (const SElementPlan& rkPlan : kaPlan) {
    const SElementDesc& rkElem = oPop.ElementAt(rkPlan.eElem);
    EXPECT_EQ(rkElem.byType, rkPlan.eElem);
    EXPECT_EQ(rkElem.byNumerator, 4);
    EXPECT_EQ(rkElem.byDenomExp, 2);
    for (unsigned uSlot = 0; uSlot < kNumChoVarSlots; ++uSlot) {
      EXPECT_EQ(rkElem.ahChoVar[uSlot] != kNoHandle, uSlot < rkPlan.uChoVars) << unsigned(rkPlan.eElem);
    }
    for (unsigned uSlot = 0; uSlot < rkPlan.uChoVars; ++uSlot) {
      const SChoVarDesc& rkCv = oPop.ChoVarAt(rkElem.ahChoVar[uSlot]);
      EXPECT_EQ(rkCv.oControl.Length(), rkPlan.dwLength);
      ASSERT_EQ(rkCv.atPatterns.size(), 3u);
      const uint16_t awClasses[] = {clsPatMappedInstr, clsPatBass, clsPatAccomp};
      const uint8_t abyTracks[] = {trkDrum, trkBass, trkAccomp1};
      for (unsigned uPat = 0; uPat < 3; ++uPat) {
        EXPECT_EQ(rkCv.atPatterns[uPat].wClassId, awClasses[uPat]);
        EXPECT_EQ(rkCv.atPatterns[uPat].byTrack, abyTracks[uPat]);
        EXPECT_EQ(oPop.Decoder(rkCv.atPatterns[uPat].hDecoder).oStream.Length(), rkPlan.dwLength);
      }
    }
  }
  // Minor chord types pick the second chord variation of variation 1.
  const SElementDesc& rkVar = oPop.ElementAt(elemVariation1);
  for (unsigned uType = 0; uType < kNumChordTypes; ++uType) {
    EXPECT_EQ(rkVar.abyChordTable[uType], (uType >= 7 && uType <= 11) ? 1 : 0) << uType;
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

TEST(DemoStylesTest, WaltzStyleIsVariationOneInThreeFour) {
  const CStyleBuilder oWaltz = MakeWaltzStyle();
  EXPECT_EQ(oWaltz.ElementAt(elemVariation1).byNumerator, 3);
  EXPECT_EQ(oWaltz.ElementAt(elemIntro1).byType, elemUndefined);
  EXPECT_EQ(oWaltz.ChoVarAt(0).oControl.Length(), 2304u);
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
  EXPECT_EQ(kPop.size(), 6016u);
  EXPECT_EQ(Fnv1a(kPop), 2877109755u);
  EXPECT_EQ(kWaltz.size(), 4388u);
  EXPECT_EQ(Fnv1a(kWaltz), 4102405428u);
  EXPECT_EQ(Fnv1a(oFile.Encode()), 2086665701u);
}
