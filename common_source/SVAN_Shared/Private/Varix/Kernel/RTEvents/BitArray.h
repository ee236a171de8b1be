#pragma once
// A fixed set of bits addressed by number; out-of-range numbers are engine assertions.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixAssert.h"

template <int nBits>
class TBitArray {
  static_assert(nBits > 0 && nBits % 32 == 0, "whole words of bits");

 public:
  bool Test(int iBitID) const {
    Check(iBitID);
    return (m_adwWords[iBitID / 32] >> (iBitID % 32)) & 1u;
  }
  // Returns whether the bit was set before.
  bool Set(int iBitID, bool bOn) {
    const bool bWas = Test(iBitID);
    const uint32_t dwMask = uint32_t{1} << (iBitID % 32);
    if (bOn) {
      m_adwWords[iBitID / 32] |= dwMask;
    } else {
      m_adwWords[iBitID / 32] &= ~dwMask;
    }
    return bWas;
  }

 private:
  static void Check(int iBitID) { VARIX_ASSERT(iBitID >= 0 && iBitID < nBits); }

  uint32_t m_adwWords[nBits / 32] = {};
};
