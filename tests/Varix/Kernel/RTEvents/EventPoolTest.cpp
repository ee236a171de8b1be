/*
 * Checks the pool that hands out linked events and takes them back as lists, together with the
 * pool of shared data buffers behind SysEx and longer meta events. A test takes events, fills
 * them, links them with Chain and passes them to one of the FreeList calls, then compares the free
 * counts with those read earlier. The pools are shared by the tests and some tests keep an event,
 * so later ones work from a baseline, while the first expects a full pool.
 */
#include "Varix/Kernel/RTEvents/EventPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Varix/Kernel/RTEvents/EvBuffer.h"
#include "support/DiagnosticCapture.h"

namespace {


int SmallFree() { return CEvBuffersPool::GetFreeCount(CEvBuffersPool::SMALL_BLOCK_ID); }

// Links the events in order and returns the head.
CLinkedEvent* Chain(const std::vector<CLinkedEvent*>& rkoEvents) {
  // Needs at least one event, since front() of an empty vector is undefined. The last link is not
  // written: the list ends there because a new event comes with a null link.
  for (size_t i = 0; i + 1 < rkoEvents.size(); ++i) rkoEvents[i]->SetNext(rkoEvents[i + 1]);
  return rkoEvents.front();
}

CLinkedEvent* NewSysEx() {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  BYTE* pby = poEvent->SysExOpenCreate(3);
  pby[0] = 0xF0;
  pby[1] = 0x01;
  pby[2] = 0xF7;
  poEvent->SysExClose(3);
  return poEvent;
}

TEST(EventPoolTest, NewEventIsEmptyWithNullLinkAndListsComeBack) {
  EXPECT_EQ(CEventPool::GetFreeCount(), CEventPool::kiPoolSize);
  std::vector<CLinkedEvent*> oEvents;
  for (int i = 0; i < 5; ++i) {
    CLinkedEvent* poEvent = CEventPool::GetNewEvent();
    EXPECT_TRUE(poEvent->IsEmpty());
    EXPECT_EQ(poEvent->Next(), nullptr);
    poEvent->SetChnMsg(EVSC_NOTEON, 0, static_cast<BYTE>(60 + i), 100);
    oEvents.push_back(poEvent);
  }
  EXPECT_EQ(CEventPool::GetFreeCount(), CEventPool::kiPoolSize - 5);
  CLinkedEvent::FreeListChMsg(Chain(oEvents));
  EXPECT_EQ(CEventPool::GetFreeCount(), CEventPool::kiPoolSize);
  // The list went back whole: its head is the next event handed out.
  EXPECT_EQ(CEventPool::GetNewEvent(), oEvents.front());
}

TEST(EventPoolTest, SharedSysExAndMetaBuffersGoThroughThePoolsAndComeBack) {
  const int iBaseEvents = CEventPool::GetFreeCount();
  const int iBaseSmall = SmallFree();
  CLinkedEvent* poSysEx = NewSysEx();
  CLinkedEvent* poMeta = CEventPool::GetNewEvent();
  // Six bytes do not fit in the event itself, which holds up to four, so this text takes a pool
  // buffer that copies can share.
  BYTE* pby = poMeta->MetaEvOpenCreate(META_TEXT, 6);
  for (int i = 0; i < 6; ++i) pby[i] = static_cast<BYTE>('a' + i);
  poMeta->MetaEvClose();

  std::vector<CLinkedEvent*> oSysExList = {poSysEx};
  std::vector<CLinkedEvent*> oMetaList = {poMeta};
  for (int i = 0; i < 2; ++i) {
    CLinkedEvent* poCopy = CEventPool::GetNewEvent();
    *poCopy = *poSysEx;
    oSysExList.push_back(poCopy);
    CLinkedEvent* poMetaCopy = CEventPool::GetNewEvent();
    *poMetaCopy = *poMeta;
    EXPECT_EQ(poMetaCopy->Next(), nullptr) << "assignment never copies the link";
    oMetaList.push_back(poMetaCopy);
  }
  // One original plus two copies make three references, while the six events together occupy just
  // two small buffers.
  EXPECT_EQ(CEvBuffersPool::GetRefCount(poSysEx->GetBuffer()), 3);
  EXPECT_EQ(CEvBuffersPool::GetRefCount(poMeta->GetBuffer()), 3);
  EXPECT_EQ(SmallFree(), iBaseSmall - 2);

  CLinkedEvent::FreeListSameClass(Chain(oSysExList));
  CLinkedEvent::FreeListSameClass(Chain(oMetaList));
  for (CLinkedEvent* po : oSysExList) EXPECT_TRUE(po->IsEmpty());
  for (CLinkedEvent* po : oMetaList) EXPECT_TRUE(po->IsEmpty());
  EXPECT_EQ(SmallFree(), iBaseSmall);
  EXPECT_EQ(CEventPool::GetFreeCount(), iBaseEvents);
}

TEST(EventPoolTest, ChannelListIsReturnedUntouched) {
  CLinkedEvent* poFirst = CEventPool::GetNewEvent();
  CLinkedEvent* poSecond = CEventPool::GetNewEvent();
  poFirst->SetChnMsg(EVSC_CTRL_CHANGE, 1, 7, 100);
  poSecond->SetNoteDur(100, 0, 60, 1, 384);
  CLinkedEvent::FreeListSameClass(Chain({poFirst, poSecond}));
  // From the top byte down: value 100, controller 7, track 1, code 3. Channel events hold no
  // buffer, so there is nothing to release on return.
  EXPECT_EQ(poFirst->GetDW1(), 0x64070103u);
  EXPECT_EQ(poSecond->GetDW1(), 0x643C0107u);
  EXPECT_TRUE(CEventPool::GetNewEvent()->IsEmpty()) << "emptied when taken again";
}

TEST(EventPoolTest, StaleBufferOfARecycledRecordIsDroppedWhenTaken) {
  const int iBaseSmall = SmallFree();
  CLinkedEvent* poEvent = NewSysEx();
  EXPECT_EQ(SmallFree(), iBaseSmall - 1);
  CEventPool::ReturnChain(poEvent, poEvent, 1);  // back with its buffer still attached
  CLinkedEvent* poAgain = CEventPool::GetNewEvent();
  // The record returned last is served first, so the same one comes back and its old buffer is
  // released on taking.
  EXPECT_EQ(poAgain, poEvent);
  EXPECT_TRUE(poAgain->IsEmpty());
  EXPECT_EQ(SmallFree(), iBaseSmall);
}

TEST(EventPoolTest, ExhaustionReportsAndGrowsInsteadOfReturningNull) {
  std::vector<CLinkedEvent*> oTaken;
  // Events that earlier tests kept do not come back here, so they are left out of the final count.
  const int iHeldElsewhere = CEventPool::GetCapacity() - CEventPool::GetFreeCount();
  while (CEventPool::GetFreeCount() > 0) oTaken.push_back(CEventPool::GetNewEvent());
  EXPECT_EQ(CEventPool::GetFreeCount(), 0);
  test::CaptureDiagnostics();
  CLinkedEvent* poExtra = CEventPool::GetNewEvent();
  EXPECT_EQ(test::CapturedDiagnostics(), "CEventPool::GetNewEvent() - Pool of events is exhausted\n");
  ASSERT_NE(poExtra, nullptr);
  EXPECT_TRUE(poExtra->IsEmpty());
  EXPECT_EQ(poExtra->Next(), nullptr);
  poExtra->SetChnMsg(EVSC_NOTEON, 0, 60, 100);
  EXPECT_EQ(CEventPool::GetCapacity(), CEventPool::kiPoolSize + CEventPool::kiGrowSize);
  // poExtra is the first event taken from the grown block, which is also why the loop below starts
  // at 1.
  EXPECT_EQ(CEventPool::GetFreeCount(), CEventPool::kiGrowSize - 1);

  test::CaptureDiagnostics();
  for (int i = 1; i < CEventPool::kiGrowSize; ++i) oTaken.push_back(CEventPool::GetNewEvent());
  EXPECT_EQ(test::CapturedDiagnostics(), "") << "the grown block serves quietly";
  oTaken.push_back(poExtra);
  // FreeList accepts mixed classes: poExtra is a note-on while the others are still empty.
  CLinkedEvent::FreeList(Chain(oTaken));
  EXPECT_EQ(CEventPool::GetFreeCount(), CEventPool::GetCapacity() - iHeldElsewhere);
}

TEST(EventPoolDeathTest, ListPreconditionsAssert) {
  EXPECT_DEATH(CLinkedEvent::FreeList(nullptr), "poList != nullptr");
  EXPECT_DEATH(CLinkedEvent::FreeListSameClass(nullptr), "poList != nullptr");
  // An EXPECT_DEATH statement runs in a child process, so the SysEx event taken here does not
  // lower this process's counts.
  EXPECT_DEATH(CLinkedEvent::FreeListChMsg(NewSysEx()), "EC_CHMSG");
}

}  // namespace
