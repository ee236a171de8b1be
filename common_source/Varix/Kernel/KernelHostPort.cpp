#include "Varix/Interfaces/TMI/KernelHostPort.h"

CKernelHostPort& CKernelHostPort::Instance() {
  // Constructed on first use and never destroyed, so it outlives every kernel static.
  static CKernelHostPort* s_poInstance = new CKernelHostPort();
  return *s_poInstance;
}
