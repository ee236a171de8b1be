#pragma once
// The device services' tables, filled with the functions of the layers above them, and the
// services' functions in the UI's tables. installProgramSeams calls it once, before any thread
// starts; tests take the same tables (tests/support/program).
#include "services/UiCalls.h"

namespace app {

// The UI's functions that the device services call up into.
services::UiCalls programUiCalls();
// USB media's functions in the song page's and the UI's tables.
void installUsbMediaSeams();
void installServiceTables();

}  // namespace app
