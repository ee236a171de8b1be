/*
 * Holds the table of functions through which the engine calls out to its host, and reports the
 * entries left null. Each hook name is turned into a small test plus its text, so a missing hook
 * can be printed by name. The host port refuses to start while the returned count is not zero.
 */
#include "Varix/Interfaces/TMI/EngineHooks.h"

#include "Varix/Kernel/ModBase/SystemApi.h"

// Constant-initialised (all null), so an Install during static construction is kept.
SEngineHooks CEngineHooks::s_tHooks = {};

namespace {
struct SHookName {
  bool (*m_pfnIsSet)(const SEngineHooks&);
  const char* m_pszName;
};

#define ENGINE_HOOK(name) {[](const SEngineHooks& rk) { return rk.name != nullptr; }, #name}
const SHookName kHooks[] = {
    ENGINE_HOOK(HostLevelEnter),         ENGINE_HOOK(HostLevelLeave),
    ENGINE_HOOK(HostSleep),              ENGINE_HOOK(RegisterMIDIDrivers),
    ENGINE_HOOK(songSequencerSetTempo),  ENGINE_HOOK(notifySongPosition),
    ENGINE_HOOK(markStyleChanging),      ENGINE_HOOK(notifyTimeSignature),
    ENGINE_HOOK(setSeqTimeSignature),    ENGINE_HOOK(setBeatsPerMeasure),
    ENGINE_HOOK(followToStyleTimeSig),   ENGINE_HOOK(metronomeRestart),
    ENGINE_HOOK(updateStyleData),        ENGINE_HOOK(beatClockSyncToArrangerBeat),
    ENGINE_HOOK(tellArrangerBeatPosition), ENGINE_HOOK(postMessage),
};
#undef ENGINE_HOOK
// Entry count times pointer size must equal the size of the struct, so a hook added to
// SEngineHooks but not listed above stops the build.
static_assert(sizeof kHooks / sizeof kHooks[0] * sizeof(void (*)()) == sizeof(SEngineHooks),
              "every entry of the hook table is checked");
}  // namespace

int CEngineHooks::ReportMissing() {
  int nMissing = 0;
  for (const SHookName& rk : kHooks) {
    if (rk.m_pfnIsSet(s_tHooks)) continue;
    CSystemApi::Print("CKernelHostPort::Start - Error: engine hook <%s> is not installed\n", rk.m_pszName);
    ++nMissing;
  }
  return nMissing;
}
