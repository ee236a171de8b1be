#pragma once
// Makes modules of one class, registered under the class name.
#include "Varix/Kernel/Utils/NamedObjectBase.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CModule;

class CModuleFactory : public CNamedObjectBase {
 public:
  explicit CModuleFactory(const char* pszClassName) : CNamedObjectBase(pszClassName) {}
  // pvParam's meaning is the factory's own; nIndex is the instance counter before the call.
  virtual CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t nIndex) = 0;
  // The instance counter for the next creation, then incremented.
  int32_t NextInstanceIndex() { return m_nInstanceCounter++; }

 private:
  int32_t m_nInstanceCounter = 0;
};
