#pragma once
// The script host: one thread that creates the Lua state with the standard libraries and the
// pkbdShell module, marks the application ready, waits for the engine (the pump starts it once
// the application is ready; commands sent before would find no kernel), runs the shell script
// to its end, then clears the run flag and stops the engine pump, which ends the process.
//
// Threads: the script thread alone owns the Lua state; every pkbdShell wrapper runs the
// application function on it, so the script reaches the other threads only as any caller
// does (the hub's locks, the UI queue, the tone generator's and effects' rings, the pump's
// hand-over, the chord-variation command lock). The hooks and the script path are set before
// the thread starts and only read after. The run flag is an atomic that main polls; the pump
// stop is a request the pump reads between cycles. Nothing here runs on the audio thread.
#include <string>

#include <lua.hpp>

namespace apiCommands {

// What the host calls of the application core is ScriptCalls.host (apiCommands/ScriptCalls.h).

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
