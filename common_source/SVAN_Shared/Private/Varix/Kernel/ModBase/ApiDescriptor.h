#pragma once
// A registered API: its name and the (static) API object.
#include "Varix/Kernel/Utils/NamedObjectBase.h"

class CApiBase;

class CApiDescriptor : public CNamedObjectBase {
 public:
  CApiDescriptor(const char* pszName, CApiBase* poApi) : CNamedObjectBase(pszName), m_poApi(poApi) {}
  CApiBase* GetApi() const { return m_poApi; }

 private:
  CApiBase* m_poApi;
};
