#pragma once
// Tempo limits in beats per minute, and the conversion to the microseconds per quarter note
// in which tempo travels to the timer.
#include "Varix/Kernel/Utils/VarixTypes.h"

constexpr DWORD MICROS_PER_MINUTE = 60000000;

class BPM {
 public:
  // The lower limit must not end up above the upper one; set the lower limit first.
  static void SetLowerLimit(unsigned int uLimit);
  static void SetUpperLimit(unsigned int uLimit);
  static WORD GetLowerLimit() { return sm_wLowerLimit; }
  static WORD GetUpperLimit() { return sm_wUpperLimit; }
  // Back to the limits a process starts with.
  static void ResetLimits();

  // A tempo of 0 has no period: refused (FALSE, with a diagnostic), rdwResult untouched.
  static BOOL ToMicrosPerQuarter(DWORD dwBpm, DWORD& rdwResult);
  static BOOL FromMicrosPerQuarter(DWORD dwMicros, DWORD& rdwResult);

 private:
  static WORD sm_wLowerLimit;
  static WORD sm_wUpperLimit;
};
