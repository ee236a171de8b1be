/*
 * Elements lie in one raw block marked by three pointers: its start, the end of the used part and
 * the end of the storage. PushBack copies bytes in at the used end and calls Grow when no room is
 * left. Grow moves everything to a new block, so earlier pointers, references and iterators into
 * the vector become invalid.
 */
#pragma once
// The kernel's growable vector of plain values. The first allocation holds 128 bytes' worth
// of elements, later ones double. Elements are never removed one by one.
#include <cstring>
#include <new>
#include <type_traits>

#include "Varix/Kernel/Utils/VarixTypes.h"

template <class T, int N>
class TVector {
  // Elements are moved by memcpy and dropped without running destructors.
  static_assert(std::is_trivially_copyable<T>::value, "TVector holds plain values");
  // 32 for a 4-byte T; at least 1, since doubling from 0 would never end.
  static constexpr int32_t kFirstCapacity = (128 / sizeof(T)) > 0 ? int32_t(128 / sizeof(T)) : 1;

 public:
  TVector() = default;
  ~TVector() { Clear(); }
  TVector(const TVector&) = delete;
  TVector& operator=(const TVector&) = delete;

  void PushBack(const T& rValue) {
    if (m_pLast == m_pEnd) Grow(GetSize() + 1);
    std::memcpy(static_cast<void*>(m_pLast), &rValue, sizeof(T));
    ++m_pLast;
  }
  // Also gives up the capacity, so the next PushBack allocates again.
  void Clear() {
    ::operator delete(m_pFirst);
    m_pFirst = m_pLast = m_pEnd = nullptr;
  }

  int32_t GetSize() const { return int32_t(m_pLast - m_pFirst); }
  int32_t GetCapacity() const { return int32_t(m_pEnd - m_pFirst); }
  T& operator[](int32_t nIndex) { return m_pFirst[nIndex]; }
  const T& operator[](int32_t nIndex) const { return m_pFirst[nIndex]; }
  T* begin() { return m_pFirst; }
  T* end() { return m_pLast; }
  const T* begin() const { return m_pFirst; }
  const T* end() const { return m_pLast; }

 private:
  void Grow(int32_t nWanted) {
    int32_t nCapacity = kFirstCapacity;
    while (nCapacity < nWanted) nCapacity *= 2;
    T* pNew = static_cast<T*>(::operator new(sizeof(T) * size_t(nCapacity)));
    // Taken before the pointers change, as GetSize subtracts them.
    const int32_t nSize = GetSize();
    if (nSize) std::memcpy(static_cast<void*>(pNew), m_pFirst, sizeof(T) * size_t(nSize));
    ::operator delete(m_pFirst);
    m_pFirst = pNew;
    m_pLast = pNew + nSize;
    m_pEnd = pNew + nCapacity;
  }

  T* m_pFirst = nullptr;
  T* m_pLast = nullptr;
  T* m_pEnd = nullptr;
};
