#pragma once
// Pointer array of named objects (anything with GetName()). Names compare exactly and
// case-sensitively; the first match in index order wins.
#include <cstring>

#include "Varix/Kernel/Utils/PtrArray.h"

template <class T>
class TNamedPtrArray : public TPtrArray<T> {
 public:
  TNamedPtrArray() = default;
  TNamedPtrArray(int32_t nGrowBy, int32_t nCapacity, BOOL bOwner)
      : TPtrArray<T>(nGrowBy, nCapacity, bOwner) {}

  int32_t FindName(const char* pszName) const {
    if (!pszName) return VARIX_NOT_FOUND;
    for (int32_t i = 0; i < this->GetCount(); ++i) {
      const T* po = this->GetAt(i);
      if (po && std::strcmp(po->GetName(), pszName) == 0) return i;
    }
    return VARIX_NOT_FOUND;
  }
  T* FindByName(const char* pszName) const { return this->GetAt(FindName(pszName)); }
};
