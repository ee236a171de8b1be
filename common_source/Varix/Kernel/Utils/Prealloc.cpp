/*
 * Hands out fixed-size elements from a few large buffers. Alloc prefers the free list and
 * otherwise carves from the current buffer, expanding when the last one is used up. Free puts an
 * element back on the list, so memory returns to the heap only in OnKernelDestroyed. The list and
 * the buffer table are guarded by disabling interrupts, which CarveFromBuffers and Expand hand on
 * between them.
 */
#include "Varix/Kernel/Utils/Prealloc.h"

#include <cstdlib>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr int kiMinFirstBufferBytes = 1024;
}

CPool::CPool(int iElementSize, int iCount) {
  VARIX_ASSERT(iElementSize > 0 && iCount >= 0);
  // The payload is rounded up before the header is added: with an alignment of 8, 13 bytes take 16
  // plus the header.
  m_iStride = (iElementSize + kiAlign - 1) / kiAlign * kiAlign + kiHeaderSize;
  // With a stride of 48 this gives 1024 / 48 + 1 = 22 elements, and a smaller iCount is raised to
  // it.
  int iElements = kiMinFirstBufferBytes / m_iStride + 1;
  if (iCount > iElements) iElements = iCount;
  const DWORD dwSize = static_cast<DWORD>(m_iStride) * static_cast<DWORD>(iElements);
  BYTE* pBuffer = static_cast<BYTE*>(std::malloc(dwSize));
  VARIX_ASSERT(pBuffer != nullptr);
  AppendBuffer(pBuffer, dwSize);
  m_tCurrPool = &m_oPools[0];
}

// The buffers stay: objects of other statics may still be freed into them at exit. Only
// OnKernelDestroyed releases them.
CPool::~CPool() = default;

void CPool::AppendBuffer(BYTE* pBuffer, DWORD dwSize) {
  VARIX_ASSERT(kiMaxBuffers - m_iPools > 0);
  SPool& roPool = m_oPools[m_iPools++];
  roPool.m_pBuffer = pBuffer;
  roPool.m_dwSize = dwSize;
  roPool.m_dwFreeOffset = 0;
  m_dwTotalSize += dwSize;
}

const CPool::SPool& CPool::GetBuffer(int iIndex) const {
  VARIX_ASSERT(iIndex >= 0 && iIndex < m_iPools);
  return m_oPools[iIndex];
}

void* CPool::Alloc() {
  VARIX_ASSERT(m_tCurrPool && m_tCurrPool->m_pBuffer);
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  roHost.DisableInterrupts();
  SElement* poElement;
  if (m_uFreeList != kuEndOfFreeList) {
    poElement = reinterpret_cast<SElement*>(m_uFreeList);
    m_uFreeList = poElement->m_uLink;
    roHost.EnableInterrupts();
  } else {
    poElement = CarveFromBuffers();  // leaves the critical section
    // Set only on carving; the header keeps its owner while the element goes through the free
    // list.
    poElement->m_poOwner = this;
  }
  // Zero marks the element as handed out, which Free asserts before linking it again.
  poElement->m_uLink = 0;
  return reinterpret_cast<BYTE*>(poElement) + kiHeaderSize;
}

// Entered and left inside the critical section, which Expand leaves while it allocates.
CPool::SElement* CPool::CarveFromBuffers() {
  const DWORD dwStride = static_cast<DWORD>(m_iStride);
  for (;;) {
    if (m_tCurrPool->m_dwSize - m_tCurrPool->m_dwFreeOffset >= dwStride) break;
    // Expanding at the last buffer makes sure one follows for the increment. A rest smaller than
    // one stride stays unused.
    if (m_tCurrPool == &m_oPools[m_iPools - 1]) Expand();
    ++m_tCurrPool;
  }
  BYTE* pbyElement = m_tCurrPool->m_pBuffer + m_tCurrPool->m_dwFreeOffset;
  m_tCurrPool->m_dwFreeOffset += dwStride;
  CKernelHostPort::Instance().EnableInterrupts();
  return reinterpret_cast<SElement*>(pbyElement);
}

// Doubles the pool's capacity with one buffer as large as all before it together.
void CPool::Expand() {
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  const DWORD dwSize = m_dwTotalSize;
  // malloc runs with interrupts enabled, so the size is read beforehand. A total of 1056 bytes
  // grows to 2112, then 4224.
  roHost.EnableInterrupts();
  BYTE* pBuffer = static_cast<BYTE*>(std::malloc(dwSize));
  VARIX_ASSERT(pBuffer != nullptr);
  roHost.DisableInterrupts();
  AppendBuffer(pBuffer, dwSize);
}

void CPool::Free(void* pvObject) {
  if (pvObject == nullptr) return;
  SElement* poElement = ElementOf(pvObject);
  VARIX_ASSERT(poElement->m_poOwner == this);
  VARIX_ASSERT(poElement->m_uLink == 0);
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  roHost.DisableInterrupts();
  poElement->m_uLink = m_uFreeList;
  m_uFreeList = reinterpret_cast<uintptr_t>(poElement);
  roHost.EnableInterrupts();
}

// Invalidates all elements still in use; a later Alloc stops at its assertion because m_tCurrPool
// is null.
int CPool::OnKernelDestroyed(int) {
  for (int i = 0; i < m_iPools; ++i) {
    std::free(m_oPools[i].m_pBuffer);
    m_oPools[i] = SPool();
  }
  m_iPools = 0;
  m_tCurrPool = nullptr;
  m_uFreeList = kuEndOfFreeList;
  m_dwTotalSize = 0;
  return 0;
}
