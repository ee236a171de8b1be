/*
 * Releases null-terminated event chains to the pool in one ReturnChain() call, which needs head,
 * tail and count, so the walks find the tail and count from one. FreeList() empties the events on
 * the way; FreeListChMsg() does not, so it takes only channel messages or empty events.
 */
#include "Varix/Kernel/RTEvents/LinkedEv.h"

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

void CLinkedEvent::FreeList(CLinkedEvent* poList) {
  VARIX_ASSERT(poList != nullptr);
  int iCount = 1;
  CLinkedEvent* poTail = poList;
  for (;;) {
    poTail->MakeEmpty();
    if (poTail->m_poNext == nullptr) break;
    poTail = poTail->m_poNext;
    ++iCount;
  }
  CEventPool::ReturnChain(poList, poTail, iCount);
}

void CLinkedEvent::FreeListChMsg(CLinkedEvent* poList) {
  VARIX_ASSERT(poList != nullptr);
  int iCount = 1;
  CLinkedEvent* poTail = poList;
  for (;;) {
    VARIX_ASSERT(poTail->IsEmpty() || poTail->GetClass() == EC_CHMSG);
    if (poTail->m_poNext == nullptr) break;
    poTail = poTail->m_poNext;
    ++iCount;
  }
  CEventPool::ReturnChain(poList, poTail, iCount);
}

// Looks only at the head, so a mixed list must go to FreeList() directly.
void CLinkedEvent::FreeListSameClass(CLinkedEvent* poList) {
  VARIX_ASSERT(poList != nullptr);
  // An empty head says nothing of the rest: release it the way that is safe for any class.
  if (!poList->IsEmpty() && poList->GetClass() == EC_CHMSG) {
    FreeListChMsg(poList);
  } else {
    FreeList(poList);
  }
}
