/*
 * Tests the decoder that turns a packed byte stream into lists of timed events. Most tests build a
 * stream with CPatternStream or from raw bytes, wrap it in a CStreamDecoder, and then rewind and
 * extract until the returned delta is TTICK_MAX. Results are compared with the builder's own
 * expectation or with fixed values, and captured diagnostics show which path the decoder took.
 * Further tests cover broken and truncated streams, filtering, copying, moving the data to another
 * address, and pooled allocation.
 */
#include "Varix/Libs/ArrLib/DecProp.h"

#include <gtest/gtest.h>

#include <functional>

#include "Varix/Kernel/RTEvents/EvBuffer.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "support/DecodedLists.h"
#include "stylefix/PatternStream.h"
#include "support/DiagnosticCapture.h"

using stylefix::CPatternStream;
using stylefix::SExpectedList;
using test::CStreamDecoder;
using test::DecodeAll;

namespace {

// Both tests that use these bytes pass 487 as the stream length, which is also the tick where end
// of track is expected. Bytes, length and expected values must change together.
const std::vector<uint8_t> kabyWorkedExample = {0x41, 0x09, 0x3C, 0xE4, 0xE0, 0x00, 0x3C, 0xC0, 0x87, 0x07, 0x40,
                                                0x64, 0x41, 0x00, 0xC0, 0x83, 0x80, 0x09, 0x2F, 0x00, 0x80};

// Each extraction returns the distance to the following list, so the deltas add up to the ticks: 0
// + 96 = 96, 96 + 7 = 103, 103 + 384 = 487. The last list comes with TTICK_MAX in place of a
// distance.
TEST(DecPropTest, WorkedExampleGivesFourListsEndingAtEndOfTrack) {
  CStreamDecoder oStream(kabyWorkedExample, 487);
  CDecProp& roDecoder = oStream.Decoder();
  EXPECT_EQ(roDecoder.Rewind(), 0u);
  std::vector<TTICK> atTicks, atDeltas;
  std::vector<BYTE> abyCodes;
  for (;;) {
    TTICK tDelta = 0;
    const SExpectedList tList = test::NextList(roDecoder, &tDelta);
    ASSERT_EQ(tList.aEvents.size(), 1u);
    atTicks.push_back(tList.dwTick);
    atDeltas.push_back(tDelta);
    abyCodes.push_back(tList.aEvents[0].byCode);
    // The test comes after the list is recorded, because the TTICK_MAX delta arrives together with
    // the last list and not after it.
    if (tDelta == TTICK_MAX) break;
  }
  EXPECT_EQ(atTicks, (std::vector<TTICK>{0, 96, 103, 487}));
  EXPECT_EQ(atDeltas, (std::vector<TTICK>{96, 7, 384, TTICK_MAX}));
  EXPECT_EQ(abyCodes, (std::vector<BYTE>{EVSC_NOTEON, EVSC_NOTEOFF, EVSC_NOTE, EVSC_META}));
  EXPECT_TRUE(roDecoder.IsFinished());
  // A non-null dummy shows that ExtractEvents itself sets the pointer to null when nothing is
  // left. It is never dereferenced.
  CLinkedEvent* poList = reinterpret_cast<CLinkedEvent*>(1);
  EXPECT_EQ(roDecoder.ExtractEvents(poList), TTICK_MAX);
  EXPECT_EQ(poList, nullptr);
}

TEST(DecPropTest, WorkedExampleEventsCarryTrackKeysAndScaledDuration) {
  CStreamDecoder oStream(kabyWorkedExample, 487);
  const std::vector<SExpectedList> atLists = DecodeAll(oStream.Decoder());
  ASSERT_EQ(atLists.size(), 4u);
  const stylefix::SExpectedEvent& rtOn = atLists[0].aEvents[0];
  EXPECT_EQ(rtOn.byTrack, 9);
  EXPECT_EQ(rtOn.byData1, 60);
  EXPECT_EQ(rtOn.byData2, 100);
  EXPECT_EQ(atLists[1].aEvents[0].byData2, 64);
  const stylefix::SExpectedEvent& rtNote = atLists[2].aEvents[0];
  EXPECT_EQ(rtNote.byData1, 64);
  EXPECT_EQ(rtNote.dwDuration, 2048u);
  EXPECT_EQ(rtNote.byVelocityOff, 64);
  EXPECT_EQ(atLists[3].aEvents[0].byMetaType, 0x2F);
}

// Streams written by the builder decode to exactly the lists the builder expects.
TEST(DecPropTest, DecoderCasesMatchTheBuilder) {
  struct SCase {
    const char* m_pszName;
    // Writes the case's events into the builder, which then supplies both the encoded bytes and
    // the lists to expect, so a row needs no expected values of its own.
    std::function<void(CPatternStream&)> m_fnFill;
  };
  const std::vector<uint8_t> abyFive = {1, 2, 3, 4, 5};
  // The first row steps by 127, 1, 19872 and 2077152 ticks, from small deltas to large ones. In
  // the second the track goes from 126 to 3, which modulo 128 is a step of 5, since 126 + 5 = 131
  // and 131 - 128 = 3.
  const SCase atCases[] = {
      {"multi-byte deltas", [](CPatternStream& ro) { ro.NoteOn(0, 60, 100).NoteOff(127, 60).NoteOn(128, 61, 90).NoteOff(20000, 61).NoteOn(2097152, 62, 1); }},
      {"track bytes modulo 128", [](CPatternStream& ro) { ro.NoteOn(0, 60, 100, 0x7E).NoteOn(10, 61, 100, 3).Control(20, 7, 100, 127).Program(30, 5, 0); }},
      {"durations plain and scaled", [](CPatternStream& ro) {
         // 131056 is 16 times 8191, so the first two durations lie far apart. The 2048 below is
         // smaller than 8191, which is why its row names the scaled form explicitly instead of
         // leaving the choice to the builder.
         ro.NoteDur(0, 60, 100, 8191).NoteDur(1, 61, 100, 131056).SoundDur(2, 62, 127, 0, 0x7F, 4)
             .NoteDur(3, 63, 1, 2048, 64, 0, stylefix::EDurationForm::Scaled);
       }},
      {"every channel code", [](CPatternStream& ro) {
         ro.KeyPressure(0, 60, 10).ChannelPressure(1, 20).PitchBend(2, 0, 64).ModeMessage(3, 121, 0)
             .SoundOn(4, 30, 90).SoundOff(5, 30, 0);
       }},
      {"meta in the event and in a buffer", [abyFive](CPatternStream& ro) {
         // Four bytes are the most that stay in the event and five already need a buffer, as a
         // later test shows. The 200 bytes and the empty meta cover a long and a zero length.
         ro.Meta(0, 0x01, {1, 2, 3, 4}).Meta(10, 0x01, abyFive).Meta(20, 0x7F, std::vector<uint8_t>(200, 0x55)).Meta(30, 0x06, {});
       }},
      {"SysEx packs", [](CPatternStream& ro) {
         // Types 1, 2 and 3 are the first, middle and last piece of one split message, here at
         // ticks 10, 11 and 12. They must stay in this order to join up.
         ro.SysEx(0, 0, {0x43, 0x10, 0x4C}).SysEx(10, 1, {0x41, 0x10}).SysEx(11, 2, {0x42}).SysEx(12, 3, {0x12, 0x7F})
             .SysEx(20, 0, {}).SysEx(30, 0, std::vector<uint8_t>(300, 0x11));
       }},
      {"same tick: one list per class", [](CPatternStream& ro) {
         // All five events share tick 96 but the classes alternate, so the decoder must break the
         // tick into several lists and keep the stream order.
         ro.NoteOn(96, 60, 100).Control(96, 1, 2).Meta(96, 0x01, {9}).NoteOn(96, 62, 100).SysEx(96, 0, {1});
       }},
      {"null-event codes", [](CPatternStream& ro) { ro.NoteOn(0, 60, 100).RawPack(10, 20, {1, 2}).RawPack(10, 11, {3}).NoteOff(20, 60); }},
      {"extension pack drops its delta", [](CPatternStream& ro) { ro.NoteOn(0, 60, 100).RawPack(50, 30, {7}).NoteOff(100, 60); }},
      {"engine meta 1 ends the stream", [](CPatternStream& ro) { ro.NoteOn(0, 60, 100).Meta(50, 0x7E, {1}).NoteOff(100, 60); }},
      {"engine meta 0 goes on", [](CPatternStream& ro) { ro.Meta(0, 0x7E, {0}).Meta(50, 0x7E, {2, 5}).NoteOff(100, 60); }},
      {"end of track only", [](CPatternStream&) {}},
  };
  for (const SCase& rtCase : atCases) {
    // The length must lie beyond the last event of every row; the largest tick used is 2097152.
    CPatternStream oStream(3000000);
    rtCase.m_fnFill(oStream);
    CStreamDecoder oDecoder(oStream.Encode(), oStream.Length());
    const std::vector<SExpectedList> atExpected = oStream.ExpectedLists();
    // Capture starts anew for each row, so a message from one case cannot count for the next.
    test::CaptureDiagnostics();
    const std::vector<SExpectedList> atDecoded = DecodeAll(oDecoder.Decoder());
    const std::string strOut = test::CapturedDiagnostics();
    EXPECT_TRUE(atDecoded == atExpected) << rtCase.m_pszName << ": " << atDecoded.size() << " lists, expected "
                                         << atExpected.size();
    // Only this row may report unknown events, and every other row must not. The row is found by
    // its name, so renaming it in the table means changing this string as well.
    const bool bNullCodes = std::string(rtCase.m_pszName) == "null-event codes";
    const std::string strUnknown = "CDecProp::ExtractEvent() - Unknown event found; returning null event instead.\n";
    EXPECT_EQ(strOut.find(strUnknown) != std::string::npos, bNullCodes) << strOut
        << rtCase.m_pszName;
  }
}

TEST(DecPropTest, MetaOfFiveBytesTakesABufferAndFourStayInTheEvent) {
  CPatternStream oStream(100);
  oStream.Meta(0, 0x01, {1, 2, 3, 4}).Meta(1, 0x01, {1, 2, 3, 4, 5});
  CStreamDecoder oDecoder(oStream.Encode(), oStream.Length());
  CDecProp& roDecoder = oDecoder.Decoder();
  roDecoder.Rewind();
  // The flags follow the stream order: the first list holds the four-byte meta without a buffer,
  // the second the five-byte one with a buffer.
  for (bool bBuffer : {false, true}) {
    CLinkedEvent* poList = nullptr;
    roDecoder.ExtractEvents(poList);
    ASSERT_NE(poList, nullptr);
    EXPECT_EQ(poList->HasBuffer(), bBuffer);
    CLinkedEvent::FreeList(poList);
  }
}

// The pieces are built without F0 and F7, yet the joined data must start with F0 and end with F7,
// once each. The message is therefore complete only when the pieces are put together in order.
TEST(DecPropTest, SplitSysExBuffersJoinToOneMessage) {
  CPatternStream oStream(100);
  oStream.SysEx(0, 1, {0x41, 0x10}).SysEx(1, 2, {0x42, 0x12}).SysEx(2, 3, {0x40, 0x7F});
  CStreamDecoder oDecoder(oStream.Encode(), oStream.Length());
  std::vector<uint8_t> abyJoined;
  // Other lists, such as the one for end of track, are passed over so that only SysEx data is
  // joined.
  for (const SExpectedList& rtList : DecodeAll(oDecoder.Decoder()))
    if (rtList.aEvents[0].byCode == EVSC_SYSEX)
      abyJoined.insert(abyJoined.end(), rtList.aEvents[0].abyData.begin(), rtList.aEvents[0].abyData.end());
  EXPECT_EQ(abyJoined, (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x7F, 0xF7}));
}

