#pragma once
// Ids of the interfaces that can be called across tasks. Each interface takes one id during
// static initialisation; ids are 1, 2, 3 ... in that order and are only compared for equality.
#include "Varix/Kernel/Utils/VarixTypes.h"

typedef DWORD TInterfaceId;

TInterfaceId AllocInterfaceId();
