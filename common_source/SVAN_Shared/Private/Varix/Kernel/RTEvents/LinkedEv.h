#pragma once
// The pooled event record: an event plus the link to the next event of its list. Routers,
// tracks, tracers and players pass lists of these and return them to CEventPool.
#include "Varix/Kernel/RTEvents/Event.h"

class CLinkedEvent : public CEvent {
 public:
  CLinkedEvent() = default;
  CLinkedEvent(const CLinkedEvent&) = delete;
  // Copies the two words only, never the link.
  CLinkedEvent& operator=(const CEvent& rkoOther) {
    CEvent::operator=(rkoOther);
    return *this;
  }
  CLinkedEvent& operator=(const CLinkedEvent& rkoOther) { return *this = static_cast<const CEvent&>(rkoOther); }

  CLinkedEvent* Next() const { return m_poNext; }
  void SetNext(CLinkedEvent* poNext) { m_poNext = poNext; }

  // Return a whole list to the pool in one critical section. The list must not be null.
  // FreeList drops every buffer reference and empties every event.
  static void FreeList(CLinkedEvent* poList);
  // Channel messages (or empty events) only: the events are handed back untouched.
  static void FreeListChMsg(CLinkedEvent* poList);
  // A list of one class: chooses one of the two above by the class of its head.
  static void FreeListSameClass(CLinkedEvent* poList);

 private:
  CLinkedEvent* m_poNext = nullptr;
};
