#pragma once
#include "Varix/Kernel/Utils/VarixTypes.h"

// Filled by the date operations of the system API.
struct SVarixDateTime {
  int32_t m_nSeconds;
  int32_t m_nMinutes;
  int32_t m_nHours;
  int32_t m_nDay;
  int32_t m_nMonth;  // 0 January ... 11 December, 12 unknown
  int32_t m_nYear;   // years since 1900
  int32_t m_nWeekDay;  // -1 none
};
