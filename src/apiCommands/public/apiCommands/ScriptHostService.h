#pragma once
// The script host as start-up sees it: the script thread on the board's shell script.
#include "app/Services.h"

namespace apiCommands {
app::ScriptHost& scriptHostService();
}
