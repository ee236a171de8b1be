#pragma once
// Base of every interface that can be called across tasks: it names its interface id.
#include "Varix/Kernel/Utils/InterfaceId.h"

class CIfcUnknown {
 public:
  virtual ~CIfcUnknown() = default;
  virtual TInterfaceId GetInterfaceId() const = 0;
};

// Receiving side of a marshalled interface call: (method index, data, size, target).
typedef bool (*TUnmarshallPtr)(DWORD dwMethod, const void* pData, DWORD dwSize, CIfcUnknown* poTarget);
