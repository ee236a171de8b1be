#pragma once
// A ring of 2^LOG2SIZE elements with free-running 32-bit put and get counts; the index is
// the count modulo the size. Put needs free space, Get needs an element.
#include <algorithm>

#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

template <class T, int LOG2SIZE>
class TCircBufFixed {
  static_assert(LOG2SIZE > 0 && LOG2SIZE < 31, "ring size out of range");

 public:
  static constexpr DWORD kSize = DWORD(1) << LOG2SIZE;

  DWORD GetCount() const { return m_dwPut - m_dwGet; }
  DWORD GetAvailableSpace() const { return kSize - GetCount(); }

  void Put(const T& rValue) {
    VARIX_ASSERT(GetAvailableSpace() > 0);
    m_aData[m_dwPut & (kSize - 1)] = rValue;
    ++m_dwPut;
  }
  // Several elements at once; needs room for all of them.
  void PutAll(const T* pkValues, DWORD dwCount) {
    VARIX_ASSERT(dwCount <= GetAvailableSpace());
    // At most two runs: up to the end of the array, then from its start.
    const DWORD dwAt = m_dwPut & (kSize - 1);
    const DWORD dwFirst = std::min(dwCount, kSize - dwAt);
    std::copy(pkValues, pkValues + dwFirst, m_aData + dwAt);
    std::copy(pkValues + dwFirst, pkValues + dwCount, m_aData);
    m_dwPut += dwCount;
  }
  T Get() {
    VARIX_ASSERT(GetCount() > 0);
    return m_aData[m_dwGet++ & (kSize - 1)];
  }
  // Up to dwMax elements at once, in the order Get gives them; answers how many.
  DWORD GetSome(T* pValues, DWORD dwMax) {
    const DWORD dwCount = std::min(dwMax, GetCount());
    const DWORD dwAt = m_dwGet & (kSize - 1);
    const DWORD dwFirst = std::min(dwCount, kSize - dwAt);
    std::copy(m_aData + dwAt, m_aData + dwAt + dwFirst, pValues);
    std::copy(m_aData, m_aData + (dwCount - dwFirst), pValues + dwFirst);
    m_dwGet += dwCount;
    return dwCount;
  }
  void Unget() { --m_dwGet; }
  void Flush() { m_dwGet = m_dwPut; }

 private:
  T m_aData[kSize] = {};
  DWORD m_dwPut = 0;
  DWORD m_dwGet = 0;
};
