#pragma once
// What the application hands to the engine's start: its style resource table.
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SEngineStartParams {
  const void* m_pvEntries;
  DWORD m_dwEntryCount;
  DWORD m_dwRowWidth;
};