// A stream of no bytes differs from one that is cut short: no end of track is made up for it.
// Rewind already returns TTICK_MAX and no event class is pending.
TEST(DecPropTest, EmptyStreamHasNothingToHandOut) {
  CStreamDecoder oDecoder({}, 384);
  CDecProp& roDecoder = oDecoder.Decoder();
  EXPECT_EQ(roDecoder.Rewind(), TTICK_MAX);
  EXPECT_TRUE(roDecoder.IsFinished());
  EXPECT_EQ(roDecoder.GetNextEventClass(), EC_INVALID);
  CLinkedEvent* poList = nullptr;
  EXPECT_EQ(roDecoder.ExtractEvents(poList), TTICK_MAX);
  EXPECT_EQ(poList, nullptr);
}

// A stream cut short ends as if by an end-of-track event at the last tick, with a message;
// nothing past the stream length is read.
TEST(DecPropTest, RunningOffTheEndCountsAsEndOfTrack) {
  // All rows start with the same four bytes, so something is decoded before the cut. The first row
  // ends between two packs and gets its own message; the others end within a pack.
  struct {
    std::vector<uint8_t> m_abyStream;
    const char* m_pszMessage;
  } const atCases[] = {
      {{0x41, 0x09, 0x3C, 0xE4, 0xE0, 0x00, 0x3C, 0xC0}, "CDecProp::ExtractEvent() - Stream ends without end of track; end of track assumed\n"},
      {{0x41, 0x09, 0x3C, 0xE4, 0xE0, 0x00, 0x3C}, "CDecProp::ExtractEvent() - Stream ends inside a pack; end of track assumed\n"},
      {{0x41, 0x09, 0x3C, 0xE4, 0xE0}, "CDecProp::ExtractEvent() - Stream ends inside a pack; end of track assumed\n"},
      {{0x41, 0x09, 0x3C, 0xE4, 0x09, 0x01, 0x00, 0x05, 1, 2}, "CDecProp::ExtractEvent() - Stream ends inside a pack; end of track assumed\n"},
      {{0x41, 0x09, 0x3C, 0xE4, 0x14, 0x01, 0x02}, "CDecProp::ExtractEvent() - Stream ends inside a pack; end of track assumed\n"},
      {{0x41, 0x09, 0x3C, 0xE4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3C, 0xC0},
       "CDecProp::ExtractEvent() - Stream ends inside a pack; end of track assumed\n"},
  };
  for (const auto& rtCase : atCases) {
    // An exact-size copy of the stream, so that the sanitizer run catches any read past it.
    CStreamDecoder oDecoder(rtCase.m_abyStream, 384);
    test::CaptureDiagnostics();
    const std::vector<SExpectedList> atLists = DecodeAll(oDecoder.Decoder());
    // The comparison is exact, so the message must appear once and nothing else may be printed,
    // even though decoding goes on to the end.
    EXPECT_EQ(test::CapturedDiagnostics(), rtCase.m_pszMessage);
    ASSERT_FALSE(atLists.empty());
    const stylefix::SExpectedEvent& rtLast = atLists.back().aEvents.back();
    EXPECT_EQ(rtLast.byCode, EVSC_META);
    EXPECT_EQ(rtLast.byMetaType, 0x2F);
    EXPECT_TRUE(oDecoder.Decoder().IsFinished());
  }
}

