/*
 * Checks a pattern stream from two sides: the packed bytes Encode writes and the event lists
 * ExpectedLists says a decoder should get from them. The tests add events at absolute ticks to a
 * CPatternStream of fixed length, then compare one or both results with values worked out by hand.
 * EncodeDelta and EncodeDuration are also tested alone, since an error there would shift or
 * stretch what follows. The last test covers input that must be refused when it is added.
 */
#include "stylefix/PatternStream.h"
#include "stylefix/StyleFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace stylefix;

namespace {

using Bytes = std::vector<uint8_t>;

// The closing pack when the last event lies 384 ticks before the stream's length: delta 3 x 128 +
// 0, meta code, type 0x2F, then length 0 with the end flag on its low byte. It carries no track
// byte, so it fits after any running track.
const Bytes kEndOfTrackAfter384 = {0x83, 0x80, 0x09, 0x2F, 0x00, 0x80};

// Duration and release velocity keep their defaults here; a codeNote event has to set them
// afterwards.
SExpectedEvent Channel(uint8_t byCode, uint8_t byTrack, uint8_t byData1, uint8_t byData2) {
  SExpectedEvent tEvent;
  tEvent.byCode = byCode;
  tEvent.byTrack = byTrack;
  tEvent.byData1 = byData1;
  tEvent.byData2 = byData2;
  return tEvent;
}

SExpectedEvent MetaEvent(uint8_t byType, Bytes abyData) {
  SExpectedEvent tEvent;
  tEvent.byCode = codeMeta;
  tEvent.byMetaType = byType;
  tEvent.abyData = std::move(abyData);
  return tEvent;
}

// The buffer is the decoded message, so the caller includes the 0xF0 and 0xF7 bytes that the packs
// themselves leave out.
SExpectedEvent SysExEvent(Bytes abyBuffer) {
  SExpectedEvent tEvent;
  tEvent.byCode = codeSysEx;
  tEvent.abyData = std::move(abyBuffer);
  return tEvent;
}

// Lets an expected stream be written one pack to a row.
Bytes Concat(std::initializer_list<Bytes> aParts) {
  Bytes abyAll;
  for (const Bytes& rkPart : aParts) abyAll.insert(abyAll.end(), rkPart.begin(), rkPart.end());
  return abyAll;
}

}  // namespace

// The worked example of the stream format: four packs, 21 bytes.
TEST(PatternStreamTest, WorkedExampleIsReproducedByteForByte) {
  CPatternStream oStream(487);
  oStream.NoteOn(0, 60, 100, 9)
      .NoteOff(96, 60, 64, 9)
      .NoteDur(103, 64, 100, 2048, 0x40, 9, EDurationForm::Scaled);

  // Pack by pack: 0x41 is note-on with a track byte, and 0xE4 is velocity 100 plus the end flag.
  // 0xE0 is a delta of 96, and the note-off needs no track byte because track 9 is still running.
  // 0x87 is a delta of 7; the duration 2048 / 16 = 128 becomes 0x41 0x00, with 0x40 marking the
  // scaled form. The end of track follows 487 - 103 = 384 ticks later.
  const Bytes kExpected = {0x41, 0x09, 0x3C, 0xE4, 0xE0, 0x00, 0x3C, 0xC0, 0x87, 0x07, 0x40,
                           0x64, 0x41, 0x00, 0xC0, 0x83, 0x80, 0x09, 0x2F, 0x00, 0x80};
  EXPECT_EQ(oStream.Encode(), kExpected);

  SExpectedEvent tNote = Channel(codeNote, 9, 64, 100);
  tNote.dwDuration = 2048;
  tNote.byVelocityOff = 0x40;
  const std::vector<SExpectedList> kLists = {
      {0, {Channel(codeNoteOn, 9, 60, 100)}},
      {96, {Channel(codeNoteOff, 9, 60, 64)}},
      {103, {tNote}},
      {487, {MetaEvent(kMetaEndOfTrack, {})}},
  };
  EXPECT_EQ(oStream.ExpectedLists(), kLists);
}

