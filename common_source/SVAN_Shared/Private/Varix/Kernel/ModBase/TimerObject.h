#pragma once
// A kernel timer: once active and due, its callback runs on every tick until it is removed.
#include "Varix/Kernel/Utils/VarixTypes.h"

typedef void (*TTimerCallback)(void* pvUserData);

class CTimerObject {
 public:
  DWORD m_dwStartTime = 0;
  DWORD m_dwPeriod = 0;
  TTimerCallback m_pfnCallback = nullptr;
  void* m_pvUserData = nullptr;
  BYTE m_byActive = 0;
};
