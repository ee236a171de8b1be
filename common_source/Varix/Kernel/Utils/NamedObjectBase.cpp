/*
 * Keeps its own heap copy of a name, empty for a null one, until the destructor frees it.
 */
#include "Varix/Kernel/Utils/NamedObjectBase.h"

#include <cstring>

CNamedObjectBase::CNamedObjectBase(const char* pszName) {
  const char* pszSource = pszName ? pszName : "";
  const size_t nLength = std::strlen(pszSource);
  m_pszName = new char[nLength + 1];
  std::memcpy(m_pszName, pszSource, nLength + 1);
}

CNamedObjectBase::~CNamedObjectBase() { delete[] m_pszName; }
