#include "Varix/Kernel/Utils/InterfaceId.h"

namespace {
// Constant-initialised, so it is valid before any dynamic static initialisation runs.
TInterfaceId s_tLastInterfaceId = 0;
}  // namespace

TInterfaceId AllocInterfaceId() { return ++s_tLastInterfaceId; }
