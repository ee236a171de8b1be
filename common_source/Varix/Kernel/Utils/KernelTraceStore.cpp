/*
 * Queues a text with its terminating zero in a ring, or refuses it whole and leaves the ring
 * unchanged.
 */
#include "Varix/Kernel/Utils/KernelTraceStore.h"

#include <cstring>

bool CKernelTraceStore::Put(const char* pszText) {
  const size_t nLength = std::strlen(pszText);
  if (nLength + 1 > m_oRing.GetAvailableSpace()) return false;
  for (size_t i = 0; i <= nLength; ++i) m_oRing.Put(pszText[i]);
  ++m_dwTextCount;
  return true;
}
