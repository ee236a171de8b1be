#pragma once
// The sequencer timer's set-up: link mode, tempo limits and the wheels to create.
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SSeqWheelDesc {
  const char* m_pszName;
  // 1: the wheel starts at once.
  DWORD m_dwStart;
};

struct SSeqTimerConfig {
  // 0, 1 or 2; any other value counts as 0.
  DWORD m_dwLinkMode;
  DWORD m_dwLowerBpm;
  DWORD m_dwUpperBpm;
  const SSeqWheelDesc* m_poWheels;  // ends with a null name
};
