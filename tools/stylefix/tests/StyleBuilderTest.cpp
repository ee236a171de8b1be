#include "stylefix/ByteWriter.h"
#include "stylefix/StyleBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace stylefix;

namespace {

using Bytes = std::vector<uint8_t>;

// Variation 1 with one chord variation that plays one accompaniment pattern.
CStyleBuilder OnePatternStyle() {
  CStyleBuilder oBuilder;
  SChoVarDesc tChoVar;
  CPatternStream oPattern(384);
  oPattern.NoteOn(0, 60, 100, trkAccomp1).NoteOff(96, 60, 64, trkAccomp1);
  oBuilder.AddPattern(tChoVar, EPatKind::Accomp, trkAccomp1, oPattern, MakeChord(0, 2, 0));
  tChoVar.oControl = CStyleBuilder::StartAllControlTrack(384, 1);
  const uint16_t hChoVar = oBuilder.AddChoVar(tChoVar);
  oBuilder.Element(elemVariation1).ahChoVar[0] = hChoVar;
  return oBuilder;
}

Bytes Slice(const Bytes& rkData, uint32_t dwFrom, uint32_t dwTo) {
  return Bytes(rkData.begin() + dwFrom, rkData.begin() + dwTo);
}

}  // namespace

// Everything after the header, worked out by hand from the pool and object layouts.
TEST(StyleBuilderTest, PoolsOfAOnePatternStyleMatchTheHandWorkedBytes) {
  const Bytes kResource = OnePatternStyle().Build();
  ASSERT_EQ(kResource.size(), 4084u);
  EXPECT_EQ(Slice(kResource, 0, 4), (Bytes{0x08, 0x00, 0x00, 0x00}));
  const Bytes kExpectedPools = {
      // decoder pool at 3984: class id 10, N = 30, block from 3990
      0x0A, 0x00, 0x1E, 0x00, 0x00, 0x00,
      0x00, 0x00,                                      // fill to 3992
      0x01, 0x00,                                      // CDecPropChord
      0x0E, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00,  // N = 14, length 384
      0x41, 0x03, 0x3C, 0xE4, 0xE0, 0x00, 0x3C, 0xC0, 0x82, 0xA0, 0x09, 0x2F, 0x00, 0x80,
      0x00, 0x00, 0x00, 0x02,                          // reference chord C major seventh
      0x01, 0x00, 0x00, 0x00,                          // count at 4020
      0x02, 0x00, 0x00, 0x00,                          // offset of decoder 0 at 4024
      // chord-variation pool at 4028: class id 10, N = 39, block from 4034
      0x0A, 0x00, 0x27, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x06, 0x00,                          // fill, CVariator at 4036
      0x00, 0x00, 0x00, 0x00,                          // fill, control CDecProp at 4040
      0x0E, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00,  // N = 14, length 384
      0x09, 0x7E, 0x00, 0x04, 0x03, 0x00, 0x00, 0x00,  // start pattern 0 at offset 0
      0x83, 0x80, 0x09, 0x2F, 0x00, 0x80,              // end of track at 384
      0x01,                                            // one pattern
      0x00, 0x00, 0x00,                                // fill to 4068
      0x05, 0x00, 0x03, 0x00, 0x00,                    // CPatAccomp, track 3, decoder 0
      0x01, 0x00, 0x00, 0x00,                          // count at 4073
      0x00, 0x00, 0x00,                                // fill to 4080
      0x02, 0x00, 0x00, 0x00,                          // offset of the chord variation
  };
  EXPECT_EQ(Slice(kResource, 3984, 4084), kExpectedPools);
}

