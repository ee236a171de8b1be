#pragma once
// A driver of a communication port that is opened and closed.
#include "Varix/Interfaces/TMI/Driver.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class ICommDriverBase : public IDriver {
 public:
  explicit ICommDriverBase(const char* pszName) : IDriver(pszName) {}
  // 1 when the port was closed and is now open; 0 when it was open already or cannot open.
  virtual BOOL Open(const void* pvParam) = 0;
  // 1 when the port was open.
  virtual BOOL Close(const void* pvParam) = 0;
};
