// A builder's style placed in the resource table locks, its two pools read in place, and
// every decoder read by handle hands out exactly the builder's (tick, list) sequence.
#include <gtest/gtest.h>

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "Varix/Libs/ArrLib/DecGtrAdvancer.h"
#include "Varix/Libs/ArrLib/StyleResData.h"
#include "Varix/Libs/ArrLib/StyleResValidator.h"
#include "stylefix/DemoStyles.h"
#include "support/DecodedLists.h"

namespace {

// The header pointer and both pools refer to bytes that the caller owns, so the resource must stay
// in memory for as long as this struct is used.
struct SLoadedStyle {
  CBufStream m_oStream;
  const SStyleResData* m_pktHeader = nullptr;
  CSerializedObjPool m_oDecoders;
  CSerializedObjPool m_oChoVars;
};

// Reads a resource the way the style reader does: class id, header in place, the two pools.
bool Load(const BYTE* pbyRes, DWORD dwSize, SLoadedStyle& rtStyle) {
  rtStyle.m_oStream.OpenRead(pbyRes, dwSize);
  uint16_t wClassId = 0;
  rtStyle.m_oStream.GetUInt16(wClassId);
  // Stops before the header is touched, since its layout means nothing under another class id.
  if (wClassId != StyleRes::kwStyleClassId) return false;
  // Moves from byte 2, behind the class id, to byte 4, where the header starts. Without this step
  // the cast below would be two bytes off.
  rtStyle.m_oStream.SeekEven();
  rtStyle.m_pktHeader = reinterpret_cast<const SStyleResData*>(rtStyle.m_oStream.GetPosition());
  rtStyle.m_oStream.Skip(sizeof(SStyleResData));
  // The decoder pool comes first in the stream and the chord variation pool follows it, so the
  // order of the reads matters. If the first read fails, the second is not tried.
  return CDMSerial::ReadObject(&rtStyle.m_oDecoders, rtStyle.m_oStream) != nullptr &&
         CDMSerial::ReadObject(&rtStyle.m_oChoVars, rtStyle.m_oStream) != nullptr;
}

// What the guitar look-ahead hands out without spread for scripts without advance: the
// builder's lists, each channel event in a list of its own.
std::vector<stylefix::SExpectedList> SplitChannelLists(const std::vector<stylefix::SExpectedList>& ratLists) {
  std::vector<stylefix::SExpectedList> atSplit;
  for (const stylefix::SExpectedList& rtList : ratLists) {
    // The first event decides for the whole list, so a list that starts with another kind of event
    // is passed on unsplit.
    if (rtList.aEvents.front().Kind() != stylefix::EEventKind::Channel) {
      atSplit.push_back(rtList);
      continue;
    }
    // Each new list keeps the tick of the old one: two notes at tick 0 become two lists at tick 0,
    // in the same order.
    for (const stylefix::SExpectedEvent& rtEvent : rtList.aEvents) atSplit.push_back({rtList.dwTick, {rtEvent}});
  }
  return atSplit;
}

// The end is exclusive: a pointer just past the last byte counts as outside.
bool Inside(const BYTE* pby, const std::vector<uint8_t>& rabyRes) {
  return pby >= rabyRes.data() && pby < rabyRes.data() + rabyRes.size();
}

// Takes a builder's style through the whole reading path and compares the result with the
// builder's own description. It returns nothing because the ASSERT macros leave the function with
// a plain return.
void ExpectDecodersMatch(const stylefix::CStyleBuilder& rkoBuilder) {
  // Must outlive the table and the loaded style, which both point into these bytes instead of
  // copying them.
  const std::vector<uint8_t> abyRes = rkoBuilder.Build();
  const ResManAdapter::SResEntry atEntries[2] = {{nullptr, 0, nullptr},
                                                 {abyRes.data(), static_cast<DWORD>(abyRes.size()), nullptr}};
  ResManAdapter::CTinyResTable oTable;
  // Installed before Init and the lock, so the check is in place whichever of the two first needs
  // it.
  oTable.SetResourceCheck(&CStyleResValidator::Check);
  oTable.Init(atEntries, 2, 16);
  ResManAdapter::tHRES hRes = nullptr;
  ASSERT_EQ(oTable.LockRes(2, 0, 1, hRes), 0);

  SLoadedStyle tStyle;
  ASSERT_TRUE(Load(oTable.GetResPtr(hRes), oTable.GetResSize(hRes), tStyle));
  // Equal addresses prove that the lock handed out the builder's own bytes and that the header is
  // read there without a copy.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(tStyle.m_pktHeader), abyRes.data() + 4);
  // In place: both views and offset tables lie inside the resource.
  for (CSerializedObjPool* poPool : {&tStyle.m_oDecoders, &tStyle.m_oChoVars}) {
    EXPECT_TRUE(Inside(poPool->GetDataView().GetBegin(), abyRes));
    EXPECT_TRUE(Inside(poPool->GetOffsetTable(), abyRes));
  }
  // The loops below take their bounds from the builder, so unequal counts have to stop the test
  // before a handle beyond the pool is used.
  ASSERT_EQ(tStyle.m_oDecoders.GetObjectCount(), rkoBuilder.DecoderCount());
  ASSERT_EQ(tStyle.m_oChoVars.GetObjectCount(), rkoBuilder.ChoVarCount());

  for (uint16_t h = 0; h < rkoBuilder.DecoderCount(); ++h) {
    const stylefix::SDecoderDesc& rtDesc = rkoBuilder.Decoder(h);
    CDMSerial* poObject = tStyle.m_oDecoders.ReadObject(h);
    ASSERT_NE(poObject, nullptr) << h;
    EXPECT_EQ(poObject->GetClassInfo()->m_wClassId, rtDesc.wClassId);
    CDecBase* poDecoder = dynamic_cast<CDecBase*>(poObject);
    ASSERT_NE(poDecoder, nullptr);
    // Null for every decoder that is not a guitar decoder, and later steps use this to choose what
    // to expect.
    auto* poGuitar = dynamic_cast<CDecGtrAdvancer*>(poDecoder);
    // Spread would shift the ticks and make an exact comparison impossible, so it is set to zero
    // before the first list is decoded.
    if (poGuitar) poGuitar->GetAdvancer().SetJitter(0, 0);
    const std::vector<stylefix::SExpectedList> atLists = test::DecodeAll(*poDecoder);
    // Guitar decoders give channel events one by one, so only their expected lists are split; the
    // other decoders must match the builder's lists as they are.
    const std::vector<stylefix::SExpectedList> atExpected =
        poGuitar ? SplitChannelLists(rtDesc.oStream.ExpectedLists()) : rtDesc.oStream.ExpectedLists();
    EXPECT_TRUE(atLists == atExpected) << "decoder " << h;
    ASSERT_FALSE(atLists.empty());
    // The last list stands at the very end of the stream and closes with 0x2F, the MIDI
    // end-of-track meta event. The ASSERT above keeps back() off an empty vector.
    EXPECT_EQ(atLists.back().dwTick, rtDesc.oStream.Length());
    EXPECT_EQ(atLists.back().aEvents.back().byMetaType, 0x2F);
    EXPECT_EQ(poDecoder->GetLength(), rtDesc.oStream.Length());
    // Only a decoder that carries a reference chord answers a chord decoder here; for the others
    // there is nothing to compare.
    if (CDecPropChord* poChord = poDecoder->GetChordDecoder()) {
      EXPECT_EQ(poChord->GetChord(), rtDesc.dwReferenceChord);
    }
    if (poGuitar) {
      EXPECT_EQ(poGuitar->GetScriptTableId(), rtDesc.byScriptTableId);
    }
    // The object came from the pool's ReadObject and is given back through its own class info,
    // once per handle.
    poObject->GetClassInfo()->m_pfnDestroy(&poObject);
  }

  // Each chord variation's control track, read by handle.
  for (uint16_t h = 0; h < rkoBuilder.ChoVarCount(); ++h) {
    // Seeking moves the pool's data view to the object, so the class id and then the control track
    // must be read from that view in this order.
    ASSERT_TRUE(tStyle.m_oChoVars.SeekToObject(h));
    CMStream& roView = tStyle.m_oChoVars.GetDataView();
    uint16_t wClassId = 0;
    roView.GetUInt16(wClassId);
    EXPECT_EQ(wClassId, StyleRes::kwVariatorClassId);
    CDecProp oControl;
    ASSERT_NE(CDMSerial::ReadObject(&oControl, roView), nullptr);
    EXPECT_TRUE(test::DecodeAll(oControl) == rkoBuilder.ChoVarAt(h).oControl.ExpectedLists()) << "chord variation " << h;
  }
  // Comes last, because the pools read from the locked resource up to this point.
  EXPECT_EQ(oTable.UnlockRes(hRes), 0);
}

TEST(StyleResReadTest, PopStyleDecodersHandOutTheBuildersLists) { ExpectDecodersMatch(stylefix::MakePopStyle()); }

TEST(StyleResReadTest, WaltzStyleDecodersHandOutTheBuildersLists) { ExpectDecodersMatch(stylefix::MakeWaltzStyle()); }

// Keys 52 and 59 of the direct key layout pass notes on: no advance, so only the split shows.
TEST(StyleResReadTest, GuitarDecoderHandsOutItsPatternThroughTheLookAhead) {
  stylefix::CStyleBuilder oBuilder = stylefix::MakePopStyle();
  stylefix::CPatternStream oStream(1536);
  // Both note-ons share tick 0 and form one list in the builder. The look-ahead hands them out as
  // two lists, 52 and then 59, followed by the note-off at tick 384.
  oStream.NoteOn(0, 52, 90, stylefix::trkAccomp2).NoteOn(0, 59, 90, stylefix::trkAccomp2).NoteOff(384, 52, 64, stylefix::trkAccomp2);
  oBuilder.AddPattern(oBuilder.ChoVar(0), stylefix::EPatKind::Guitar, stylefix::trkAccomp2, oStream,
                      stylefix::MakeChord(4, 0, 4), 3);
  ExpectDecodersMatch(oBuilder);
}

TEST(StyleResReadTest, ElementsReadInPlace) {
  const std::vector<uint8_t> abyRes = stylefix::MakePopStyle().Build();
  SLoadedStyle tStyle;
  // Loads straight from the vector, without the resource table, so this test depends only on the
  // layout of the header.
  ASSERT_TRUE(Load(abyRes.data(), static_cast<DWORD>(abyRes.size()), tStyle));
  const SStyleElement& rtVar1 = tStyle.m_pktHeader->atStyElems[elemVariation1];
  EXPECT_EQ(rtVar1.m_byType, elemVariation1);
  EXPECT_EQ(rtVar1.m_byNumerator, 4);
  // The denominator is stored as a power of two: exponent 2 means 2^2 = 4, which makes 4/4.
  EXPECT_EQ(rtVar1.m_byDenomExponent, 2);
  EXPECT_TRUE(tStyle.m_pktHeader->atStyElems[elemVariation4].IsPresent());
  EXPECT_TRUE(tStyle.m_pktHeader->atStyElems[elemEnding1].IsPresent());
  EXPECT_FALSE(tStyle.m_pktHeader->atStyElems[elemEnding3].IsPresent());
  // Chord type 0 must lead through the chord table to a real handle; a present element without one
  // could not play that chord.
  EXPECT_NE(rtVar1.ahChoVar[rtVar1.abyChordTable[0]], StyleRes::kwNoHandle);
}

// A range keeps its high end at least 11 above its low end, and both inside 0 to 127. So 20-25
// widens to 20-31, and 0-0 to 0-11. A low end above 116 drops to 116, which forces the high end to
// 127 even where it lay below the low end, as in 117-5.
TEST(StyleResReadTest, KeyRangesAreNormalisedIntoTheKeyboard) {
  struct {
    SKeyRange m_tIn, m_tOut;
  } const atCases[] = {
      {{0, 127}, {0, 127}}, {{20, 25}, {20, 31}}, {{200, 250}, {116, 127}}, {{117, 5}, {116, 127}},
      {{60, 200}, {60, 127}}, {{0, 0}, {0, 11}},
  };
  for (const auto& rtCase : atCases) {
    const SKeyRange tOut = SStyleElement::NormaliseKeyRange(rtCase.m_tIn);
    EXPECT_EQ(tOut.m_byLow, rtCase.m_tOut.m_byLow) << int(rtCase.m_tIn.m_byLow) << "-" << int(rtCase.m_tIn.m_byHigh);
    EXPECT_EQ(tOut.m_byHigh, rtCase.m_tOut.m_byHigh) << int(rtCase.m_tIn.m_byLow) << "-" << int(rtCase.m_tIn.m_byHigh);
  }
}

}  // namespace
