/*
 * Keeps a terminated text in a buffer that the caller supplies, cutting what does not fit.
 */
#include "Varix/Kernel/MemStreams/BoundedString.h"

#include <cstring>

#include "Varix/Kernel/Utils/VarixAssert.h"

CBoundedString::CBoundedString(char* pcBuffer, DWORD dwCapacity, const char* pszText)
    : m_pcData(pcBuffer), m_dwCapacity(dwCapacity) {
  VARIX_ASSERT(pcBuffer != nullptr && dwCapacity != 0);
  // One place stays reserved for the terminator: capacity 4 keeps "abc" of "abcdef".
  while (m_dwLength + 1 < m_dwCapacity && pszText[m_dwLength] != 0) {
    m_pcData[m_dwLength] = pszText[m_dwLength];
    ++m_dwLength;
  }
  m_pcData[m_dwLength] = 0;
}

void CBoundedString::Erase(DWORD dwPos, DWORD dwCount) {
  if (dwPos >= m_dwLength) return;
  const DWORD dwFollowing = m_dwLength - dwPos;
  // A count past the end erases the tail: Erase(2, 10) on "hello" leaves "he".
  if (dwCount > dwFollowing) dwCount = dwFollowing;
  // The terminator moves down with the rest.
  std::memmove(m_pcData + dwPos, m_pcData + dwPos + dwCount, dwFollowing - dwCount + 1);
  m_dwLength -= dwCount;
}
