#pragma once
// The device services' tables, filled with the functions of the layers above them, and the
// services' functions in the UI's tables. installProgramSeams calls it once, before any thread
// starts; tests take the same tables (tests/support/program).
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
// USB media's functions in the song page's and the UI's tables.
void installUsbMediaSeams();
// The service calls, the set-list stages and keys and USB media's seams.
void installServiceTables();

}  // namespace app
