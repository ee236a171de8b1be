#pragma once
// Typed pointer array; owned elements are deleted through their virtual destructor.
#include "Varix/Kernel/Utils/VarixPtrArray.h"

template <class T>
class TPtrArray : public CVarixPtrArray {
 public:
  TPtrArray() = default;
  TPtrArray(int32_t nGrowBy, int32_t nCapacity, BOOL bOwner)
      : CVarixPtrArray(nGrowBy, nCapacity, bOwner) {}
  ~TPtrArray() override { RemoveAll(); }

  int32_t Add(T* poElement) { return CVarixPtrArray::Add(poElement); }
  int32_t InsertAt(int32_t nIndex, T* poElement) { return CVarixPtrArray::InsertAt(nIndex, poElement); }
  T* GetAt(int32_t nIndex) const { return static_cast<T*>(CVarixPtrArray::GetAt(nIndex)); }
  T* operator[](int32_t nIndex) const { return GetAt(nIndex); }
  // Removes the element if present; deletes it exactly when the array owns it.
  BOOL Remove(T* poElement) { return RemoveAt(Find(poElement), IsOwner()); }

 protected:
  void ReleaseElement(void* pElement) override { delete static_cast<T*>(pElement); }
};
