#pragma once
// The instrument in this process as the shell script meets it, for the script-argument fuzz
// harness and sweep. Built once a process, as start-up builds the program:
// - a board folder of its own in /tmp (tools/make-board: the fixture presets, sound data,
//   effect variations and demo songs, the sysfs and I2C files, a USB stick plugged in) as the
//   board root and working directory, with the board tools' stand-ins first on PATH;
// - the page and service seams the program installs, the preset data, set list, settings,
//   versions and song lists loaded as start-up and the UI's start load them;
// - one Lua state with pkbdShell, as the script host makes it;
// - between start() and stop(), the program's audio thread (paced on the clock: its device
//   names name no device) and the engine pump's run on threads of their own, as on the board.
//   Calls run on the caller's thread as on the script thread, and meet those two as script
//   calls do. stop() ends the pump's run (which stops the kernel) and the audio thread; the
//   process's exit stops them too, before the statics go.
//
// Kept out of the process by the rig's own set-up, because they would stop or stall a run of
// thousands of calls:
// - power-off's waits and its stop of the audio thread: its 2 s pause before the last sync
//   takes no time (the power peers' sleep does nothing) and the audio thread keeps running (a
//   stopped one would leave the effect commands and the tone generator's input unread, and the
//   next call that writes them would wait for ever); the rest of the sequence runs, its shell
//   commands through the stand-ins;
// - the threads of the devices and the UI (panel and key-scanner links, MIDI input, phones
//   watch, the UI and its tick): their lines are absent, so what the functions send them is
//   dropped as on a board whose controllers do not answer, and the UI's pages are not built
//   (their messages go nowhere).
// Nothing here ends the process.
#include <cstddef>
#include <string>
#include <vector>

#include <lua.hpp>

namespace fuzz {

class ScriptRig {
 public:
  static ScriptRig& instance();  // null lua() when the board could not be made

  lua_State* lua() const { return m_L; }
  const std::string& boardRoot() const { return m_root; }
  // The module's functions by their Lua names, in the order of the module's function list.
  const std::vector<std::string>& functions() const { return m_functions; }
  // The declared argument count of each (the larger form of an overloaded entry).
  const std::vector<int>& argumentCounts() const { return m_argc; }
  // The threads beside the script; start() again after stop() starts a new engine.
  void start();
  void stop();
  // lua_pcall of the function and arguments on the stack.
  int call(int arguments, int results) { return lua_pcall(m_L, arguments, results, 0); }

 private:
  ScriptRig();
  lua_State* m_L = nullptr;
  std::string m_root;
  std::vector<std::string> m_functions;
  std::vector<int> m_argc;
};

// The hostile argument values, each a Lua expression (boxes made by the module's own
// functions): nil, NaN, the infinities, the 32-bit limits and one past them, 2^53, negative
// and fractional numbers, numeric and other texts, a table, the booleans, a function and boxes
// of every kind a script can hold, a collected box among them.
const std::vector<std::string>& hostileValues();

}  // namespace fuzz
