#pragma once
// A text in a caller's buffer of fixed capacity, always terminated. The buffer stays the
// caller's: the string never frees it.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CBoundedString {
 public:
  // Copies at most dwCapacity - 1 characters of pszText.
  CBoundedString(char* pcBuffer, DWORD dwCapacity, const char* pszText);
  CBoundedString(const CBoundedString&) = delete;
  CBoundedString& operator=(const CBoundedString&) = delete;

  // Removes dwCount characters at dwPos (all from dwPos when fewer follow); nothing when
  // dwPos is at or beyond the end.
  void Erase(DWORD dwPos, DWORD dwCount);

  const char* GetText() const { return m_pcData; }
  DWORD GetLength() const { return m_dwLength; }
  DWORD GetCapacity() const { return m_dwCapacity; }

 private:
  char* m_pcData;
  DWORD m_dwCapacity;
  DWORD m_dwLength = 0;
};
