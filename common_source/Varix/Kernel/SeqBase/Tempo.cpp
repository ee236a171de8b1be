/*
 * Converts between BPM and microseconds per quarter note, and holds adjustable tempo limits. The
 * conversions refuse 0 but do not apply the limits.
 */
#include "Varix/Kernel/SeqBase/Tempo.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr WORD kwInitialLowerLimit = 40;
constexpr WORD kwInitialUpperLimit = 240;
}  // namespace

WORD BPM::sm_wLowerLimit = kwInitialLowerLimit;
WORD BPM::sm_wUpperLimit = kwInitialUpperLimit;

void BPM::ResetLimits() {
  sm_wLowerLimit = kwInitialLowerLimit;
  sm_wUpperLimit = kwInitialUpperLimit;
}

void BPM::SetLowerLimit(unsigned int uLimit) {
  sm_wLowerLimit = static_cast<WORD>(uLimit);
  // The limits must stay ordered after each call: to go from 40-240 to 250-300, set the upper one
  // first.
  VARIX_ASSERT(sm_wLowerLimit <= sm_wUpperLimit);
}

void BPM::SetUpperLimit(unsigned int uLimit) {
  sm_wUpperLimit = static_cast<WORD>(uLimit);
  VARIX_ASSERT(sm_wLowerLimit <= sm_wUpperLimit);
}

BOOL BPM::ToMicrosPerQuarter(DWORD dwBpm, DWORD& rdwResult) {
  if (dwBpm == 0) {
    CSystemApi::Print("BPM::ToMicrosPerQuarter - Tempo 0 refused\n");
    return FALSE;
  }
  rdwResult = MICROS_PER_MINUTE / dwBpm;
  return TRUE;
}

BOOL BPM::FromMicrosPerQuarter(DWORD dwMicros, DWORD& rdwResult) {
  if (dwMicros == 0) {
    CSystemApi::Print("BPM::FromMicrosPerQuarter - Tempo 0 refused\n");
    return FALSE;
  }
  // The division truncates: 500000 microseconds give 120 BPM, 500001 give 119.
  rdwResult = MICROS_PER_MINUTE / dwMicros;
  return TRUE;
}
