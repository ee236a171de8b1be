/*
 * Checks how a guitar decoder treats events that are handed out too late, and how it reads its
 * serialised body. One test calls ApplyLateness directly on hand-built lists. Another takes a
 * whole stream through Read, Rewind and DecodeAll, so that the lateness arises in the look-ahead
 * itself. The others cover a wrong class id, a lateness over the limit and extraction when no
 * events are left.
 */
#include "Varix/Libs/ArrLib/DecGtrAdvancer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/GtrRandom.h"
#include "support/DecodedLists.h"
#include "stylefix/PatternStream.h"
#include "support/DiagnosticCapture.h"

namespace {

// Links the events in argument order and returns the head, or null when there are none. The last
// event's own link is left as it came, so it must not already point to another event.
CLinkedEvent* Chain(std::initializer_list<CLinkedEvent*> atEvents) {
  CLinkedEvent* poHead = nullptr;
  CLinkedEvent* poTail = nullptr;
  for (CLinkedEvent* po : atEvents) {
    if (poTail) poTail->SetNext(po); else poHead = po;
    poTail = po;
  }
  return poHead;
}

CLinkedEvent* ChnMsg(BYTE byCode, BYTE byData1, BYTE byData2) {
  CLinkedEvent* po = CEventPool::GetNewEvent();
  po->SetChnMsg(byCode, 4, byData1, byData2);
  return po;
}

TEST(DecGtrAdvancerTest, LateNotesBecomeNotesWithTheirLateness) {
  CLinkedEvent* poList = Chain({ChnMsg(EVSC_NOTEON, 60, 90), ChnMsg(EVSC_NOTEOFF, 61, 64), ChnMsg(EVSC_CTRL_CHANGE, 7, 100)});
  // This is the largest lateness that passes: the next value, 0x01000000, fails the assertion in
  // the death test below. The whole value must come back as the duration.
  CDecGtrAdvancer::ApplyLateness(poList, 0x00FFFFFF);
  const std::vector<stylefix::SExpectedEvent> atEvents = test::ToExpected(poList);
  ASSERT_EQ(atEvents.size(), 3u);
  EXPECT_EQ(atEvents[0].byCode, EVSC_NOTE);
  EXPECT_EQ(atEvents[0].byData1, 60);
  EXPECT_EQ(atEvents[0].byData2, 90);
  EXPECT_EQ(atEvents[0].dwDuration, 0x00FFFFFFu);
  // A late note-on and a late note-off both turn into EVSC_NOTE, so the release velocity is what
  // still tells them apart.
  EXPECT_EQ(atEvents[0].byVelocityOff, CDecGtrAdvancer::kbyLateNoteOn);
  EXPECT_EQ(atEvents[1].byCode, EVSC_NOTE);
  EXPECT_EQ(atEvents[1].byVelocityOff, CDecGtrAdvancer::kbyLateNoteOff);
  EXPECT_EQ(atEvents[2].byCode, EVSC_CTRL_CHANGE);
  CLinkedEvent::FreeList(poList);

  CLinkedEvent* poOnTime = Chain({ChnMsg(EVSC_NOTEON, 60, 90)});
  CDecGtrAdvancer::ApplyLateness(poOnTime, 0);
  EXPECT_EQ(poOnTime->GetRawCode(), EVSC_NOTEON);
  CLinkedEvent::FreeList(poOnTime);
}

TEST(DecGtrAdvancerTest, ReadRequiresAnEmbeddedChordDecoder) {
  // class id 9 (and fill), then an empty stream of length 384: a plain decoder where 1 is required
  const uint32_t adwBody[4] = {9, 0, 384, 0};
  CBufStream oIn;
  oIn.OpenRead(reinterpret_cast<const BYTE*>(adwBody), sizeof adwBody);
  CDecGtrAdvancer* poDecoder = new CDecGtrAdvancer;
  test::CaptureDiagnostics();
  EXPECT_FALSE(poDecoder->Read(oIn));
  EXPECT_EQ(test::CapturedDiagnostics(), "CDMSerial::ReadObject - Class id 9 where 1 was expected\n");
  // The header pass must refuse too, and the embedded chord decoder must still exist after both
  // failures, so the object can be deleted as usual.
  EXPECT_FALSE(poDecoder->ReadHeader(oIn));
  EXPECT_NE(poDecoder->GetChordDecoder(), nullptr);
  delete poDecoder;
}

// A serialised guitar decoder over a stream: the embedded chord decoder (class id 1, its
// body, the reference chord), then the script table id. 4-aligned, as the pool keeps it.
class CGtrDecoderBody {
 public:
  // Builds the bytes in reading order: two for the class id, four each for stream size and length,
  // the stream, four for the chord and one for the table id. A stream of n bytes thus gives n +
  // 15.
  CGtrDecoderBody(const stylefix::CPatternStream& rkoStream, BYTE byScriptTableId) {
    const std::vector<uint8_t> abyStream = rkoStream.Encode();
    std::vector<uint8_t> aby = {1, 0};
    const auto Put32 = [&aby](uint32_t dw) {
      for (int i = 0; i < 4; ++i) aby.push_back(static_cast<uint8_t>(dw >> (8 * i)));
    };
    Put32(static_cast<uint32_t>(abyStream.size()));
    Put32(rkoStream.Length());
    aby.insert(aby.end(), abyStream.begin(), abyStream.end());
    Put32(0x00000007u);  // G major
    aby.push_back(byScriptTableId);
    // Rounds up to whole words, while m_uSize keeps the unpadded count so that the reader is not
    // offered the fill bytes.
    m_adwBody.resize((aby.size() + 3) / 4);
    std::memcpy(m_adwBody.data(), aby.data(), aby.size());
    m_uSize = aby.size();
  }
  bool ReadInto(CDecGtrAdvancer& roDecoder) {
    CBufStream oIn;
    oIn.OpenRead(reinterpret_cast<const BYTE*>(m_adwBody.data()), static_cast<DWORD>(m_uSize));
    return roDecoder.Read(oIn) != FALSE;
  }

