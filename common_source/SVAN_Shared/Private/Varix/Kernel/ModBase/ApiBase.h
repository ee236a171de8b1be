#pragma once
// Base of the kernel APIs (system, sequencer, router).
#include "Varix/Kernel/ModBase/GlobalObjectBase.h"

class CApiBase : public CGlobalObjectBase {
 public:
  virtual int OnApiInit(int) { return 0; }
  // Called for every registered API when the kernel is destroyed.
  virtual int OnApiExit(int) { return 0; }
};
