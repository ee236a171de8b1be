#pragma once
// One held key of the chord part: key, velocity and when it was pressed (host ms).
#include "Varix/Kernel/Utils/VarixTypes.h"

class CTimedNoteObj {
 public:
  BYTE m_byKey = 0;
  BYTE m_byVelocity = 0;
  DWORD m_dwTime = 0;
};