TEST(StyleBuilderTest, HeaderHoldsTheDescribedAndTheDefaultFields) {
  CStyleBuilder oBuilder = OnePatternStyle();
  oBuilder.Header().adwTransposeEnable[trkDrum] = 0;
  oBuilder.Header().abyTensionEnable[trkAccomp1] = 1;
  SElementDesc& rtElem = oBuilder.Element(elemVariation1);
  rtElem.byNumerator = 3;
  rtElem.abyChordTable[23] = 0;
  rtElem.atKeyRange[trkAccomp1] = SKeyRange{48, 84};
  rtElem.atTrackPreset[trkAccomp1].byProgram = 4;
  rtElem.dwChangeMode = 0x01020304;
  rtElem.acVelocityOffset[trkAccomp1] = -5;
  rtElem.adwStringRangeFirst[trkAccomp5] = 0xA1B2C3D4;
  const Bytes kRes = oBuilder.Build();

  const uint32_t kHdr = kResHeaderOffset;
  const uint32_t kVar = ElementOffset(elemVariation1);
  const uint32_t kIntro = ElementOffset(elemIntro1);
  const struct { const char* pkszField; uint32_t dwOffset; uint32_t dwSize; uint32_t dwValue; } kaFields[] = {
      {"transpose enable, drum", kHdr + hdr::kTransposeEnable, 4, 0},
      {"transpose enable, bass (default)", kHdr + hdr::kTransposeEnable + 4 * trkBass, 4, 4},
      {"tension enable, accompaniment 1", kHdr + hdr::kTensionEnable + trkAccomp1, 1, 1},
      {"variation type", kVar + elem::kType, 1, 0},
      {"variation numerator", kVar + elem::kNumerator, 1, 3},
      {"variation exponent", kVar + elem::kDenomExp, 1, 2},
      {"variation key range low", kVar + elem::kKeyRange + 2 * trkAccomp1, 1, 48},
      {"variation key range high", kVar + elem::kKeyRange + 2 * trkAccomp1 + 1, 1, 84},
      {"variation preset expression", kVar + elem::kTrackPreset + 4 * trkAccomp1, 1, 100},
      {"variation preset program", kVar + elem::kTrackPreset + 4 * trkAccomp1 + 3, 1, 4},
      {"variation handle 0", kVar + elem::kChoVar, 2, 0},
      {"variation handle 1", kVar + elem::kChoVar + 2, 2, 0xFFFF},
      {"variation change mode", kVar + elem::kChangeMode, 4, 0x01020304},
      {"variation velocity offset", kVar + elem::kVelocityOffset + trkAccomp1, 1, 0xFB},
      {"variation string range first", kVar + elem::kStringRangeFirst + 4 * trkAccomp5, 4, 0xA1B2C3D4},
      {"variation string range second", kVar + elem::kStringRangeSecond, 4, 4},
      {"absent element type", kIntro + elem::kType, 1, 0xFF},
      {"absent element numerator", kIntro + elem::kNumerator, 1, 4},
      {"absent element exponent", kIntro + elem::kDenomExp, 1, 2},
      {"absent element key range high", kIntro + elem::kKeyRange + 1, 1, 127},
      {"absent element handle", kIntro + elem::kChoVar + 10, 2, 0xFFFF},
      {"last element's padding", ElementOffset(elemFill4) + kElementSize - 1, 1, 0},
  };
  for (const auto& rkField : kaFields) {
    const uint32_t dwValue = rkField.dwSize == 1   ? kRes[rkField.dwOffset]
                             : rkField.dwSize == 2 ? GetWord(kRes, rkField.dwOffset)
                                                   : GetDWord(kRes, rkField.dwOffset);
    EXPECT_EQ(dwValue, rkField.dwValue) << rkField.pkszField;
  }
}

