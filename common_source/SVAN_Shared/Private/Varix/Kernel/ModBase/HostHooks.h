#pragma once
// The kernel's calls of its host's level and sleep hooks, through the installed hook table.
#include "Varix/Interfaces/TMI/EngineHooks.h"

inline void HostLevelEnter(DWORD dwHostLevel, DWORD dwUnused) {
  CEngineHooks::Get().HostLevelEnter(dwHostLevel, dwUnused);
}
inline void HostLevelLeave(DWORD dwHostLevel, DWORD dwUnused) {
  CEngineHooks::Get().HostLevelLeave(dwHostLevel, dwUnused);
}
inline void HostSleep(int nMilliseconds) { CEngineHooks::Get().HostSleep(nMilliseconds); }
