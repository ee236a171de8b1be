#pragma once
// Base of every driver registered with the system API, found again by its name.
#include "Varix/Kernel/Utils/NamedObjectBase.h"

class IDriver : public CNamedObjectBase {
 public:
  explicit IDriver(const char* pszName) : CNamedObjectBase(pszName) {}
  // Answered with 0 by every driver; the engine does not call it.
  virtual int GetDriverInfo() { return 0; }
};
