// The script module with hostile argument tuples: each input is a run of calls, each call a
// module function (by its place in the module's function list) with typed Lua values, made
// through the real module in one Lua state on the script rig (ScriptRig.h: a board folder of
// its own with the board tools' stand-ins first on PATH, the presets loaded, the program's
// audio thread and engine pump running beside the calls, what must not run in-process kept
// out by the rig).
//
// A call's Lua error is an answer; a crash, a sanitizer report or a hang is a finding. State
// carries over from input to input as it does over a script's life, and the threads beside
// the calls keep their own time: a finding is replayed from its file alone, which is usually
// enough.
//
// Input: calls until the bytes run out (at most 32): two bytes of function (modulo the list's
// length), one byte of argument count (its low five bits modulo 6; from 0xE0 on the call is
// made 100 times, as a script's loop would, while the input has run less than 250 ms), then each
// argument as a tag byte and its bytes:
//   0 nil                 1 boolean (1 byte)       2 small integer (1 byte, signed)
//   3 integer (4 bytes)   4 64-bit integer (8)     5 float number (8 bytes, any bits)
//   6 a special number (1 byte: NaN, the infinities, the 32-bit limits and past them, 2^53...)
//   7 text (1 byte length, up to 48 bytes)         8 a numeric text (1 byte: "0x10", "1e999"...)
//   9 a table             10 a box (1 byte: BankProgramNumber, SeqFileListItem, the byte,
//                            64-bit and text boxes, a std::string, a collected box, a file)
//   11 a function         12 the first result of the previous call
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/ScriptRig.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool empty() const { return m_pos >= m_size; }
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  template <class T>
  T value() {
    uint8_t bytes[sizeof(T)] = {};
    for (uint8_t& b : bytes) b = byte();
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  size_t take(size_t n, const uint8_t*& out) {
    n = n < m_size - m_pos ? n : m_size - m_pos;
    out = m_data + m_pos;
    m_pos += n;
    return n;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

const double kSpecialNumbers[] = {std::nan(""),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  2147483647.0,
                                  -2147483648.0,
                                  2147483648.0,
                                  -2147483649.0,
                                  2147483647.5,
                                  -2147483648.5,
                                  4294967295.0,
                                  4294967296.0,
                                  9007199254740992.0,
                                  -9007199254740992.0,
                                  3.4028234663852886e38,
                                  3.5e38,
                                  1e300,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  -1.0,
                                  127.9,
                                  128.0,
                                  255.0,
                                  256.0,
                                  65535.0,
                                  65536.0,
                                  1e-310};
const char* const kNumericTexts[] = {"0", "12", "-1", "0x7fffffff", "0x80000000", "1e999", "-1e999", "nan", " 7 ", "2^31",
                                     "9007199254740993", "0.5", "1e10", "4294967296", "-2147483649", "3.5e38"};

// The boxes a script can hold, made once in the state's registry: the classes, the byte, id,
// text and string boxes, a collected box and a foreign userdata.
const char* const kBoxes =
    "local m = pkbdShell\n"
    "local collected = m.BankProgramNumber(); getmetatable(collected).__gc(collected)\n"
    "return {m.BankProgramNumber(), m.SeqFileListItem(), m.getTrackNumber(0), m.uniqueIdGet(),\n"
    "        m.getTimeSigText(), m.kernelVersion(), collected, io.stdout, m.getSongInfo(0) or false,\n"
    "        m.getCurrentSongName() or false, m.SeqFileListItem().filePath}";
int g_boxes = LUA_NOREF;
int g_last = LUA_NOREF;

void pushArgument(lua_State* L, Reader& in) {
  switch (in.byte() % 13) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, in.byte() & 1); break;
    case 2: lua_pushinteger(L, int8_t(in.byte())); break;
    case 3: lua_pushinteger(L, in.value<int32_t>()); break;
    case 4: lua_pushinteger(L, in.value<int64_t>()); break;
    case 5: lua_pushnumber(L, in.value<double>()); break;
    case 6: lua_pushnumber(L, kSpecialNumbers[in.byte() % (sizeof kSpecialNumbers / sizeof *kSpecialNumbers)]); break;
    case 7: {
      const uint8_t* text = nullptr;
      const size_t n = in.take(in.byte() % 49, text);
      lua_pushlstring(L, reinterpret_cast<const char*>(text), n);
      break;
    }
    case 8: lua_pushstring(L, kNumericTexts[in.byte() % (sizeof kNumericTexts / sizeof *kNumericTexts)]); break;
    case 9: lua_newtable(L); break;
    case 10: {
      lua_rawgeti(L, LUA_REGISTRYINDEX, g_boxes);
      const lua_Integer n = lua_Integer(lua_rawlen(L, -1));
      lua_rawgeti(L, -1, n > 0 ? 1 + in.byte() % n : 1);
      lua_remove(L, -2);
      break;
    }
    case 11: lua_getglobal(L, "print"); break;
    default: lua_rawgeti(L, LUA_REGISTRYINDEX, g_last); break;
  }
}

}  // namespace

// The instrument's state lives for the run, as on the board, so what an input allocates is
// not freed by its end: libFuzzer's leak check is off for this harness (its scans of the heap
// after such inputs would take most of the time).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> s_args;
  s_args.assign(*argv, *argv + *argc);
  static char s_noLeaks[] = "-detect_leaks=0";
  s_args.insert(s_args.begin() + 1, s_noLeaks);
  s_args.push_back(nullptr);
  *argc = int(s_args.size()) - 1;
  *argv = s_args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScriptRig& rig = fuzz::ScriptRig::instance();
  lua_State* L = rig.lua();
  if (!L) __builtin_trap();  // no board: nothing could be tried
  if (g_boxes == LUA_NOREF) {
    rig.start();
    if (luaL_loadstring(L, kBoxes) != LUA_OK || rig.call(0, 1) != LUA_OK) __builtin_trap();
    g_boxes = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushnil(L);
    g_last = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  const std::vector<std::string>& functions = rig.functions();
  lua_getglobal(L, "pkbdShell");
  const int module = lua_gettop(L);
  Reader in(data, size);
  // Repeats stop once the input has run for a quarter of a second: a hundred calls of a
  // function that runs shell commands (a speaker EQ's register writes, a power-off's syncs)
  // take half a minute, those of the rest far less.
  const auto repeatsUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  for (int call = 0; call < 32 && !in.empty(); ++call) {
    const size_t f = (size_t(in.byte()) << 8 | in.byte()) % functions.size();
    const uint8_t count = in.byte();
    const int argc = (count & 0x1F) % 6;
    const int times = count >= 0xE0 ? 100 : 1;
    lua_getfield(L, module, functions[f].c_str());
    for (int a = 0; a < argc; ++a) pushArgument(L, in);
    for (int t = 0; t < times && (t == 0 || std::chrono::steady_clock::now() < repeatsUntil); ++t) {
      for (int a = 0; a <= argc; ++a) lua_pushvalue(L, module + 1 + a);  // the function and its arguments
      if (rig.call(argc, 1) != LUA_OK && !lua_isstring(L, -1)) __builtin_trap();  // errors are texts
      lua_rawseti(L, LUA_REGISTRYINDEX, g_last);
    }
    lua_settop(L, module);
  }
  lua_settop(L, 0);
  static unsigned s_inputs = 0;
  if (++s_inputs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