// A stop mark in first place is found by Rewind, before any extraction. It is reported as a
// corrupted stream, and no end of track is handed out.
TEST(DecPropTest, StopMarkAtTheStartLeavesNothing) {
  CStreamDecoder oDecoder({0x1F, 0x80, 0x01, 0x3C, 0x64}, 384);
  test::CaptureDiagnostics();
  EXPECT_EQ(oDecoder.Decoder().Rewind(), TTICK_MAX);
  EXPECT_EQ(test::CapturedDiagnostics(), "CDecProp::Prepare() - stream of events is corrupted\n");
  EXPECT_TRUE(oDecoder.Decoder().IsFinished());
}

class CNoMeta : public CDecProp {
 public:
  // Type 0x2F has to pass, because the test below expects the end-of-track event as its last list
  // even though all other metas are refused.
  BOOL AcceptMetaEvent(const CEvent& rkoEvent) override { return rkoEvent.GetMetaEvType() == 0x2F; }
};

TEST(DecPropTest, FilterReplacesARefusedPendingEventByTheNullEvent) {
  CPatternStream oStream(200);
  oStream.Meta(0, 0x01, {1, 2, 3, 4, 5}).NoteOn(0, 60, 100).Meta(10, 0x01, {7}).NoteOn(10, 61, 100).Meta(20, 0x06, {});
  const std::vector<uint8_t> abyStream = oStream.Encode();
  CStreamDecoder oBody(abyStream, 200);
  CNoMeta oDecoder;
  // Gives the subclass the stream that the helper has set up on a plain decoder, so that the
  // overridden filter is the one consulted.
  oDecoder.CopyFrom(oBody.Decoder());
  oDecoder.Rewind();
  std::vector<std::pair<TTICK, std::vector<BYTE>>> atSeen;
  for (TTICK tDelta = 0; tDelta != TTICK_MAX;) {
    CLinkedEvent* poList = nullptr;
    // At tick 0 the refused meta is already pending, so it comes out as a null event with delta 0.
    // The note-on at the same tick follows with delta 10, the distance to the next tick that holds
    // events.
    tDelta = oDecoder.OnExtractEventsWithFilter(poList);
    std::vector<BYTE> abyTypes;
    for (CLinkedEvent* po = poList; po; po = po->Next())
      abyTypes.push_back(po->GetClass() == EC_META ? po->GetMetaEvType() : static_cast<BYTE>(0x80 | po->GetRawCode()));
    atSeen.push_back({tDelta, abyTypes});
    // The filter can leave a call with no events at all, so a null list is a valid result here and
    // must not go to FreeList.
    if (poList) CLinkedEvent::FreeList(poList);
  }
  // The refused head becomes a null event (0x7E) at its time; later refused metas are dropped.
  const std::vector<std::pair<TTICK, std::vector<BYTE>>> atExpected = {
      {0, {0x7E}}, {10, {0x81}}, {0, {0x81}}, {180, {}}, {TTICK_MAX, {0x2F}}};
  ASSERT_GE(atSeen.size(), 3u);
  EXPECT_EQ(atSeen[0], atExpected[0]);
  EXPECT_EQ(atSeen[1], atExpected[1]);
  EXPECT_EQ(atSeen.back(), atExpected.back());
}

