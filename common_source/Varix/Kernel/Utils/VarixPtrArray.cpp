/*
 * A growing array of untyped pointers that may own what they point to. Add extends the storage by
 * a fixed step, and a step of zero makes the capacity final. Ownership takes effect in RemoveAll,
 * which passes the non-null elements to ReleaseElement, last one first. Failed additions and
 * searches return VARIX_NOT_FOUND.
 */
#include "Varix/Kernel/Utils/VarixPtrArray.h"

#include <cstring>

CVarixPtrArray::CVarixPtrArray() : CVarixPtrArray(1, 0, TRUE) {}

// Negative sizes count as zero. The allocation reads m_nCapacity, so the class must declare that
// member before m_ppElements.
CVarixPtrArray::CVarixPtrArray(int32_t nGrowBy, int32_t nCapacity, BOOL bOwner)
    : m_bOwner(bOwner ? TRUE : FALSE),
      m_nCapacity(nCapacity > 0 ? nCapacity : 0),
      m_nCount(0),
      m_nGrowBy(nGrowBy > 0 ? nGrowBy : 0),
      m_ppElements(m_nCapacity ? new void*[size_t(m_nCapacity)] : nullptr) {}

// Derived arrays call RemoveAll in their own destructors, where the release still dispatches.
CVarixPtrArray::~CVarixPtrArray() { delete[] m_ppElements; }

int32_t CVarixPtrArray::Add(void* pElement) {
  if (m_nCount == m_nCapacity) {
    // The new capacity must stay below VARIX_NOT_FOUND, so no index can equal it. Subtracting the
    // step keeps the test itself from overflowing.
    if (m_nGrowBy == 0 || m_nCapacity >= VARIX_NOT_FOUND - m_nGrowBy) return VARIX_NOT_FOUND;
    const int32_t nCapacity = m_nCapacity + m_nGrowBy;
    void** ppNew = new void*[size_t(nCapacity)];
    if (m_nCount) std::memcpy(ppNew, m_ppElements, sizeof(void*) * size_t(m_nCount));
    delete[] m_ppElements;
    m_ppElements = ppNew;
    m_nCapacity = nCapacity;
  }
  m_ppElements[m_nCount] = pElement;
  return m_nCount++;
}

// Appends first, so that Add does the growing, then shifts. X at 1 in A B C: Add returns 3, B and
// C move up, and the result is A X B C. A negative index means the front, one past the end the
// back.
int32_t CVarixPtrArray::InsertAt(int32_t nIndex, void* pElement) {
  const int32_t nAdded = Add(pElement);
  if (nAdded == VARIX_NOT_FOUND) return VARIX_NOT_FOUND;
  if (nIndex < 0) nIndex = 0;
  if (nIndex >= nAdded) return nAdded;
  std::memmove(&m_ppElements[nIndex + 1], &m_ppElements[nIndex], sizeof(void*) * size_t(nAdded - nIndex));
  m_ppElements[nIndex] = pElement;
  return nIndex;
}

// bRelease alone decides about the release here; m_bOwner is not consulted.
BOOL CVarixPtrArray::RemoveAt(int32_t nIndex, BOOL bRelease) {
  if (nIndex < 0 || nIndex >= m_nCount) return FALSE;
  void* pElement = m_ppElements[nIndex];
  if (bRelease && pElement) ReleaseElement(pElement);
  const int32_t nFollowing = m_nCount - nIndex - 1;
  if (nFollowing > 0)
    std::memmove(&m_ppElements[nIndex], &m_ppElements[nIndex + 1], sizeof(void*) * size_t(nFollowing));
  --m_nCount;
  return TRUE;
}

int32_t CVarixPtrArray::Find(const void* pElement) const {
  for (int32_t i = 0; i < m_nCount; ++i)
    if (m_ppElements[i] == pElement) return i;
  return VARIX_NOT_FOUND;
}

// Leaves no spare room: with a growth step of zero, Add fails afterwards until an element is
// removed.
void CVarixPtrArray::Compact() {
  if (m_nCapacity <= m_nCount) return;
  void** ppNew = m_nCount ? new void*[size_t(m_nCount)] : nullptr;
  if (m_nCount) std::memcpy(ppNew, m_ppElements, sizeof(void*) * size_t(m_nCount));
  delete[] m_ppElements;
  m_ppElements = ppNew;
  m_nCapacity = m_nCount;
}

void CVarixPtrArray::RemoveAll() {
  if (m_bOwner) {
    // Releasing may reach back into this array (an element unregistering itself), so the
    // count shrinks before each release.
    while (m_nCount > 0) {
      void* pElement = m_ppElements[--m_nCount];
      if (pElement) ReleaseElement(pElement);
    }
  }
  m_nCount = 0;
  // The storage goes too, so an array with a growth step of zero accepts nothing more after this.
  m_nCapacity = 0;
  delete[] m_ppElements;
  m_ppElements = nullptr;
}