// Zero ticks take no bytes at all, so a pack without a delta shares the tick of the one before.
// The largest 32-bit value needs five groups, the first holding just its top 4 bits.
TEST(PatternStreamTest, DeltasAreBigEndianSevenBitGroupsWithBitSeven) {
  const struct { uint32_t dwTicks; Bytes abyBytes; } kaCases[] = {
      {0, {}},
      {1, {0x81}},
      {127, {0xFF}},
      {128, {0x81, 0x80}},
      {384, {0x83, 0x80}},
      {16384, {0x81, 0x80, 0x80}},
      {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& rkCase : kaCases) {
    EXPECT_EQ(EncodeDelta(rkCase.dwTicks), rkCase.abyBytes) << rkCase.dwTicks;
  }
}

TEST(PatternStreamTest, DurationsArePlainUpTo8191AndScaledBy16Above) {
  // Plain 8191 is 63 x 128 + 127, giving 0x3F 0x7F. From 8192 on, Auto divides by 16 and sets 0x40
  // in the high byte: 8192 / 16 = 512 = 4 x 128, giving 0x44 0x00. 2048 fits both forms, so the
  // caller's choice decides.
  const struct { uint32_t dwTicks; EDurationForm eForm; uint8_t byHigh, byLow; } kaCases[] = {
      {0, EDurationForm::Auto, 0x00, 0x00},
      {8191, EDurationForm::Auto, 0x3F, 0x7F},
      {2048, EDurationForm::Auto, 0x10, 0x00},
      {2048, EDurationForm::Scaled, 0x41, 0x00},
      {8192, EDurationForm::Auto, 0x44, 0x00},
      {131056, EDurationForm::Auto, 0x7F, 0x7F},
  };
  for (const auto& rkCase : kaCases) {
    // Filled with a value no case expects, so an output left unwritten shows up.
    uint8_t byHigh = 0xAA, byLow = 0xAA;
    EncodeDuration(rkCase.dwTicks, rkCase.eForm, byHigh, byLow);
    EXPECT_EQ(byHigh, rkCase.byHigh) << rkCase.dwTicks;
    EXPECT_EQ(byLow, rkCase.byLow) << rkCase.dwTicks;
  }
  uint8_t byHigh = 0, byLow = 0;
  // Three refusals: 8192 is one too many for the plain form, 8200 is above it but no multiple of
  // 16, and 131072 / 16 = 8192 no longer fits 13 bits.
  EXPECT_THROW(EncodeDuration(8192, EDurationForm::Plain, byHigh, byLow), std::invalid_argument);
  EXPECT_THROW(EncodeDuration(8200, EDurationForm::Auto, byHigh, byLow), std::invalid_argument);
  EXPECT_THROW(EncodeDuration(131072, EDurationForm::Scaled, byHigh, byLow), std::invalid_argument);
}

// Track bytes are steps modulo 128 from the running track, written only when it changes.
TEST(PatternStreamTest, TrackStepsWrapModulo128AndRepeatNothing) {
  CPatternStream oStream(384);
  oStream.NoteOn(0, 60, 100, 0x7E).NoteOn(0, 61, 100, 3).NoteOff(0, 61, 64, 3).Program(0, 5, 0);
  // The running track starts at 0, so the first step is 0x7E itself. From 126 to 3 the step is 5,
  // as 131 - 128 = 3; from 3 back to 0 it is 125, or 0x7D. The note-off stays on track 3 and has
  // no track byte.
  const Bytes kExpected = Concat({{0x41, 0x7E, 0x3C, 0xE4},
                                  {0x41, 0x05, 0x3D, 0xE4},
                                  {0x00, 0x3D, 0xC0},
                                  {0x44, 0x7D, 0x85},
                                  kEndOfTrackAfter384});
  EXPECT_EQ(oStream.Encode(), kExpected);
}

TEST(PatternStreamTest, MetaAndSysExPacksCarryLengthsAndEndFlags) {
  const Bytes kData200(200, 0x11);
  CPatternStream oStream(384);
  // Meta data may hold bytes with bit 7 set, so its end is known by the length alone. SysEx data
  // is 7-bit, which leaves bit 7 of its last byte free for the end flag: 0x10 is stored as 0x90.
  oStream.Meta(0, 0x01, {1, 2, 3, 4, 0x85})
      .Meta(0, 0x03, kData200)
      .SysEx(0, sxWholeMsg, {})
      .SysEx(0, sxStartMsg, {0x43, 0x10})
      .SysEx(0, sxContMsg, {0x4C})
      .SysEx(0, sxEndMsg, {0x00, 0x7F});

  const Bytes kExpected =
      Concat({{0x09, 0x01, 0x00, 0x05, 1, 2, 3, 4, 0x85},  // meta data copied unchanged
              {0x09, 0x03, 0x01, 0x48}, kData200,            // L = 1 x 128 + 72
              {0x0A, 0x00, 0x00, 0x80},                      // L = 0: the flag sits on b2
              {0x0A, 0x01, 0x00, 0x02, 0x43, 0x90},
              {0x0A, 0x02, 0x00, 0x01, 0xCC},
              {0x0A, 0x03, 0x00, 0x02, 0x00, 0xFF},
              kEndOfTrackAfter384});
  EXPECT_EQ(oStream.Encode(), kExpected);

  // Meta and SysEx events form separate lists although both are at tick 0. 0xF0 is put before
  // whole and start packs, 0xF7 after whole and end packs; a continuation gets neither.
  const std::vector<SExpectedList> kLists = {
      {0, {MetaEvent(0x01, {1, 2, 3, 4, 0x85}), MetaEvent(0x03, kData200)}},
      {0, {SysExEvent({0xF0, 0xF7}), SysExEvent({0xF0, 0x43, 0x10}), SysExEvent({0x4C}),
           SysExEvent({0x00, 0x7F, 0xF7})}},
      {384, {MetaEvent(kMetaEndOfTrack, {})}},
  };
  EXPECT_EQ(oStream.ExpectedLists(), kLists);
}

// One list per run of events that share a tick and an event class.
TEST(PatternStreamTest, ListsSplitOnTickAndClassAndStopAtAnEngineEnd) {
  CPatternStream oStream(768);
  oStream.NoteOn(0, 60, 100)
      .Control(0, 7, 90)
      .Meta(0, 0x06, {0x41})
      .NoteOff(0, 60)
      .Meta(10, kMetaEngine, {kEngineMetaEnd})
      .NoteOn(20, 62, 100);  // stored, but after the end of the stream

  // The note-off at tick 0 opens a third list instead of joining the first, because the meta event
  // between them ended that run. Nothing follows the engine end, not even the end of track at 768.
  const std::vector<SExpectedList> kLists = {
      {0, {Channel(codeNoteOn, 0, 60, 100), Channel(codeCtrlChange, 0, 7, 90)}},
      {0, {MetaEvent(0x06, {0x41})}},
      {0, {Channel(codeNoteOff, 0, 60, 64)}},
      {10, {MetaEvent(kMetaEngine, {kEngineMetaEnd})}},
  };
  EXPECT_EQ(oStream.ExpectedLists(), kLists);
}

TEST(PatternStreamTest, RawPacksDecodeAsNullEventsOrDropTheirDelta) {
  CPatternStream oStream(384);
  oStream.NoteOn(0, 60, 100).RawPack(50, 20, {0x01, 0x02}).RawPack(100, codeExtension, {0x05})
      .NoteOff(150, 60);
  // Raw payloads also get the end flag on their last byte, so 0x02 becomes 0x82. The deltas are
  // still counted from the ticks given: the final one is 384 - 150 = 234, or 0x81 0xEA.
  const Bytes kExpected = Concat({{0x01, 0x3C, 0xE4},
                                  {0xB2, 0x14, 0x01, 0x82},
                                  {0xB2, 0x1E, 0x85},
                                  {0xB2, 0x00, 0x3C, 0xC0},
                                  {0x81, 0xEA, 0x09, 0x2F, 0x00, 0x80}});
  EXPECT_EQ(oStream.Encode(), kExpected);

  // The extension pack's 50 ticks are lost: the note-off decodes at 100, the end at 334.
  const std::vector<SExpectedList> kLists = {
      {0, {Channel(codeNoteOn, 0, 60, 100)}},
      {50, {MetaEvent(kMetaEngine, {0})}},
      {100, {Channel(codeNoteOff, 0, 60, 64)}},
      {334, {MetaEvent(kMetaEndOfTrack, {})}},
  };
  EXPECT_EQ(oStream.ExpectedLists(), kLists);

  // A stop mark can be encoded, but no event lists can be given for it, so asking for them throws.
  CPatternStream oStop(384);
  oStop.RawPack(0, codeStopMark, {0x00});
  EXPECT_EQ(oStop.Encode(), Concat({{0x1F, 0x80}, kEndOfTrackAfter384}));
  EXPECT_THROW(oStop.ExpectedLists(), std::logic_error);
}

// The length of 1536 ticks leaves no trace in the bytes, since the end of track is what carries
// it.
TEST(PatternStreamTest, EmptyStreamWithoutEndOfTrackHasNoBytesAndNoLists) {
  CPatternStream oStream(1536);
  oStream.WithoutEndOfTrack();
  EXPECT_TRUE(oStream.Encode().empty());
  EXPECT_TRUE(oStream.ExpectedLists().empty());
}

TEST(PatternStreamTest, EventsOfOneTickKeepTheirOrderAcrossLaterAdditions) {
  CPatternStream oStream(768);
  // The control change is added last but belongs to tick 0, so it must be sorted in behind the
  // note-on already there.
  oStream.Note(0, 42, 80, 384).Note(384, 42, 70, 384).Control(0, 10, 64);
  const std::vector<SExpectedList> kLists = oStream.ExpectedLists();
  ASSERT_EQ(kLists.size(), 4u);
  EXPECT_EQ(kLists[0].aEvents, (std::vector<SExpectedEvent>{Channel(codeNoteOn, 0, 42, 80),
                                                            Channel(codeCtrlChange, 0, 10, 64)}));
  // At tick 384 the first note's release comes before the second strike of the same key; the other
  // order would cut the new note off at once.
  EXPECT_EQ(kLists[1].aEvents, (std::vector<SExpectedEvent>{Channel(codeNoteOff, 0, 42, 64),
                                                            Channel(codeNoteOn, 0, 42, 70)}));
  // The last release and the end of track share tick 768 but differ in class, which makes two
  // lists.
  EXPECT_EQ(kLists[2].dwTick, 768u);
  EXPECT_EQ(kLists[3].aEvents.front(), MetaEvent(kMetaEndOfTrack, {}));
}

// The values sit just past a limit where there is one: 16384 bytes is one more than two 7-bit
// groups can count, and tick 385 is one past the length. The note from 300 would end at 400. Bit 7
// inside a raw payload would read as the end of the pack.
TEST(PatternStreamTest, RefusesWhatAStreamMayNotHold) {
  const struct { const char* pkszWhat; std::function<void(CPatternStream&)> fAdd; } kaCases[] = {
      {"key 128", [](CPatternStream& r) { r.NoteOn(0, 128, 100); }},
      {"note-on velocity 0", [](CPatternStream& r) { r.NoteOn(0, 60, 0); }},
      {"note velocity 0", [](CPatternStream& r) { r.NoteDur(0, 60, 0, 10); }},
      {"controller value 128", [](CPatternStream& r) { r.Control(0, 7, 128); }},
      {"track 128", [](CPatternStream& r) { r.Program(0, 1, 128); }},
      {"meta type 0x80", [](CPatternStream& r) { r.Meta(0, 0x80, {}); }},
      {"SysEx pack type 4", [](CPatternStream& r) { r.SysEx(0, 4, {1}); }},
      {"SysEx data 0x80", [](CPatternStream& r) { r.SysEx(0, sxWholeMsg, {0x80}); }},
      {"meta of 16384 bytes", [](CPatternStream& r) { r.Meta(0, 1, Bytes(16384, 0)); }},
      {"event after the length", [](CPatternStream& r) { r.NoteOn(385, 60, 100); }},
      {"note ending after the length", [](CPatternStream& r) { r.Note(300, 60, 100, 100); }},
      {"raw pack of an event code", [](CPatternStream& r) { r.RawPack(0, codeNoteOn, {0}); }},
      {"raw pack without payload", [](CPatternStream& r) { r.RawPack(0, 20, {}); }},
      {"raw payload with bit 7", [](CPatternStream& r) { r.RawPack(0, 20, {0x80, 0}); }},
  };
  for (const auto& rkCase : kaCases) {
    // A new stream for each case, so that one refusal can't affect the next.
    CPatternStream oStream(384);
    EXPECT_THROW(rkCase.fAdd(oStream), std::invalid_argument) << rkCase.pkszWhat;
  }
}
