/*
 * Keeps one process-wide table of function pointers and compares its entries with a list of names
 * to report those left null. The table starts out all null; systemPageFunctions only builds one
 * from the real functions, so it takes a separate installSystemPageSeams call to put them in
 * place.
 */
#include "ui/SystemPageSeams.h"

#include "Utility/EntryTable.h"
#include "services/SetListControl.h"
#include "services/UserDataFiles.h"

namespace m52600 {
namespace ui {
namespace {
SystemPageSeams g_seams = {};

#define SYSTEM_PAGE(name) ENTRY_NAME(SystemPageSeams, name)
const SEntryName kSystemPageSeamsNames[] = {
    SYSTEM_PAGE(factoryResetUserData),   SYSTEM_PAGE(clearFactoryResetDone), SYSTEM_PAGE(isFactoryResetDone),
    SYSTEM_PAGE(isSetListStage3Pending), SYSTEM_PAGE(applySetListStage3),
};
#undef SYSTEM_PAGE
}  // namespace

SystemPageSeams systemPageFunctions() {
  SystemPageSeams t{};
  t.factoryResetUserData = &::factoryResetUserData;
  t.clearFactoryResetDone = &::clearFactoryResetDone;
  t.isFactoryResetDone = &::isFactoryResetDone;
  t.isSetListStage3Pending = &::isSetListStage3Pending;
  t.applySetListStage3 = &::applySetListStage3;
  return t;
}

const SystemPageSeams& systemPageSeams() { return g_seams; }
// Copies the whole table, so an entry left null in the argument replaces one set earlier.
void installSystemPageSeams(const SystemPageSeams& seams) { g_seams = seams; }
int reportMissingSystemPageSeams() {
  return reportMissingEntries("SystemPageSeams", g_seams, kSystemPageSeamsNames);
}

}  // namespace ui
}  // namespace m52600
