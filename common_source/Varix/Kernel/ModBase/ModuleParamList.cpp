#include "Varix/Kernel/ModBase/ModuleParamList.h"

#include <cstring>

namespace {
// Re-entrant tokenizer: the next token of pszCursor delimited by pszDelimiters (leading
// delimiters skipped); the delimiter that ends the token is overwritten with 0 and the
// cursor moves past it. Null when no token is left.
char* NextToken(char*& rpszCursor, const char* pszDelimiters) {
  if (!rpszCursor) return nullptr;
  char* pszStart = rpszCursor + std::strspn(rpszCursor, pszDelimiters);
  if (*pszStart == 0) {
    rpszCursor = pszStart;
    return nullptr;
  }
  char* pszEnd = pszStart + std::strcspn(pszStart, pszDelimiters);
  if (*pszEnd) {
    *pszEnd = 0;
    rpszCursor = pszEnd + 1;
  } else {
    rpszCursor = pszEnd;
  }
  return pszStart;
}
}  // namespace

CModuleParamList::CModuleParamList(const char* pszText, const char* pszValueDelimiters) {
  const char* pszSource = pszText ? pszText : "";
  const size_t nLength = std::strlen(pszSource);
  m_pszText = new char[nLength + 1];
  std::memcpy(m_pszText, pszSource, nLength + 1);
  const char* pszValueDelims = pszValueDelimiters ? pszValueDelimiters : "";
  char* pszCursor = m_pszText;
  while (char* pszKey = NextToken(pszCursor, "= ")) {
    const char* pszValue = NextToken(pszCursor, pszValueDelims);
    m_poFirst = new SNode{pszKey, pszValue ? pszValue : "", m_poFirst};
    ++m_nCount;
  }
}

CModuleParamList::~CModuleParamList() {
  while (SNode* po = m_poFirst) {
    m_poFirst = po->m_poNext;
    delete po;
  }
  delete[] m_pszText;
}

const char* CModuleParamList::GetValue(const char* pszKey) const {
  if (!pszKey) return nullptr;
  for (const SNode* po = m_poFirst; po; po = po->m_poNext)
    if (std::strcmp(po->m_pszKey, pszKey) == 0) return po->m_pszValue;
  return nullptr;
}
