#pragma once
// The instrument in this process as the shell script meets it, for the script-argument fuzz
// harness and sweep. Built once a process:
// - a board folder of its own in /tmp (tools/make-board: the fixture presets, sound data,
//   effect variations and demo songs, the sysfs and I2C files, a USB stick plugged in) as the
//   board root and working directory, with the board tools' stand-ins first on PATH;
// - the page and service seams the program installs, the preset data, set list, settings and
//   versions loaded as start-up loads them;
// - the audio thread's pipeline built (its tone generator, effects and player), the engine pump
//   entered and the normal UI root built, all run on the calling thread in one order:
//   settle() after each script call runs a pump cycle, an audio period and the UI's drain (with
//   its tick every 25th time). The pump's cycles run on a thread of their own, at rest while
//   this thread works, so that a call that waits for the pump (a recording's stop waits for
//   the take to be finished on the pump's tick) gets its cycles: after 10 ms in one call the
//   pump cycles every 2 ms until the call returns. Work handed to the resting pump runs on this
//   thread, between two of its cycles;
// - one Lua state with pkbdShell, as the script host makes it.
//
// Kept out of the process by the rig's own set-up, because they would stop or stall a run of
// thousands of calls a second:
// - power-off's waits: its 2 s pause before the last sync and its polls for the audio thread to
//   stop (no audio thread runs here) take no time (the power peers' sleep does nothing); the
//   sequence itself runs whole, its shell commands through the stand-ins;
// - the threads of start-up (panel and key-scanner links, MIDI input, phones watch, UI): their
//   lines and devices are absent, so what the functions send them is dropped as on a board
//   whose controller does not answer.
// Nothing here ends the process: the program's only exit is main's, after the script returns.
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
  // lua_pcall of the function and arguments on the stack, with the pump running.
  int call(int arguments, int results);
  // One pump cycle, then an audio period and the UI's drain with the pump at rest.
  void settle();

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
