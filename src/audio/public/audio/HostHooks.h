#pragma once
// The audio engine's answers to the kernel's host hooks.
#include "Varix/Kernel/Utils/VarixTypes.h"

namespace audio {
void hostLevelEnter(DWORD dwHostLevel, DWORD dwUnused);
void hostLevelLeave(DWORD dwHostLevel, DWORD dwUnused);
void hostSleep(int nMilliseconds);
}  // namespace audio
