#pragma once
// Remembers that the kernel has been destroyed.
#include "Varix/Kernel/ModBase/GlobalObjectBase.h"

class CKernelDeathNotifier : public CGlobalObjectBase {
 public:
  static CKernelDeathNotifier& Instance();
  int OnKernelDestroy(int) override {
    m_bDead = 1;
    return 0;
  }
  bool IsDead() const { return m_bDead != 0; }

 private:
  int32_t m_bDead = 0;
};
