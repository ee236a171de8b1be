#pragma once
// The device services' two tables, filled with the program's functions (UiCalls up to the UI,
// ServicePeers beside and below). installProgramSeams installs them once, before any thread
// starts; tests take the same tables (tests/support/app).
#include "services/ServicePeers.h"
#include "services/UiCalls.h"

namespace app {

// The UI's functions that the device services call up into.
services::UiCalls programUiCalls();
// What the device links, the power sequence, the settings' apply rule and USB media call of
// the subsystems beside and below them.
services::ServicePeers programServicePeers();
// The two above, each installed once with the program's functions.
void installServiceCalls();

}  // namespace app
