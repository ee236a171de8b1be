#pragma once
// The script host: one thread that creates the Lua state with the standard libraries and the
// pkbdShell module, marks the application ready, waits for the engine (the pump starts it once
// the application is ready; commands sent before would find no kernel), runs the shell script
// to its end, then clears the run flag and stops the engine pump, which ends the process.
#include <string>

#include <lua.hpp>

namespace apiCommands {

// What the host calls of the application core (installed before the thread starts).
struct ScriptHostHooks {
  void (*setApplicationReady)();
  void (*requestEnginePumpStop)();
  void (*waitForEngine)();  // null: nothing to wait for
};
void installScriptHostHooks(const ScriptHostHooks& hooks);

// "/home/root/tmp/src/script/shell.lua", under the board root on the host.
void setShellScriptPath(const std::string& path);
const std::string& shellScriptPath();

// The thread's body.
void luaThreadMain();
// 1 from the start of the process until the script has returned.
bool isScriptRunning();

// The steps one by one (tests run them in process): a new state with the libraries and the
// module, or null after printing why; the script run, printing its error.
lua_State* createLuaState();
void runShellScript(lua_State* L, const char* path);

}  // namespace apiCommands