// The guitar decoder embeds a complete, aligned CDecPropChord object and adds the script
// table id; the guitar pattern body is the common pattern body.
TEST(StyleBuilderTest, GuitarDecoderEmbedsAnAlignedChordDecoder) {
  CStyleBuilder oBuilder = OnePatternStyle();
  CPatternStream oGuitar(384);
  oGuitar.NoteOn(0, 52, 90, trkAccomp2);
  SChoVarDesc& rtChoVar = oBuilder.ChoVar(0);
  const uint16_t hGuitar =
      oBuilder.AddPattern(rtChoVar, EPatKind::Guitar, trkAccomp2, oGuitar, MakeChord(0, 0, 0), 7);
  rtChoVar.oControl = CStyleBuilder::StartAllControlTrack(384, 2);
  SStyleLayout tLayout;
  const Bytes kRes = oBuilder.Build(&tLayout);

  const uint32_t dwGtr = tLayout.tDecoderPool.adwObjects.at(hGuitar);
  const uint32_t dwStreamSize = static_cast<uint32_t>(oGuitar.Encode().size());
  EXPECT_EQ(GetWord(kRes, dwGtr), clsDecGtrAdvancer);
  EXPECT_EQ(Slice(kRes, dwGtr + 2, dwGtr + 4), (Bytes{0, 0}));  // fill of the embedded object
  EXPECT_EQ(GetWord(kRes, dwGtr + 4), clsDecPropChord);
  EXPECT_EQ(GetDWord(kRes, dwGtr + 6), dwStreamSize);
  EXPECT_EQ(GetDWord(kRes, dwGtr + 14 + dwStreamSize), MakeChord(0, 0, 0));
  EXPECT_EQ(kRes.at(dwGtr + 18 + dwStreamSize), 7);
  EXPECT_EQ(tLayout.atDecoders.at(hGuitar).dwStream, dwGtr + 14);

  const uint32_t dwPattern = tLayout.atChoVars.at(0).adwPatterns.at(1);
  EXPECT_EQ(Slice(kRes, dwPattern, dwPattern + 5), (Bytes{clsPatGuitar, 0, trkAccomp2, 1, 0}));
}

// The reported layout points at what it names, so that tests can damage single fields.
TEST(StyleBuilderTest, LayoutPointsAtTheObjectsAndStreams) {
  CStyleBuilder oBuilder = OnePatternStyle();
  SStyleLayout tLayout;
  const Bytes kRes = oBuilder.Build(&tLayout);
  EXPECT_EQ(tLayout.dwSize, kRes.size());
  for (const SPoolLayout* ptPool : {&tLayout.tDecoderPool, &tLayout.tChoVarPool}) {
    EXPECT_EQ(GetWord(kRes, ptPool->dwClassId), clsSerializedObjPool);
    EXPECT_EQ(GetDWord(kRes, ptPool->dwBlockSize), ptPool->dwCount - ptPool->dwBlock);
    EXPECT_EQ(GetDWord(kRes, ptPool->dwCount), ptPool->adwObjects.size());
    for (size_t u = 0; u < ptPool->adwObjects.size(); ++u) {
      EXPECT_EQ(ptPool->adwObjects[u] % 4, 0u);
      EXPECT_EQ(GetDWord(kRes, ptPool->dwOffsetTable + 4 * static_cast<uint32_t>(u)),
                ptPool->adwObjects[u] - ptPool->dwBlock);
    }
  }
  const SDecoderLayout& rkDec = tLayout.atDecoders.at(0);
  EXPECT_EQ(Slice(kRes, rkDec.dwStream, rkDec.dwStream + rkDec.dwStreamSize),
            oBuilder.Decoder(0).oStream.Encode());
  const SChoVarLayout& rkCv = tLayout.atChoVars.at(0);
  EXPECT_EQ(GetWord(kRes, rkCv.tControl.dwClassId), clsDecProp);
  EXPECT_EQ(kRes.at(rkCv.dwPatternCount), 1);
  EXPECT_EQ(tLayout.tChoVarPool.dwEnd, kRes.size());
}

