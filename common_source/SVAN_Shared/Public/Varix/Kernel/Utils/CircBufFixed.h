#pragma once
// A ring of 2^LOG2SIZE elements with free-running 32-bit put and get counts; the index is
// the count modulo the size. Put needs free space, Get needs an element.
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
    for (DWORD dw = 0; dw < dwCount; ++dw) m_aData[(m_dwPut + dw) & (kSize - 1)] = pkValues[dw];
    m_dwPut += dwCount;
  }
  T Get() {
    VARIX_ASSERT(GetCount() > 0);
    return m_aData[m_dwGet++ & (kSize - 1)];
  }
  void Unget() { --m_dwGet; }
  void Flush() { m_dwGet = m_dwPut; }

 private:
  T m_aData[kSize] = {};
  DWORD m_dwPut = 0;
  DWORD m_dwGet = 0;
};
