#pragma once
// A ring of 2^LOG2SIZE elements written by one producer thread at a time and read by one
// consumer thread. The free-running 32-bit put and get counts are atomic: the producer
// publishes an element with a release store of the put count, the consumer frees its slot
// with a release store of the get count, and each side reads the other's count with acquire.
// A Put that finds no room is refused (the caller decides what to do with the element).
#include <algorithm>
#include <atomic>

#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

template <class T, int LOG2SIZE>
class TCircBufAtomic {
  static_assert(LOG2SIZE > 0 && LOG2SIZE < 31, "ring size out of range");

 public:
  static constexpr DWORD kSize = DWORD(1) << LOG2SIZE;

  // Exact on the consumer's side; a lower bound of what waits on the producer's side.
  DWORD GetCount() const {
    return m_dwPut.load(std::memory_order_acquire) - m_dwGet.load(std::memory_order_acquire);
  }
  DWORD GetAvailableSpace() const { return kSize - GetCount(); }

  // Producer side: false, and nothing stored, when the ring is full.
  bool TryPut(const T& rValue) {
    const DWORD dwPut = m_dwPut.load(std::memory_order_relaxed);
    if (dwPut - m_dwGet.load(std::memory_order_acquire) >= kSize) return false;
    m_aData[dwPut & (kSize - 1)] = rValue;
    m_dwPut.store(dwPut + 1, std::memory_order_release);
    return true;
  }
  // Producer side, several at once: stores as many of the first elements as there is room
  // for and publishes them together; answers how many.
  DWORD TryPutSome(const T* pkValues, DWORD dwCount) {
    const DWORD dwPut = m_dwPut.load(std::memory_order_relaxed);
    const DWORD dwStored = std::min(dwCount, kSize - (dwPut - m_dwGet.load(std::memory_order_acquire)));
    const DWORD dwAt = dwPut & (kSize - 1);
    const DWORD dwFirst = std::min(dwStored, kSize - dwAt);
    std::copy(pkValues, pkValues + dwFirst, m_aData + dwAt);
    std::copy(pkValues + dwFirst, pkValues + dwStored, m_aData);
    m_dwPut.store(dwPut + dwStored, std::memory_order_release);
    return dwStored;
  }

  // Consumer side.
  T Get() {
    VARIX_ASSERT(GetCount() > 0);
    const DWORD dwGet = m_dwGet.load(std::memory_order_relaxed);
    const T value = m_aData[dwGet & (kSize - 1)];
    m_dwGet.store(dwGet + 1, std::memory_order_release);
    return value;
  }
  // Consumer side, several at once: up to dwMax elements in the order Get gives them, their
  // slots freed together; answers how many.
  DWORD GetSome(T* pValues, DWORD dwMax) {
    const DWORD dwGet = m_dwGet.load(std::memory_order_relaxed);
    const DWORD dwCount = std::min(dwMax, m_dwPut.load(std::memory_order_acquire) - dwGet);
    const DWORD dwAt = dwGet & (kSize - 1);
    const DWORD dwFirst = std::min(dwCount, kSize - dwAt);
    std::copy(m_aData + dwAt, m_aData + dwAt + dwFirst, pValues);
    std::copy(m_aData, m_aData + (dwCount - dwFirst), pValues + dwFirst);
    m_dwGet.store(dwGet + dwCount, std::memory_order_release);
    return dwCount;
  }
  // Takes the last element taken again. Its slot is intact unless the producer filled the
  // whole ring in between.
  void Unget() { m_dwGet.store(m_dwGet.load(std::memory_order_relaxed) - 1, std::memory_order_release); }
  void Flush() { m_dwGet.store(m_dwPut.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  T m_aData[kSize] = {};
  std::atomic<DWORD> m_dwPut{0};
  std::atomic<DWORD> m_dwGet{0};
};
