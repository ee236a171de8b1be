#pragma once
// A kernel object with a name of its own (a heap copy of the name given at construction).
#include "Varix/Kernel/Utils/ObjectBase.h"

class CNamedObjectBase : public CObjectBase {
 public:
  explicit CNamedObjectBase(const char* pszName);
  ~CNamedObjectBase() override;

  const char* GetName() const { return m_pszName; }

 private:
  char* m_pszName;
};
