#pragma once
// The kernel's pointer array: an ordered list of object pointers that grows by a fixed step
// and, when it owns its elements, releases them on removal and when cleared.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CVarixPtrArray {
 public:
  CVarixPtrArray();
  CVarixPtrArray(int32_t nGrowBy, int32_t nCapacity, BOOL bOwner);
  virtual ~CVarixPtrArray();
  CVarixPtrArray(const CVarixPtrArray&) = delete;
  CVarixPtrArray& operator=(const CVarixPtrArray&) = delete;

  // Index of the appended element, or VARIX_NOT_FOUND when the array is full and cannot grow.
  int32_t Add(void* pElement);
  // Inserts before nIndex (appends for nIndex >= count); the index, or VARIX_NOT_FOUND.
  int32_t InsertAt(int32_t nIndex, void* pElement);
  BOOL RemoveAt(int32_t nIndex, BOOL bRelease);
  int32_t Find(const void* pElement) const;
  void Compact();
  // Releases owned elements last first, then frees the storage.
  void RemoveAll();

  int32_t GetCount() const { return m_nCount; }
  int32_t GetCapacity() const { return m_nCapacity; }
  BOOL IsOwner() const { return m_bOwner; }
  void* GetAt(int32_t nIndex) const {
    return (nIndex >= 0 && nIndex < m_nCount) ? m_ppElements[nIndex] : nullptr;
  }

 protected:
  virtual void ReleaseElement(void* pElement) = 0;

 private:
  BOOL m_bOwner;
  int32_t m_nCapacity;
  int32_t m_nCount;
  int32_t m_nGrowBy;
  void** m_ppElements;
};
