#include "apiCommands/PkbdShellModule.h"

#include "apiCommands/LuaBoxes.h"
#include "apiCommands/LuaWrappers.h"
#include "apiCommands/PkbdShellConstants.h"

namespace apiCommands {
namespace {
// The registry entry by which a second module in the same state finds the descriptors.
const char* const kRuntimeKey = "swig_runtime_data_type_pointer4";
int g_runtimeMarker = 0;

// Module variables: there are none, so reads of other names give nil and writes store.
int moduleIndex(lua_State* L) {
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, ".get");
  lua_pushvalue(L, 2);
  if (lua_rawget(L, -2) == LUA_TFUNCTION) {
    lua_call(L, 0, 1);
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int moduleNewIndex(lua_State* L) {
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, ".set");
  lua_pushvalue(L, 2);
  if (lua_rawget(L, -2) == LUA_TFUNCTION) {
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}
}  // namespace

int openPkbdShellModule(lua_State* L) {
  if (lua_getfield(L, LUA_REGISTRYINDEX, kRuntimeKey) == LUA_TNIL) {
    lua_pushlightuserdata(L, &g_runtimeMarker);
    lua_setfield(L, LUA_REGISTRYINDEX, kRuntimeKey);
  }
  lua_pop(L, 1);
  lua_newtable(L);
  size_t count = 0;
  const Constant* values = constants(count);
  for (size_t i = 0; i < count; ++i) {
    lua_pushinteger(L, values[i].value);
    lua_setfield(L, -2, values[i].name);
  }
  openFunctions(L);
  openBoxes(L);  // the classes, and the globals swig_type and swig_equals
  lua_newtable(L);
  lua_newtable(L);
  lua_setfield(L, -2, ".get");
  lua_newtable(L);
  lua_setfield(L, -2, ".set");
  lua_pushcfunction(L, &moduleIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &moduleNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_setglobal(L, "pkbdShell");
  return 1;
}

}  // namespace apiCommands
