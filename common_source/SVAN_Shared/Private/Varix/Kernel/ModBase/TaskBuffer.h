#pragma once
// A level's message queue. Nodes and small payload copies come from process-wide free lists
// that grow to the peak need and are reused, so a steady kernel queues without allocating.
#include "Varix/Kernel/ModBase/Message.h"

class CTaskBuffer {
 public:
  CTaskBuffer() = default;
  ~CTaskBuffer();
  CTaskBuffer(const CTaskBuffer&) = delete;
  CTaskBuffer& operator=(const CTaskBuffer&) = delete;

  // Queues a copy; a payload of kMsgData gets its own copy of the bytes.
  void Enqueue(const CMessage& roMsg);
  // Dispatches until empty, including messages queued meanwhile.
  void DispatchAll();
  // Removes the messages of one destination, keeping the order of the rest.
  int Purge(const CTask* poDst);
  bool IsEmpty() const { return m_poFirst == nullptr; }

  // Frees the free lists (at kernel destruction).
  static void FreePools();

  struct SNode;

 private:
  SNode* m_poFirst = nullptr;
  SNode* m_poLast = nullptr;
};
