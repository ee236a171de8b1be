#pragma once
// The kernel's trace ring: 64 KB of text that nothing in this system reads back.
#include "Varix/Kernel/Utils/CircBufFixed.h"

class CKernelTraceStore {
 public:
  // Appends the text and its terminating zero; a text that does not fit is dropped.
  bool Put(const char* pszText);
  DWORD GetTextCount() const { return m_dwTextCount; }
  const TCircBufFixed<char, 16>& GetRing() const { return m_oRing; }

 private:
  TCircBufFixed<char, 16> m_oRing;
  DWORD m_dwTextCount = 0;
};
