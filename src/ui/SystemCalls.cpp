/*
 * Holds the table of functions that the UI calls in the rest of the system. The table is installed
 * as a whole, read through systemCalls(), and checked group by group for entries left unset.
 */
#include "ui/SystemCalls.h"

#include "Utility/EntryTable.h"

namespace m52600 {
namespace ui {
namespace {
// All entries are null until installSystemCalls runs.
SystemCalls g_calls = {};

// The entries of its own, before its parts.
struct OwnEntries {
  // Mirrors the entries that SystemCalls holds directly, so that they can be checked like the
  // nested groups.
  PageFactory buildPage;
  void (*ensembleChordChange)(const application::chord::ChordData& chord);
};
const SEntryName kOwnNames[] = {
    ENTRY_NAME(OwnEntries, buildPage),
    ENTRY_NAME(OwnEntries, ensembleChordChange),
};

#define SYSTEM_PAGE(name) ENTRY_NAME(SystemPageCalls, name)
const SEntryName kSystemPageCallsNames[] = {
    SYSTEM_PAGE(factoryResetUserData),   SYSTEM_PAGE(clearFactoryResetDone), SYSTEM_PAGE(isFactoryResetDone),
    SYSTEM_PAGE(isSetListStage3Pending), SYSTEM_PAGE(applySetListStage3),
};
#undef SYSTEM_PAGE

const SEntryName kMediaActionsNames[] = {
    ENTRY_NAME(MediaActions, checkSetListBackUp), ENTRY_NAME(MediaActions, runSetListBackUp),
    ENTRY_NAME(MediaActions, checkSetListRestore), ENTRY_NAME(MediaActions, runSetListRestore),
    ENTRY_NAME(MediaActions, checkSongConvert), ENTRY_NAME(MediaActions, runSongConvertAll),
    ENTRY_NAME(MediaActions, runSongConvertCurrent), ENTRY_NAME(MediaActions, checkMediaFormat),
    ENTRY_NAME(MediaActions, runMediaFormat), ENTRY_NAME(MediaActions, checkSystemUpdate),
    ENTRY_NAME(MediaActions, runSystemUpdate),
};
}  // namespace

const SystemCalls& systemCalls() { return g_calls; }
// Replaces the whole table, so an entry null in the argument becomes null here too.
void installSystemCalls(const SystemCalls& calls) { g_calls = calls; }

int reportMissingSystemCalls() {
  // A build-time check that these three groups make up SystemCalls; a new entry belongs in its
  // group and in that group's name list.
  static_assert(isMadeOf<SystemCalls, OwnEntries, SystemPageCalls, MediaActions>(), "every entry is checked");
  const OwnEntries own = {g_calls.buildPage, g_calls.ensembleChordChange};
  int missing = reportMissingEntries("SystemCalls", own, kOwnNames);
  missing += reportMissingEntries("SystemCalls.systemPages", g_calls.systemPages, kSystemPageCallsNames);
  missing += reportMissingEntries("SystemCalls.media", g_calls.media, kMediaActionsNames);
  return missing;
}

}  // namespace ui
}  // namespace m52600
