/*
 * Holds the one table of functions through which the services reach the user interface.
 * installUiCalls copies a whole table over the old one, and uiCalls hands out a reference to that
 * same object, so a reference taken earlier sees a later install.
 */
#include "services/UiCalls.h"

#include "Utility/EntryTable.h"

namespace services {
namespace {

// Value-initialised, so entries count as unset until installUiCalls has run; install before the
// first call through the table.
UiCalls g_tCalls{};

#define UI_CALL(name) ENTRY_NAME(UiCalls, name)
const SEntryName kUiCallsNames[] = {
    UI_CALL(isSwitchDown),       UI_CALL(isShiftDown),         UI_CALL(isSpeakerOff),
    UI_CALL(currentPage),        UI_CALL(currentMode),         UI_CALL(isSongRecordArmed),
    UI_CALL(loadPartSounds),     UI_CALL(setPartSound),        UI_CALL(showPartLeds),
    UI_CALL(applySplitPointSetting), UI_CALL(showSplitEnsembleLeds), UI_CALL(refreshTransportMarks),
    UI_CALL(applyMetronomeLevelSetting), UI_CALL(showScaleKeys), UI_CALL(hideScaleKeys),
    UI_CALL(currentSongIndex),   UI_CALL(stopSongPlayback),
};
#undef UI_CALL

}  // namespace

const UiCalls& uiCalls() { return g_tCalls; }
void installUiCalls(const UiCalls& rkCalls) { g_tCalls = rkCalls; }
int reportMissingUiCalls() { return reportMissingEntries("services::UiCalls", g_tCalls, kUiCallsNames); }

}  // namespace services
