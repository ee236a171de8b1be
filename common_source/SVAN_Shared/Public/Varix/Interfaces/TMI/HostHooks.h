#pragma once
// Hooks the kernel calls into its host (implemented by the audio engine, src/audio).
// The level hooks bracket the times a kernel level is masked; HostSleep paces the halt loop
// of a fatal kernel error.
#include "Varix/Kernel/Utils/VarixTypes.h"

void HostLevelEnter(DWORD dwHostLevel, DWORD dwUnused);
void HostLevelLeave(DWORD dwHostLevel, DWORD dwUnused);
void HostSleep(int nMilliseconds);
