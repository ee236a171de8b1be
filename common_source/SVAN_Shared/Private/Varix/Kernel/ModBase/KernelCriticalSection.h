#pragma once
// Brackets a kernel critical section with the host port's interrupt switch.
#include "Varix/Interfaces/TMI/KernelHostPort.h"

class CKernelCriticalSection {
 public:
  CKernelCriticalSection() { CKernelHostPort::Instance().DisableInterrupts(); }
  ~CKernelCriticalSection() { CKernelHostPort::Instance().EnableInterrupts(); }
  CKernelCriticalSection(const CKernelCriticalSection&) = delete;
  CKernelCriticalSection& operator=(const CKernelCriticalSection&) = delete;
};
