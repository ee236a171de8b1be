#pragma once
// A fixed set of nBits flags as 32-bit words: held keys, sounding chord notes, analysed sets.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixAssert.h"

template <int nBits>
class TBitSet {
 public:
  static constexpr int knWords = (nBits + 31) / 32;

  void Set(int iBitID) {
    VARIX_ASSERT(iBitID >= 0 && iBitID < nBits);
    m_adwWords[iBitID >> 5] |= 1u << (iBitID & 31);
  }
  void Clear(int iBitID) {
    VARIX_ASSERT(iBitID >= 0 && iBitID < nBits);
    m_adwWords[iBitID >> 5] &= ~(1u << (iBitID & 31));
  }
  bool Test(int iBitID) const {
    VARIX_ASSERT(iBitID >= 0 && iBitID < nBits);
    return (m_adwWords[iBitID >> 5] >> (iBitID & 31)) & 1u;
  }
  void ClearAll() {
    for (uint32_t& rdw : m_adwWords) rdw = 0;
  }
  // Clears every bit from iFirst upwards (nothing when iFirst is nBits or more).
  void ClearFrom(int iFirst) {
    for (int i = iFirst < 0 ? 0 : iFirst; i < nBits; ++i) Clear(i);
  }
  bool IsEmpty() const {
    for (uint32_t dw : m_adwWords)
      if (dw) return false;
    return true;
  }
  bool operator==(const TBitSet& rkoOther) const {
    for (int i = 0; i < knWords; ++i)
      if (m_adwWords[i] != rkoOther.m_adwWords[i]) return false;
    return true;
  }
  bool operator!=(const TBitSet& rkoOther) const { return !(*this == rkoOther); }

 private:
  uint32_t m_adwWords[knWords] = {};
};
