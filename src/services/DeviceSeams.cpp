/*
 * Keeps the one process-wide DeviceSeams table: a whole table is copied in, callers reach it by
 * reference, and the report checks its entries by name. The copy takes no lock, so it belongs
 * before the threads that use the table.
 */
#include "services/DeviceSeams.h"

#include "Utility/EntryTable.h"

namespace {

DeviceSeams g_tSeams{};

#define DEVICE_SEAM(name) ENTRY_NAME(DeviceSeams, name)
// A new entry needs a row here too, or its absence goes unreported.
const SEntryName kDeviceSeamsNames[] = {
    DEVICE_SEAM(routeKeyboardMidiInput), DEVICE_SEAM(setMasterVolume),        DEVICE_SEAM(isSpeakerOff),
    DEVICE_SEAM(checkMidiClockLost),     DEVICE_SEAM(isDemoMode),             DEVICE_SEAM(isQuarterTonePedalMode),
    DEVICE_SEAM(getTransposeSetting),    DEVICE_SEAM(cancelSoundNameBlinkDelay), DEVICE_SEAM(readPanelFirmwareVersion),
    DEVICE_SEAM(isPanelFirmwareNewer),   DEVICE_SEAM(setKeyScannerVersion),   DEVICE_SEAM(mainSystemVersionMajor),
    DEVICE_SEAM(mainSystemVersionMinor), DEVICE_SEAM(powerOff),               DEVICE_SEAM(setBatteryLevel),
    DEVICE_SEAM(setDcJack),              DEVICE_SEAM(pedalDataInput),
};
#undef DEVICE_SEAM

}  // namespace

const DeviceSeams& deviceSeams() { return g_tSeams; }
// Entries empty in rkSeams become empty here as well; nothing from an earlier table is kept.
void installDeviceSeams(const DeviceSeams& rkSeams) { g_tSeams = rkSeams; }
int reportMissingDeviceSeams() { return reportMissingEntries("DeviceSeams", g_tSeams, kDeviceSeamsNames); }
