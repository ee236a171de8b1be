/*
 * Holds one CKernelDeathNotifier as a static object and hands out a reference to it.
 */
#include "Varix/Kernel/ModBase/KernelDeathNotifier.h"

namespace {
CKernelDeathNotifier s_oKernelDeathNotifier;
}

CKernelDeathNotifier& CKernelDeathNotifier::Instance() { return s_oKernelDeathNotifier; }
