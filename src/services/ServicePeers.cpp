/*
 * Holds the table of entries through which the services reach the rest of the program, and reports
 * those not filled in. installServicePeers copies a whole table in, servicePeers hands out a
 * reference to it, and reportMissingServicePeers checks its four parts against the name lists.
 */
#include "services/ServicePeers.h"

#include "Utility/EntryTable.h"

namespace services {
namespace {

ServicePeers g_tPeers{};

#define LINK(name) ENTRY_NAME(LinkPeers, name)
// An entry added to LinkPeers needs a line here too, or its absence goes unreported.
const SEntryName kLinkNames[] = {
    LINK(routeKeyboardMidiInput), LINK(setMasterVolume),        LINK(checkMidiClockLost),
    LINK(isDemoMode),             LINK(isQuarterTonePedalMode), LINK(getTransposeSetting),
    LINK(cancelSoundNameBlinkDelay), LINK(readPanelFirmwareVersion), LINK(isPanelFirmwareNewer),
    LINK(setKeyScannerVersion),   LINK(mainSystemVersionMajor), LINK(mainSystemVersionMinor),
    LINK(powerOff),               LINK(setBatteryLevel),        LINK(setDcJack),
    LINK(pedalDataInput),
};
#undef LINK

#define POWER(name) ENTRY_NAME(PowerPeers, name)
const SEntryName kPowerNames[] = {
    POWER(showPowerOff),       POWER(saveSettings),         POWER(settingByte),
    POWER(isSpecialBootMode),  POWER(stopAudioThread),      POWER(isAudioThreadStopped),
    POWER(deleteActivePlayer), POWER(runShellCommand),      POWER(sleepMs),
    POWER(sendPowerOffCommands), POWER(isPlaybackActive),   POWER(keyScannerSend),
};
#undef POWER

const SEntryName kSettingNames[] = {
    ENTRY_NAME(SettingApplyPeers, setPedalPolarity),
    ENTRY_NAME(SettingApplyPeers, setPedalMode),
    ENTRY_NAME(SettingApplyPeers, setAutoPowerOffTime),
};

const SEntryName kUsbMediaNames[] = {
    ENTRY_NAME(UsbMediaPeers, stopAutoPowerOffCount),
    ENTRY_NAME(UsbMediaPeers, startAutoPowerOffCount),
};

// Compares sizes only: a fifth part breaks the build, but an entry missing from a name list does
// not.
static_assert(sizeof(ServicePeers) ==
                  sizeof(LinkPeers) + sizeof(PowerPeers) + sizeof(SettingApplyPeers) + sizeof(UsbMediaPeers),
              "every part of the table is reported");

}  // namespace

const ServicePeers& servicePeers() { return g_tPeers; }
// A plain copy without a lock, so it must not overlap with threads already using the table.
void installServicePeers(const ServicePeers& rkPeers) { g_tPeers = rkPeers; }

// Adds up the four parts' counts; 0 means no listed entry is missing.
int reportMissingServicePeers() {
  int nMissing = reportMissingEntries("services::ServicePeers.links", g_tPeers.links, kLinkNames);
  nMissing += reportMissingEntries("services::ServicePeers.power", g_tPeers.power, kPowerNames);
  nMissing += reportMissingEntries("services::ServicePeers.settings", g_tPeers.settings, kSettingNames);
  nMissing += reportMissingEntries("services::ServicePeers.usbMedia", g_tPeers.usbMedia, kUsbMediaNames);
  return nMissing;
}

}  // namespace services