TEST(DecPropTest, CopyFromContinuesTheSameListsAndSharesTheBuffer) {
  CPatternStream oStream(400);
  // Six data bytes are more than fit in the event, so the pending meta holds a buffer at the
  // moment of the copy.
  oStream.NoteOn(0, 60, 100).Meta(10, 0x01, {1, 2, 3, 4, 5, 6}).NoteOff(20, 60);
  CStreamDecoder oBody(oStream.Encode(), 400);
  CDecProp& roOriginal = oBody.Decoder();
  roOriginal.Rewind();
  test::NextList(roOriginal);  // the meta event is now pending
  CDecProp oCopy;
  oCopy.CopyFrom(roOriginal);
  // The current tick is that of the last list handed out, 0, and not the 10 of the pending event.
  EXPECT_EQ(oCopy.GetCurrentTick(), 0u);
  std::vector<SExpectedList> atA, atB;
  // Three lists remain: the meta at 10, the note-off at 20 and the end of track at 400. Reading
  // the two decoders in turn shows that neither moves the other's position.
  for (int n = 0; n < 3; ++n) {
    atA.push_back(test::NextList(roOriginal));
    atB.push_back(test::NextList(oCopy));
  }
  EXPECT_TRUE(atA == atB);
  EXPECT_EQ(atA[0].dwTick, 10u);
}

