#include "Varix/Kernel/ModBase/TaskBuffer.h"

#include "Varix/Kernel/ModBase/KernelCriticalSection.h"
#include "Varix/Kernel/ModBase/Task.h"

struct CTaskBuffer::SNode {
  SNode* m_poNext;
  CMessage m_oMsg;
};

namespace {

// Free list of queue nodes: grows to the peak number of queued messages, never shrinks.
CTaskBuffer::SNode* s_poFreeNodes = nullptr;

// Payload copies up to 1 KB come from free lists of power-of-two blocks (16 bytes up), so
// a steady stream of queued data messages does not allocate; larger ones use the heap.
struct SFreeBlock {
  SFreeBlock* m_poNext;
};
constexpr int kBlockClasses = 7;  // 16 ... 1024 bytes
constexpr WORD kSmallestBlock = 16;
SFreeBlock* s_apFreeBlocks[kBlockClasses] = {};

int BlockClass(WORD wLength) {
  int nClass = 0;
  for (DWORD dwSize = kSmallestBlock; dwSize < wLength; dwSize <<= 1) ++nClass;
  return nClass;
}

BYTE* AllocPayload(WORD wLength) {
  const int nClass = BlockClass(wLength);
  if (nClass >= kBlockClasses) return new BYTE[wLength];
  CKernelCriticalSection oLock;
  if (SFreeBlock* po = s_apFreeBlocks[nClass]) {
    s_apFreeBlocks[nClass] = po->m_poNext;
    return reinterpret_cast<BYTE*>(po);
  }
  return new BYTE[size_t(kSmallestBlock) << nClass];
}

void FreePayload(CMessage& roMsg) {
  if (!roMsg.HasData() || roMsg.m_uPayload == 0) return;
  BYTE* pby = reinterpret_cast<BYTE*>(roMsg.m_uPayload);
  roMsg.m_uPayload = 0;
  const int nClass = BlockClass(roMsg.m_wLength);
  if (nClass >= kBlockClasses) {
    delete[] pby;
    return;
  }
  CKernelCriticalSection oLock;
  SFreeBlock* po = reinterpret_cast<SFreeBlock*>(pby);
  po->m_poNext = s_apFreeBlocks[nClass];
  s_apFreeBlocks[nClass] = po;
}

void ReturnNode(CTaskBuffer::SNode* poNode) {
  CKernelCriticalSection oLock;
  poNode->m_poNext = s_poFreeNodes;
  s_poFreeNodes = poNode;
}

}  // namespace

CTaskBuffer::~CTaskBuffer() {
  while (SNode* po = m_poFirst) {
    m_poFirst = po->m_poNext;
    FreePayload(po->m_oMsg);
    ReturnNode(po);
  }
  m_poLast = nullptr;
}

void CTaskBuffer::Enqueue(const CMessage& roMsg) {
  SNode* poNode;
  {
    CKernelCriticalSection oLock;
    poNode = s_poFreeNodes;
    if (poNode) s_poFreeNodes = poNode->m_poNext;
  }
  if (!poNode) poNode = new SNode;
  poNode->m_poNext = nullptr;
  poNode->m_oMsg = roMsg;
  if (roMsg.HasData()) {
    BYTE* pbyCopy = nullptr;
    if (roMsg.m_wLength) {
      pbyCopy = AllocPayload(roMsg.m_wLength);
      std::memcpy(pbyCopy, roMsg.GetData(), roMsg.m_wLength);
    }
    poNode->m_oMsg.m_uPayload = reinterpret_cast<uintptr_t>(pbyCopy);
  }
  CKernelCriticalSection oLock;
  if (m_poLast)
    m_poLast->m_poNext = poNode;
  else
    m_poFirst = poNode;
  m_poLast = poNode;
}

void CTaskBuffer::DispatchAll() {
  // Most levels have nothing queued on most passes. The queue is filled only on the kernel's
  // own thread, so the look without the critical section sees what the one inside would.
  if (m_poFirst == nullptr) return;
  for (;;) {
    SNode* poNode;
    {
      CKernelCriticalSection oLock;
      poNode = m_poFirst;
      if (!poNode) return;
      m_poFirst = poNode->m_poNext;
      if (!m_poFirst) m_poLast = nullptr;
    }
    poNode->m_oMsg.m_poDst->Receive(poNode->m_oMsg);
    FreePayload(poNode->m_oMsg);
    ReturnNode(poNode);
  }
}

int CTaskBuffer::Purge(const CTask* poDst) {
  CKernelCriticalSection oLock;
  int nRemoved = 0;
  SNode* poPrev = nullptr;
  SNode* po = m_poFirst;
  while (po) {
    SNode* poNext = po->m_poNext;
    if (po->m_oMsg.m_poDst == poDst) {
      if (poPrev)
        poPrev->m_poNext = poNext;
      else
        m_poFirst = poNext;
      if (m_poLast == po) m_poLast = poPrev;
      FreePayload(po->m_oMsg);
      po->m_poNext = s_poFreeNodes;
      s_poFreeNodes = po;
      ++nRemoved;
    } else {
      poPrev = po;
    }
    po = poNext;
  }
  return nRemoved;
}

void CTaskBuffer::FreePools() {
  while (SNode* po = s_poFreeNodes) {
    s_poFreeNodes = po->m_poNext;
    delete po;
  }
  for (SFreeBlock*& rpoList : s_apFreeBlocks) {
    while (SFreeBlock* po = rpoList) {
      rpoList = po->m_poNext;
      delete[] reinterpret_cast<BYTE*>(po);
    }
  }
}
