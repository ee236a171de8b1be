#pragma once
// What the application hands to the engine's start: its style resource table.
#include "Varix/Interfaces/TMI/ResEntry.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SEngineStartParams {
  const ResManAdapter::SResEntry* m_ptEntries;
  DWORD m_dwEntryCount;
  DWORD m_dwRowWidth;  // entries per row
};
