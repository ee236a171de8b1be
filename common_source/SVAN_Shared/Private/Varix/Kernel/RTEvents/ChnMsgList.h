#pragma once
// Building a list of channel messages from pool events. The list starts at an anchor that
// lives with the builder, so the tracers' appends always have a tail to link to.
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"

class CChnMsgList {
 public:
  CChnMsgList() = default;
  CChnMsgList(const CChnMsgList&) = delete;
  CChnMsgList& operator=(const CChnMsgList&) = delete;
  // Whatever was not taken goes back to the pool.
  ~CChnMsgList() { FreeList(Take()); }

  // Takes a pool event, sets it and links it after the tail, which advances.
  static void Append(CLinkedEvent*& rpoTail, BYTE byCode, BYTE byTrack, BYTE byData1, BYTE byData2) {
    CLinkedEvent* poEvent = CEventPool::GetNewEvent();
    poEvent->SetChnMsg(byCode, byTrack, byData1, byData2);
    rpoTail->SetNext(poEvent);
    rpoTail = poEvent;
  }
  // Returns a list of channel messages to the pool; null is nothing to return.
  static void FreeList(CLinkedEvent* poFirst) {
    if (poFirst) CLinkedEvent::FreeListChMsg(poFirst);
  }

  CLinkedEvent*& Tail() { return m_poTail; }
  bool IsEmpty() const { return m_poTail == &m_oAnchor; }
  CLinkedEvent* First() const { return m_oAnchor.Next(); }
  CLinkedEvent* Last() const { return IsEmpty() ? nullptr : m_poTail; }
  // Hands the list over (null when empty) and starts a new one.
  CLinkedEvent* Take() {
    CLinkedEvent* poFirst = m_oAnchor.Next();
    m_oAnchor.SetNext(nullptr);
    m_poTail = &m_oAnchor;
    return poFirst;
  }

 private:
  CLinkedEvent m_oAnchor;
  CLinkedEvent* m_poTail = &m_oAnchor;
};
