/*
 * Turns a failed check into a Lua error: countCheck and typeError format into stack buffers, which
 * a longjmp may drop, and both end in raise.
 */
#include "apiCommands/LuaErrors.h"

#include <cstdio>

namespace apiCommands {

int raise(lua_State* L, const char* message) {
  luaL_where(L, 1);
  lua_pushstring(L, message);
  lua_concat(L, 2);
  lua_error(L);
  __builtin_unreachable();
}

void countCheck(lua_State* L, const char* name, int minimum, int maximum, int given) {
  // A count passed in, zero included, is used as it stands; a negative one means the stack's size.
  if (given < 0) given = lua_gettop(L);
  if (given >= minimum && given <= maximum) return;
  char message[256];
  std::snprintf(message, sizeof message, "Error in %s expected %d..%d args, got %d", name, minimum, maximum, given);
  raise(L, message);
}

void typeError(lua_State* L, const char* name, int arg, const char* expected, const char* given) {
  char message[320];
  std::snprintf(message, sizeof message, "Error in %s (arg %d), expected '%s' got '%s'", name, arg, expected, given);
  raise(L, message);
}

}  // namespace apiCommands