TEST(StyleBuilderTest, RefusesDescriptionsTheEngineWouldRefuse) {
  using FMutate = std::function<void(CStyleBuilder&)>;
  const struct { const char* pkszText; FMutate fMutate; } kaCases[] = {
      {"numerator 0", [](CStyleBuilder& r) { r.Element(elemVariation1).byNumerator = 0; }},
      {"denominator exponent above 10", [](CStyleBuilder& r) { r.Element(elemVariation1).byDenomExp = 11; }},
      {"chord-table entry above 5", [](CStyleBuilder& r) { r.Element(elemVariation1).abyChordTable[3] = 6; }},
      {"selects an empty slot", [](CStyleBuilder& r) { r.Element(elemVariation1).abyChordTable[3] = 1; }},
      {"handle outside the pool", [](CStyleBuilder& r) { r.Element(elemVariation1).ahChoVar[2] = 1; }},
      {"NTT table above 3", [](CStyleBuilder& r) { r.Element(elemVariation1).adwNTT[2] = 4; }},
      {"key range", [](CStyleBuilder& r) { r.Element(elemVariation1).atKeyRange[0] = SKeyRange{60, 59}; }},
      {"no element present", [](CStyleBuilder& r) { r.Element(elemVariation1).byType = elemUndefined; }},
      {"type differs", [](CStyleBuilder& r) { r.Element(elemIntro1) = r.Element(elemVariation1); }},
      {"decoder handle outside the pool", [](CStyleBuilder& r) { r.ChoVar(0).atPatterns[0].hDecoder = 1; }},
      {"track above 7", [](CStyleBuilder& r) { r.ChoVar(0).atPatterns[0].byTrack = 8; }},
      {"not a pattern class", [](CStyleBuilder& r) { r.ChoVar(0).atPatterns[0].wClassId = clsVariator; }},
      {"needs a decoder with a reference chord", [](CStyleBuilder& r) {
         r.ChoVar(0).atPatterns.push_back(SPatternDesc{clsPatBass, trkBass,
                                                       r.AddDecoder(SDecoderDesc{clsDecProp2, CPatternStream(96), kNoChord, 0})});
       }},
      {"guitar pattern needs a guitar decoder", [](CStyleBuilder& r) { r.ChoVar(0).atPatterns[0].wClassId = clsPatGuitar; }},
      {"more than 63 patterns", [](CStyleBuilder& r) {
         r.ChoVar(0).atPatterns.resize(64, r.ChoVar(0).atPatterns[0]);
       }},
      {"control track holds non-meta", [](CStyleBuilder& r) { r.ChoVar(0).oControl.NoteOn(0, 60, 1); }},
      {"names a pattern it does not hold", [](CStyleBuilder& r) { r.ChoVar(0).oControl.StartPattern(0, 1); }},
      {"chord variation 1: length 0", [](CStyleBuilder& r) { r.AddChoVar(SChoVarDesc{}); }},
      {"decoder 1: pattern length 0", [](CStyleBuilder& r) {
         r.AddDecoder(SDecoderDesc{clsDecProp2, CPatternStream(0), kNoChord, 0});
       }},
      {"not a decoder class", [](CStyleBuilder& r) { r.AddDecoder(SDecoderDesc{clsPatBass, CPatternStream(96), kNoChord, 0}); }},
      {"reference chord out of range", [](CStyleBuilder& r) {
         r.AddDecoder(SDecoderDesc{clsDecPropChord, CPatternStream(96), 0x18000000u, 0});
       }},
      {"reference chord on a decoder that stores none", [](CStyleBuilder& r) {
         r.AddDecoder(SDecoderDesc{clsDecProp2, CPatternStream(96), 0, 0});
       }},
  };
  for (const auto& rkCase : kaCases) {
    CStyleBuilder oBuilder = OnePatternStyle();
    rkCase.fMutate(oBuilder);
    try {
      oBuilder.Build();
      ADD_FAILURE() << "built despite: " << rkCase.pkszText;
    } catch (const std::invalid_argument& rkError) {
      EXPECT_NE(std::string(rkError.what()).find(rkCase.pkszText), std::string::npos)
          << rkError.what() << " / expected: " << rkCase.pkszText;
    }
  }
}

TEST(StyleBuilderTest, MakeChordPacksTheChordWord) {
  EXPECT_EQ(MakeChord(2, 9, 7, 0x12), 0x09070212u);
  EXPECT_THROW(MakeChord(12, 0, 0), std::invalid_argument);
  EXPECT_THROW(MakeChord(0, 24, 0), std::invalid_argument);
  EXPECT_THROW(MakeChord(0, 0, 0, 48), std::invalid_argument);
}
