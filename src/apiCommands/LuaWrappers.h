#pragma once
// The module's functions as rows of one table: the Lua name, the API function's qualified
// name, the declared argument types, the result kind and a thunk that calls the API function
// with the converted values. One wrapper runs every row: count check, type checks, conversions
// (with range, sign and length checks), the call, the result.
#include <cstddef>
#include <cstdint>

#include <lua.hpp>

#include "apiCommands/LuaBoxes.h"

namespace apiCommands {

enum class Arg : uint8_t {
  Int,        // a number or numeric text, to a 32-bit signed integer toward zero
  Float,      // to single precision
  Size,       // to an unsigned 32-bit integer; negative fails
  Bool,       // a boolean only
  ConstText,  // a text, a number or nil; Lua's storage, for the call only
  Text,       // as ConstText, but the function gets a private copy it may write
  Pointer,    // a box of the row's descriptor, or nil
  Reference,  // a box of the row's descriptor, required
  Value,      // a box of the row's descriptor, required; the function gets a copy
};

struct ArgSpec {
  Arg kind;
  const char* declared;  // the declared type text the messages show
  TypeId type = Type_Count;  // the descriptor of Pointer, Reference and Value
  int8_t lengthOf = -1;      // a Size argument bounded by the byte size of this argument's box
  // The values an Int argument may take where the function has no range rule of its own and
  // a value outside would break it; outside, the call fails before it is made.
  int32_t low = INT32_MIN, high = INT32_MAX;
};
constexpr ArgSpec intIn(const char* declared, int32_t low, int32_t high) {
  return {Arg::Int, declared, Type_Count, -1, low, high};
}

// The argument kinds by their declared texts, shared by the rows.
inline const ArgSpec kInt{Arg::Int, "int"};
inline const ArgSpec kIntConst{Arg::Int, "int const"};
inline const ArgSpec kFloatConst{Arg::Float, "float const"};
inline const ArgSpec kSizeConst{Arg::Size, "size_t const"};
inline const ArgSpec kBool{Arg::Bool, "bool"};
inline const ArgSpec kBoolConst{Arg::Bool, "bool const"};
inline const ArgSpec kText{Arg::ConstText, "char const *"};
inline const ArgSpec kTextConst{Arg::ConstText, "char const *const"};
inline const ArgSpec kMutableText{Arg::Text, "char *"};

union Value {
  int32_t i;
  uint32_t u;
  float f;
  bool b;
  const char* s;
  char* text;
  void* p;
  uint8_t u8;
  uint16_t u16;
  uint64_t u64;
  const unsigned char* uText;
};

enum class Result : uint8_t {
  None,
  Bool,        // b
  Number,      // i, pushed as a float number
  Float,       // f
  Text,        // s: a new Lua string (nil for null)
  UInt8Box,    // u8: a new owned box
  UInt64Box,   // u64: a new owned box
  SystemText,  // uText: a box keeping a copy, not owned
  SongItem,    // p: a SeqFileListItem box keeping a copy, not owned
  StdString,   // s: a new owned "std::string *" box holding a copy (an empty one for null)
};

struct Row {
  uint16_t index;  // the place in the module's function list
  const char* luaName;
  const char* qualified;
  uint8_t argc;
  ArgSpec args[4];
  Result result;
  void (*call)(const Value* args, Value& result);
};

// One Lua name with several forms, tried in order, and its message when none fits.
struct Overload {
  uint16_t index;
  const char* luaName;
  const Row* forms[2];
  const char* message;
};

// Runs the row as the wrapper of a Lua call (the arguments on L's stack).
int runRow(lua_State* L, const Row& row);

struct RowTable {
  const Row* rows;
  size_t count;
};
template <size_t N>
RowTable rowTable(const Row (&rows)[N]) {
  return {rows, N};
}

// The module's rows, one table per area, and the overloads; tests may add rows of their own.
RowTable functionRows();   // PkbdShellFunctions.cpp: the first rows, through the script API table
RowTable arrangerRows();   // PkbdShellArranger.cpp: arranger, style, ensemble, metronome, tempo
RowTable sequencerRows();  // PkbdShellSequencer.cpp: the song sequencer
RowTable midiRows();       // PkbdShellMidi.cpp: the MIDI hub
RowTable soundRows();      // PkbdShellSound.cpp: synth, effects, audio player, volume, energizer
RowTable displayRows();    // PkbdShellDisplay.cpp: the display, the digit entry and the GPIO lines
RowTable deviceRows();     // PkbdShellDevices.cpp: USB media, power, pedal, versions, EQ, USB audio
const RowTable* rowTables(size_t& count);
const Overload* overloads(size_t& count);
void setExtraRows(const Row* rows, size_t count);

// Fills the module table at -1 with the functions.
void openFunctions(lua_State* L);

}  // namespace apiCommands
