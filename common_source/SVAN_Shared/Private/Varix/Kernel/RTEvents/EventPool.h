#pragma once
// The process-wide pool of event records: 8192 CLinkedEvents in one array and a free list.
// Taking an event and returning a whole list each cost one critical section. When the pool
// runs dry it prints its exhaustion message and grows by a block from the heap, so that a
// caller never receives null (callers link and fill the event at once).
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"

class CEventPool {
 public:
  static constexpr int kiPoolSize = 8192;
  static constexpr int kiGrowSize = 1024;

  // An empty event (m_dw1 = 15) with a null link; m_dw2 is left as it was.
  static CLinkedEvent* GetNewEvent();
  // Links poTail to the free list and makes poHead its head; iCount events in the chain.
  static void ReturnChain(CLinkedEvent* poHead, CLinkedEvent* poTail, int iCount);

  static int GetFreeCount();
  static int GetCapacity();  // 8192 plus every block grown from the heap

  CEventPool(const CEventPool&) = delete;
  CEventPool& operator=(const CEventPool&) = delete;

 private:
  struct SGrownBlock;

  CEventPool();
  ~CEventPool();
  static CEventPool& Instance() { return sm_poInstance != nullptr ? *sm_poInstance : Build(); }
  static CEventPool& Build();
  CLinkedEvent* Grow();
  static void LinkRecords(CLinkedEvent* poFirst, int iCount, CLinkedEvent* poAfterLast);
  static void FreeBuffers(CLinkedEvent* poFirst, int iCount);

  // Set once the pool is built (before main): every event taken and returned asks for it.
  static CEventPool* sm_poInstance;

  CLinkedEvent* m_poRecords = nullptr;
  CLinkedEvent* m_poFreeHead = nullptr;
  SGrownBlock* m_poGrown = nullptr;
  int m_iFreeCount = 0;
  int m_iCapacity = 0;
};

// Inline: every event of the real-time paths is taken and returned here.
inline CLinkedEvent* CEventPool::GetNewEvent() {
  CEventPool& roPool = Instance();
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  roHost.DisableInterrupts();
  CLinkedEvent* poEvent = roPool.m_poFreeHead;
  if (poEvent != nullptr) {
    roPool.m_poFreeHead = poEvent->Next();
    --roPool.m_iFreeCount;
  }
  roHost.EnableInterrupts();
  if (poEvent == nullptr) poEvent = roPool.Grow();
  poEvent->SetNext(nullptr);
  poEvent->MakeEmpty();  // drops a stale buffer reference first
  return poEvent;
}

inline void CEventPool::ReturnChain(CLinkedEvent* poHead, CLinkedEvent* poTail, int iCount) {
  CEventPool& roPool = Instance();
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  roHost.DisableInterrupts();
  poTail->SetNext(roPool.m_poFreeHead);
  roPool.m_poFreeHead = poHead;
  roPool.m_iFreeCount += iCount;
  roHost.EnableInterrupts();
}
