/*
 * Holds the one installed ScriptCalls, the API functions together with the host hooks, and checks
 * it for gaps. The entries are null until installScriptCalls copies a whole interface in, so that
 * must come before any call through scriptCalls, and before the check.
 */
#include "apiCommands/ScriptCalls.h"

#include "Utility/EntryTable.h"

namespace apiCommands {
namespace {
ScriptCalls g_calls = {};

#define SCRIPT_API(name) ENTRY_NAME(ScriptApi, name)
const SEntryName kScriptApiNames[] = {
    SCRIPT_API(tempoChange),       SCRIPT_API(advanceTimeSigIndex), SCRIPT_API(getTimeSigText),
    SCRIPT_API(getSplitPoint),     SCRIPT_API(setQuarterTonePedalState), SCRIPT_API(getTrackNumber),
    SCRIPT_API(inSysEx),           SCRIPT_API(getMidiBankAndPcFromStylePerfIndex), SCRIPT_API(rec),
    SCRIPT_API(eventFromMidiIn),   SCRIPT_API(getSongInfo),       SCRIPT_API(setEffectGroup),
    SCRIPT_API(soundNumberString), SCRIPT_API(styleNumberString), SCRIPT_API(tempoDataString),
    SCRIPT_API(typeValue),         SCRIPT_API(nameDispBytes),     SCRIPT_API(nameDispText),
    SCRIPT_API(chord),             SCRIPT_API(pedalInitialize),   SCRIPT_API(uniqueIdGet),
};
#undef SCRIPT_API

const SEntryName kScriptHostHooksNames[] = {
    ENTRY_NAME(ScriptHostHooks, setApplicationReady),
    ENTRY_NAME(ScriptHostHooks, requestEnginePumpStop),
    ENTRY_NAME(ScriptHostHooks, waitForEngine),
};
}  // namespace

const ScriptCalls& scriptCalls() { return g_calls; }
void installScriptCalls(const ScriptCalls& calls) { g_calls = calls; }

int reportMissingScriptCalls() {
  // Stops the build when ScriptCalls no longer consists of these two parts; a new part then needs
  // its own name list and its own term in the sum.
  static_assert(isMadeOf<ScriptCalls, ScriptApi, ScriptHostHooks>(), "every part of the script calls is checked");
  // Both parts are always checked: two gaps in api and one in host give 3.
  return reportMissingEntries("ScriptCalls.api", g_calls.api, kScriptApiNames) +
         reportMissingEntries("ScriptCalls.host", g_calls.host, kScriptHostHooksNames);
}

}  // namespace apiCommands
