#include "Varix/Interfaces/TMI/HostHooks.h"

// The audio engine needs no masking of its own around the kernel's levels: the kernel runs
// on the engine pump's thread and the audio thread never enters it.
void HostLevelEnter(DWORD, DWORD) {}
void HostLevelLeave(DWORD, DWORD) {}
void HostSleep(int) {}
