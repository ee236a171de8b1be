#pragma once
// The user interface as start-up sees it: the UI thread with the root for the boot mode.
#include "app/Services.h"

namespace m52600 {
namespace ui {
app::UserInterface& userInterfaceService();
}
}  // namespace m52600