 private:
  std::vector<uint32_t> m_adwBody;
  size_t m_uSize = 0;
};

TEST(DecGtrAdvancerTest, ListsComeOutThroughTheLookAheadWithTheirLateness) {
  CGtrRandom::Reset();
  stylefix::CPatternStream oStream(768);
  // The strum at 384 moves to 384 - 40 = 344. The one at 10 would fall at -30, so it comes out at
  // tick 0, 30 ticks late, as a note of duration 30.
  oStream.NoteOn(10, 29, 100).NoteOff(20, 29).NoteOn(384, 29, 90);  // slow down strum, 40 early
  CGtrDecoderBody oBody(oStream, 0);
  CDecGtrAdvancer* poDecoder = new CDecGtrAdvancer;
  ASSERT_TRUE(oBody.ReadInto(*poDecoder));
  EXPECT_EQ(poDecoder->GetScriptTableId(), 0);
  EXPECT_EQ(poDecoder->GetLength(), 768u);
  EXPECT_EQ(poDecoder->GetChordDecoder()->GetChord(), 7u);
  // Jitter must be off before Rewind looks for the first due event, or the exact ticks below would
  // not hold.
  poDecoder->GetAdvancer().SetJitter(0, 0);
  EXPECT_EQ(poDecoder->Rewind(), 0u);  // the late strum is due at once
  const std::vector<stylefix::SExpectedList> atLists = test::DecodeAll(*poDecoder);
  ASSERT_EQ(atLists.size(), 4u);
  EXPECT_EQ(atLists[0].dwTick, 0u);
  ASSERT_EQ(atLists[0].aEvents.size(), 1u);
  EXPECT_EQ(atLists[0].aEvents[0].byCode, EVSC_NOTE);
  EXPECT_EQ(atLists[0].aEvents[0].dwDuration, 30u);
  EXPECT_EQ(atLists[0].aEvents[0].byVelocityOff, CDecGtrAdvancer::kbyLateNoteOn);
  EXPECT_EQ(atLists[1].dwTick, 20u);  // the note-off has no script: on time
  EXPECT_EQ(atLists[1].aEvents[0].byCode, EVSC_NOTEOFF);
  EXPECT_EQ(atLists[2].dwTick, 344u);
  EXPECT_EQ(atLists[2].aEvents[0].byCode, EVSC_NOTEON);
  EXPECT_EQ(atLists[3].dwTick, 768u);
  EXPECT_EQ(atLists[3].aEvents[0].byMetaType, 0x2F);
  EXPECT_TRUE(poDecoder->IsFinished());
  delete poDecoder;
}

TEST(DecGtrAdvancerDeathTest, LatenessMustFitTheDuration) {
  // The list is built inside the statement, which runs in the child process that dies, so the
  // parent has nothing to free.
  EXPECT_DEATH(
      {
        CLinkedEvent* poList = Chain({ChnMsg(EVSC_NOTEON, 60, 90)});
        CDecGtrAdvancer::ApplyLateness(poList, 0x01000000);
      },
      "dwLateness < kdwMaxLateness");
}

TEST(DecGtrAdvancer, NothingIsHandedOutOnceFinished) {
  CDecGtrAdvancer oDecoder;
  CLinkedEvent* poList = nullptr;
  oDecoder.Rewind();
  test::CaptureDiagnostics();
  EXPECT_EQ(oDecoder.ExtractEvents(poList), TTICK_MAX);
  EXPECT_EQ(test::CapturedDiagnostics(), "CDecGtrAdvancer::OnExtractEvents - No events left\n");
  EXPECT_EQ(poList, nullptr);
}

}  // namespace
