#pragma once
// The wrappers' failures: each formats its message into a fixed buffer and raises it as a
// Lua error with the calling script line's position first. Lua raises by longjmp, so no
// object with a destructor may be live in a frame that calls these.
#include <lua.hpp>

namespace apiCommands {

[[noreturn]] int raise(lua_State* L, const char* message);
// "Error in %s expected %d..%d args, got %d"; given defaults to the stack's size.
void countCheck(lua_State* L, const char* name, int minimum, int maximum, int given = -1);
// "Error in %s (arg %d), expected '%s' got '%s'"
[[noreturn]] void typeError(lua_State* L, const char* name, int arg, const char* expected, const char* given);

}  // namespace apiCommands
