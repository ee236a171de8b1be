#pragma once
// One entry of the application's style resource table, as the engine reads it: data pointer
// (null = empty slot), byte size (0 = empty slot), and a description block the engine does
// not read.
#include "Varix/Kernel/Utils/VarixTypes.h"

namespace ResManAdapter {

struct SResEntry {
  const BYTE* m_pbyData;
  DWORD m_dwSize;
  const void* m_pvDescription;
};

}  // namespace ResManAdapter
