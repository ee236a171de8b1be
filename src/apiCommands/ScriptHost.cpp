#include "apiCommands/ScriptHost.h"

#include <atomic>
#include <cstdio>

#include "apiCommands/PkbdShellModule.h"
#include "apiCommands/ScriptCalls.h"

namespace apiCommands {
namespace {
std::string g_scriptPath = "/home/root/tmp/src/script/shell.lua";
std::atomic<bool> g_running{true};
lua_State* g_state = nullptr;

int openEverything(lua_State* L) {
  luaL_openlibs(L);
  openPkbdShellModule(L);
  return 0;
}

// The error value on top as text; a value without one (a table, nil) gets a fixed text.
void printError(lua_State* L) {
  const char* text = lua_tostring(L, -1);
  if (text) std::printf("%s\n", text);
  else std::printf("(error object is a %s value)\n", luaL_typename(L, -1));
  std::fflush(stdout);
  lua_pop(L, 1);
}
}  // namespace

void setShellScriptPath(const std::string& path) { g_scriptPath = path; }
const std::string& shellScriptPath() { return g_scriptPath; }
bool isScriptRunning() { return g_running.load(std::memory_order_acquire); }

lua_State* createLuaState() {
  lua_State* L = luaL_newstate();
  if (!L) {
    std::printf("[Script] cannot create the Lua state: not enough memory\n");
    return nullptr;
  }
  // In protected mode, so that a memory error is reported instead of aborting the process.
  lua_pushcfunction(L, &openEverything);
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
    std::printf("[Script] cannot open the libraries: ");
    printError(L);
    lua_close(L);
    return nullptr;
  }
  return L;
}

void runShellScript(lua_State* L, const char* path) {
  if (luaL_loadfilex(L, path, nullptr) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    printError(L);
    return;
  }
  lua_settop(L, 0);
}

void luaThreadMain() {
  g_state = createLuaState();
  scriptHostHooks().setApplicationReady();
  scriptHostHooks().waitForEngine();
  if (g_state) runShellScript(g_state, g_scriptPath.c_str());
  g_running.store(false, std::memory_order_release);
  scriptHostHooks().requestEnginePumpStop();
}

}  // namespace apiCommands
