/*
 * Keeps the one table of function pointers through which the display model calls the layers above
 * it. Installing copies the whole struct, so the caller's table need not outlive the call.
 */
#include "ui/core/DisplayCalls.h"

#include "Utility/EntryTable.h"

namespace ui_core {
namespace {
DisplayCalls g_calls = {};

const SEntryName kDisplayCallsNames[] = {
    ENTRY_NAME(DisplayCalls, sendLcdFrame),
    ENTRY_NAME(DisplayCalls, sendLcdClearAll),
    ENTRY_NAME(DisplayCalls, transposeSetting),
    ENTRY_NAME(DisplayCalls, cancelSoundNameBlinkDelay),
};
}  // namespace

const DisplayCalls& displayCalls() { return g_calls; }
void installDisplayCalls(const DisplayCalls& calls) { g_calls = calls; }
int reportMissingDisplayCalls() { return reportMissingEntries("DisplayCalls", g_calls, kDisplayCallsNames); }

}  // namespace ui_core
