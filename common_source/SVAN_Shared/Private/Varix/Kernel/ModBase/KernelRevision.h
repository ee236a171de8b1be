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
