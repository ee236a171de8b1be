#pragma once
// The script API module: one table "pkbdShell" with the constants, the functions and the two
// classes, and the globals swig_type and swig_equals beside it.
#include <lua.hpp>

namespace apiCommands {

// Builds the module in L, stores it as the global "pkbdShell" and leaves it on the stack.
// May raise a Lua error (out of memory): call it in protected mode.
int openPkbdShellModule(lua_State* L);

}  // namespace apiCommands
