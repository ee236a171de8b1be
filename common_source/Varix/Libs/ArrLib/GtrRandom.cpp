/*
 * Steps one shared random state and derives velocity spreads from it, so the order of calls
 * decides each result.
 */
#include "Varix/Libs/ArrLib/GtrRandom.h"

DWORD CGtrRandom::s_dwState = 0;

DWORD CGtrRandom::Next() {
  s_dwState = s_dwState * 214013u + 2531011u;
  return s_dwState;
}

int8_t CGtrRandom::SpreadVelocity(int8_t velocity) {
  const int nOffset = static_cast<int>((Next() >> 16) & 0x0F) - 7;
  const int8_t spread = static_cast<int8_t>(velocity + nOffset);
  // 120 + 8 wraps to -128 and gives 127; 3 - 5 gives 1.
  if (spread > 0) return spread;
  return nOffset > 0 ? 127 : 1;
}
