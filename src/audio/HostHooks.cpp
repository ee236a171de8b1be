#include "audio/HostHooks.h"

namespace audio {

// The audio engine needs no masking of its own around the kernel's levels: the kernel runs
// on the engine pump's thread and the audio thread never enters it.
void hostLevelEnter(DWORD, DWORD) {}
void hostLevelLeave(DWORD, DWORD) {}
void hostSleep(int) {}

}  // namespace audio
