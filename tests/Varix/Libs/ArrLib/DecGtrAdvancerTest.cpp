#include "Varix/Libs/ArrLib/DecGtrAdvancer.h"

#include <gtest/gtest.h>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "support/DecodedLists.h"

namespace {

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
  CDecGtrAdvancer::ApplyLateness(poList, 0x00FFFFFF);
  const std::vector<stylefix::SExpectedEvent> atEvents = test::ToExpected(poList);
  ASSERT_EQ(atEvents.size(), 3u);
  EXPECT_EQ(atEvents[0].byCode, EVSC_NOTE);
  EXPECT_EQ(atEvents[0].byData1, 60);
  EXPECT_EQ(atEvents[0].byData2, 90);
  EXPECT_EQ(atEvents[0].dwDuration, 0x00FFFFFFu);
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
  testing::internal::CaptureStdout();
  EXPECT_FALSE(poDecoder->Read(oIn));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CDMSerial::ReadObject - Class id 9 where 1 was expected\n");
  EXPECT_FALSE(poDecoder->ReadHeader(oIn));
  EXPECT_NE(poDecoder->GetChordDecoder(), nullptr);
  delete poDecoder;
}

TEST(DecGtrAdvancerDeathTest, LatenessMustFitTheDuration) {
  EXPECT_DEATH(
      {
        CLinkedEvent* poList = Chain({ChnMsg(EVSC_NOTEON, 60, 90)});
        CDecGtrAdvancer::ApplyLateness(poList, 0x01000000);
      },
      "dwLateness < kdwMaxLateness");
}

TEST(DecGtrAdvancerDeathTest, NothingIsHandedOutOnceFinished) {
  EXPECT_DEATH(
      {
        CDecGtrAdvancer oDecoder;
        CLinkedEvent* poList = nullptr;
        oDecoder.Rewind();
        oDecoder.ExtractEvents(poList);
      },
      "IsFinished");
}

}  // namespace