// Two lists, at 0 and 96, are taken before the data moves. The next must be 384 from the written
// block and then 384 + 96 = 480 from the copy, so neither move may rewind or skip.
TEST(DecPropTest, SerialisationRoundTripAndRefreshKeepThePosition) {
  CPatternStream oStream(1536);
  oStream.Note(0, 60, 100, 96).Note(384, 62, 100, 96).Note(768, 64, 100, 96);
  const std::vector<uint8_t> abyStream = oStream.Encode();
  CStreamDecoder oBody(abyStream, 1536);
  CDecProp& roDecoder = oBody.Decoder();
  roDecoder.Rewind();
  test::NextList(roDecoder);
  test::NextList(roDecoder);

  // Write into a fresh block: the bytes go with the decoder, which now points there.
  std::vector<uint32_t> adwOut(64);
  CBufStream oOut;
  // 256 is the byte size of the 64 words above. The two must change together, or the stream could
  // write past the block.
  oOut.Open(CMStream::omWrite, reinterpret_cast<BYTE*>(adwOut.data()), 256);
  ASSERT_TRUE(roDecoder.Write(oOut));
  // The body starts with two four-byte values, size and length, so the event bytes begin at offset
  // 8.
  EXPECT_EQ(roDecoder.GetStartData(), reinterpret_cast<const BYTE*>(adwOut.data()) + 8);
  EXPECT_EQ(std::vector<uint8_t>(roDecoder.GetStartData(), roDecoder.GetStartData() + abyStream.size()), abyStream);
  const SExpectedList tThird = test::NextList(roDecoder);

  // Refresh onto a copy at another address: decoding goes on from where it stood.
  std::vector<uint32_t> adwCopy(adwOut);
  CBufStream oIn;
  // The write offset is the number of bytes written, so the reader sees the body and not the
  // unused rest of the block.
  oIn.OpenRead(reinterpret_cast<const BYTE*>(adwCopy.data()), oOut.GetOffset());
  ASSERT_TRUE(roDecoder.RefreshPosition(oIn));
  EXPECT_EQ(roDecoder.GetStartData(), reinterpret_cast<const BYTE*>(adwCopy.data()) + 8);
  // Spoils the old block once the decoder has moved to the copy. If it still read from the old
  // address, the next list could not come out right. The third list was taken before this for the
  // same reason.
  std::fill(adwOut.begin(), adwOut.end(), 0xFFFFFFFFu);
  EXPECT_EQ(test::NextList(roDecoder).dwTick, 384u + 96);
  EXPECT_EQ(tThird.dwTick, 384u);

  // Header pass and body skip step over exactly the body.
  oIn.SeekFromBegin(0);
  ASSERT_TRUE(roDecoder.SkipBody(oIn));
  // Skipping must move past the 8 header bytes and the whole stream, so that whatever is stored
  // after the body can be read next.
  EXPECT_EQ(oIn.GetOffset(), 8 + abyStream.size());
}

