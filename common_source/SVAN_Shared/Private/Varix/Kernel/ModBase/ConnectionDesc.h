#pragma once
// One configured out-link connection. A positive index asks for the indexed out-link named
// after the destination module and the index (the out-link name must then be empty).
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SConnectionDesc {
  const char* pkcSourceModule;
  const char* pkcSourceTask;
  const char* pkcSourceOutLink;
  int32_t m_nIndex;
  const char* pkcDestModule;
  const char* pkcDestTask;
};
