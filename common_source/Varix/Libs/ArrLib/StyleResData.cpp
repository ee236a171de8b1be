/*
 * Clamps the low key first, so that widening high to low + 11 cannot pass 127: 120-125 becomes
 * 116-127.
 */
#include "Varix/Libs/ArrLib/StyleResData.h"

SKeyRange SStyleElement::NormaliseKeyRange(SKeyRange tRange) {
  constexpr BYTE kbyMinSpan = 11;
  constexpr BYTE kbyMaxKey = 127;
  const BYTE byLow = tRange.m_byLow > kbyMaxKey - kbyMinSpan ? kbyMaxKey - kbyMinSpan : tRange.m_byLow;
  BYTE byHigh = tRange.m_byHigh > kbyMaxKey ? kbyMaxKey : tRange.m_byHigh;
  if (byHigh < byLow + kbyMinSpan) byHigh = static_cast<BYTE>(byLow + kbyMinSpan);
  return SKeyRange{byLow, byHigh};
}
