#pragma once
// The kernel's revision record (a configuration entry; absent in this system).
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SKernelRevision {
  int32_t m_nMajor;
  int32_t m_nMinor;
  int32_t m_nValue;
  char m_szText[10];
  char m_szText2[6];
  int32_t m_nBuildNumber;
  const char* m_pszBuildDate;  // "Mmm dd yyyy"
  const char* m_pszBuildTime;  // "hh:mm:ss"
  int32_t m_nValue2;
};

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