TEST(DecPropTest, ReadRefusesABodyThatDoesNotFit) {
  // The body claims 100 stream bytes, but after the 8 header bytes only 4 of the 12 are left. Read
  // must fail and leave no start pointer behind.
  const uint32_t adwBody[3] = {100, 384, 0};
  CBufStream oIn;
  oIn.OpenRead(reinterpret_cast<const BYTE*>(adwBody), sizeof adwBody);
  CDecProp oDecoder;
  EXPECT_FALSE(oDecoder.Read(oIn));
  EXPECT_EQ(oDecoder.GetStartData(), nullptr);
}

TEST(DecPropTest, PooledDecodersReuseTheirBlocks) {
  CDecProp2* poFirst = new CDecProp2;
  delete poFirst;
  CDecProp2* poSecond = new CDecProp2;
  // The block just freed is the next one handed out. This holds only while no other object of the
  // type is created or deleted between these lines.
  EXPECT_EQ(poSecond, poFirst);
  CDecPropChord* poChord = new CDecPropChord;
  // A chord decoder returns itself here while the plain one returns null, so callers can find out
  // through the base interface whether chords are supported.
  EXPECT_EQ(poChord->GetChordDecoder(), poChord);
  EXPECT_EQ(poChord->GetChord(), 0xFF000000u);
  EXPECT_EQ(poSecond->GetChordDecoder(), nullptr);
  // The type is identified by the address of the key and not by its content, so any other address,
  // such as that of a local variable, gives null.
  EXPECT_EQ(poSecond->QueryType(&CDecProp::sm_kbyTypeKey), static_cast<void*>(poSecond));
  EXPECT_EQ(poSecond->QueryType(&poFirst), nullptr);
  delete poChord;
  delete poSecond;
}

