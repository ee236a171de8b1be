#include "Varix/Kernel/SeqBase/Tempo.h"

#include <cstdio>

#include "Varix/Kernel/Utils/VarixAssert.h"

WORD BPM::sm_wLowerLimit = 40;
WORD BPM::sm_wUpperLimit = 240;

void BPM::SetLowerLimit(unsigned int uLimit) {
  sm_wLowerLimit = static_cast<WORD>(uLimit);
  VARIX_ASSERT(sm_wLowerLimit <= sm_wUpperLimit);
}

void BPM::SetUpperLimit(unsigned int uLimit) {
  sm_wUpperLimit = static_cast<WORD>(uLimit);
  VARIX_ASSERT(sm_wLowerLimit <= sm_wUpperLimit);
}

BOOL BPM::ToMicrosPerQuarter(DWORD dwBpm, DWORD& rdwResult) {
  if (dwBpm == 0) {
    std::printf("BPM::ToMicrosPerQuarter - Tempo 0 refused\n");
    return FALSE;
  }
  rdwResult = MICROS_PER_MINUTE / dwBpm;
  return TRUE;
}

BOOL BPM::FromMicrosPerQuarter(DWORD dwMicros, DWORD& rdwResult) {
  if (dwMicros == 0) {
    std::printf("BPM::FromMicrosPerQuarter - Tempo 0 refused\n");
    return FALSE;
  }
  rdwResult = MICROS_PER_MINUTE / dwMicros;
  return TRUE;
}
