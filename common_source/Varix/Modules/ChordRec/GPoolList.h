#pragma once
// A list of up to knCapacity objects kept in a preallocated pool: a free map says which
// pool slots are taken and an index array holds the slots in list order, so inserting and
// removing never reach the heap.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixAssert.h"

template <class T, int knCapacity = 128>
class GPoolList {
 public:
  static constexpr int knMax = knCapacity;

  virtual ~GPoolList() = default;

  int GetCount() const { return m_nCount; }
  bool IsFull() const { return m_nCount >= knCapacity; }
  const T& At(int i) const {
    VARIX_ASSERT(i >= 0 && i < m_nCount);
    return m_aoPool[m_abyOrder[i]];
  }
  void RemoveAll() {
    m_nCount = 0;
    for (bool& rb : m_abUsed) rb = false;
  }
  void RemoveAt(int i) {
    VARIX_ASSERT(i >= 0 && i < m_nCount);
    m_abUsed[m_abyOrder[i]] = false;
    for (int k = i; k + 1 < m_nCount; ++k) m_abyOrder[k] = m_abyOrder[k + 1];
    --m_nCount;
  }

 protected:
  // Puts a copy of rkoObj at list position i; false when the pool is full.
  bool InsertAt(int i, const T& rkoObj) {
    VARIX_ASSERT(i >= 0 && i <= m_nCount);
    if (IsFull()) return false;
    int iSlot = 0;
    while (m_abUsed[iSlot]) ++iSlot;
    m_abUsed[iSlot] = true;
    m_aoPool[iSlot] = rkoObj;
    for (int k = m_nCount; k > i; --k) m_abyOrder[k] = m_abyOrder[k - 1];
    m_abyOrder[i] = static_cast<uint8_t>(iSlot);
    ++m_nCount;
    return true;
  }

 private:
  static_assert(knCapacity <= 256, "slot numbers are bytes");
  T m_aoPool[knCapacity];
  bool m_abUsed[knCapacity] = {};
  uint8_t m_abyOrder[knCapacity] = {};
  int m_nCount = 0;
};