// A stop mark among the events ends the stream there, like a missing end of track.
TEST(DecPropTest, StopMarkAmongTheEventsEndsTheStream) {
  CStreamDecoder oDecoder({0x01, 0x3C, 0xE4, 0x1F, 0x80, 0x01, 0x3E, 0xE4}, 384);
  test::CaptureDiagnostics();
  const std::vector<SExpectedList> atLists = DecodeAll(oDecoder.Decoder());
  EXPECT_EQ(test::CapturedDiagnostics(),
            "CDecProp::ExtractEvent() - Stop mark among the events; end of track assumed\n");
  ASSERT_EQ(atLists.size(), 1u);
  EXPECT_EQ(atLists[0].aEvents.size(), 1u);
  EXPECT_TRUE(oDecoder.Decoder().IsFinished());
}

// Packs that break the format (the style check refuses them) become null events when a
// stream is decoded without that check; decoding goes on after them.
TEST(DecPropTest, PacksThatBreakTheFormatBecomeNullEvents) {
  // Each row ends with the same three bytes, a valid event with key 0x3C. It shows that the
  // decoder finds the right place to go on after the refused pack, whatever that pack's length.
  const std::vector<uint8_t> aabyCases[] = {
      {0x0A, 0x04, 0x00, 0x80, 0x01, 0x3C, 0xE4},        // SysEx pack type 4
      {0x07, 0x3C, 0x00, 0x00, 0x10, 0xC0, 0x01, 0x3C, 0xE4},  // note velocity 0
      {0x01, 0xBC, 0xE4, 0x01, 0x3C, 0xE4},              // key 0xBC
  };
  for (const std::vector<uint8_t>& rkabyStream : aabyCases) {
    CStreamDecoder oDecoder(rkabyStream, 384);
    test::CaptureDiagnostics();
    const std::vector<SExpectedList> atLists = DecodeAll(oDecoder.Decoder());
    const std::string strOut = test::CapturedDiagnostics();
    // A search is used instead of an exact comparison, so further messages from the rest of the
    // stream do not matter.
    EXPECT_NE(strOut.find("CDecProp::ExtractEvent() - Invalid pack; returning null event instead."), std::string::npos);
    // Stops the test before the two index accesses below if the event after the bad pack is
    // missing.
    ASSERT_GE(atLists.size(), 2u);
    EXPECT_EQ(atLists[0].aEvents.at(0).byMetaType, 0x7E);
    EXPECT_EQ(atLists[1].aEvents.at(0).byData1, 0x3C);
  }
}

}  // namespace
