#pragma once
// The device services' tables, filled with the functions of the layers above them.
// installProgramSeams calls it once, before any thread starts; tests take the same tables
// (tests/support/program).
#include "services/DeviceSeams.h"
#include "services/Power.h"
#include "services/SettingsStore.h"
#include "services/UiCalls.h"
#include "services/UsbMedia.h"

namespace app {

// The UI's functions that the device services call up into.
services::UiCalls programUiCalls();
// What the device links, the power sequence, the settings' apply rule and USB media call of
// the subsystems beside and above them.
DeviceSeams programDeviceSeams();
api::power::PowerPeers programPowerPeers();
SettingApplySeam programSettingApplySeam();
UsbMediaPeers programUsbMediaPeers();
// The tables above, each filled with the program's functions.
void installServiceCalls();
// The service calls and the set-list stages.
void installServiceTables();

}  // namespace app
