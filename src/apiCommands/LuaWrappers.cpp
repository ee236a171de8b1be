/*
 * Runs table rows as Lua functions. openFunctions binds each row or overload to a closure that
 * holds its address, so rows must outlive the Lua state. A call goes through rowFunction straight
 * to runRow, or through overloadFunction, which first picks a fitting form. runRow checks the
 * count and types, converts the arguments into Value slots, runs the thunk and pushes the result.
 * convert counts on the checks before it, so that order must stay.
 */
#include "apiCommands/LuaWrappers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "apiCommands/ApiRecords.h"
#include "apiCommands/LuaErrors.h"

namespace apiCommands {
namespace {
const Row* g_extraRows = nullptr;
size_t g_extraCount = 0;

// Cuts after the last colon, so "api::style::selectPxs" gives "selectPxs"; the result points into
// the argument.
const char* unqualified(const char* qualified) {
  const char* last = std::strrchr(qualified, ':');
  return last ? last + 1 : qualified;
}

// Step 2: whether the value at idx is of the kind's accepted Lua types.
bool acceptsType(lua_State* L, int idx, Arg kind) {
  switch (kind) {
    case Arg::Int:
    case Arg::Float:
    case Arg::Size: return lua_isnumber(L, idx) != 0;
    case Arg::Bool: return lua_isboolean(L, idx);
    case Arg::ConstText:
    case Arg::Text: return lua_isstring(L, idx) || lua_isnil(L, idx);
    case Arg::Pointer: return lua_isuserdata(L, idx) || lua_isnil(L, idx);
    case Arg::Reference:
    case Arg::Value: return lua_isuserdata(L, idx) != 0;
  }
  return false;
}

// Step 3 of a box: the box at idx when it is of the type (and alive); null for nil.
bool boxMatches(lua_State* L, int idx, const ArgSpec& spec) {
  // Nil fits a Pointer argument only; Reference and Value need a live object.
  if (lua_isnil(L, idx)) return spec.kind == Arg::Pointer;
  Box* box = toBox(L, idx);
  return box && box->type == spec.type && box->object;
}

// arg counts from 1 as in Lua, hence arg - 1 into row.args.
void numberError(lua_State* L, const Row& row, int arg, double number) {
  char given[64];
  if (std::isnan(number)) std::snprintf(given, sizeof given, "number nan");
  else if (std::isinf(number)) std::snprintf(given, sizeof given, number > 0 ? "number inf" : "number -inf");
  else std::snprintf(given, sizeof given, "number %.17g", number);
  typeError(L, row.qualified, arg, row.args[arg - 1].declared, given);
}

void convert(lua_State* L, const Row& row, Value* values) {
  for (int a = 0; a < row.argc; ++a) {
    const int idx = a + 1;
    const ArgSpec& spec = row.args[a];
    Value& v = values[a];
    switch (spec.kind) {
      case Arg::Int: {
        const double number = lua_tonumber(L, idx);
        const double whole = std::trunc(number);
        // The negated test also catches NaN, for which both comparisons are false. It must precede
        // the cast, which is undefined out of range. Truncation comes first: 2147483647.9 passes
        // as 2147483647, while 2147483648 fails.
        if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) numberError(L, row, idx, number);
        v.i = int32_t(whole);
        if (v.i < spec.low || v.i > spec.high) {
          char given[80];
          std::snprintf(given, sizeof given, "number %d outside %d..%d", int(v.i), int(spec.low), int(spec.high));
          typeError(L, row.qualified, idx, spec.declared, given);
        }
        break;
      }
      case Arg::Float: {
        const double number = lua_tonumber(L, idx);
        // The limit is the largest finite float; a double beyond it has no finite single-precision
        // value.
        if (!std::isfinite(number) || std::fabs(number) > 3.4028234663852886e38) numberError(L, row, idx, number);
        v.f = float(number);
        break;
      }
      case Arg::Size: {
        const double number = lua_tonumber(L, idx);
        // Tested before truncation, so -0.5 fails instead of becoming 0. NaN gets past this line
        // and is stopped by the range test below.
        if (number < 0) raise(L, "number must not be negative");
        const double whole = std::trunc(number);
        if (!(whole <= 4294967295.0)) numberError(L, row, idx, number);
        v.u = uint32_t(whole);
        if (spec.lengthOf >= 0) {
          // lengthOf counts from 0 and the stack from 1. A nil pointer has no box and so no room:
          // length 0 passes with it, length 1 fails.
          Box* box = toBox(L, spec.lengthOf + 1);
          const size_t room = box ? box->bytes : 0;
          if (v.u > room) {
            char given[64];
            std::snprintf(given, sizeof given, "length %u beyond the %u byte(s) given", unsigned(v.u), unsigned(room));
            typeError(L, row.qualified, idx, spec.declared, given);
          }
        }
        break;
      }
      case Arg::Bool: v.b = lua_toboolean(L, idx) != 0; break;
      // lua_tostring turns a number into a string in its stack slot, and that slot keeps the text
      // alive while the thunk runs.
      case Arg::ConstText: v.s = lua_isnil(L, idx) ? nullptr : lua_tostring(L, idx); break;
      case Arg::Text: {
        if (lua_isnil(L, idx)) {
          v.text = nullptr;
          break;
        }
        size_t length = 0;
        const char* text = lua_tolstring(L, idx, &length);
        // A copy in a userdata left on the stack: it lives through the call, then Lua collects it.
        char* copy = static_cast<char*>(lua_newuserdata(L, length + 1));
        // length + 1 takes the closing zero along. The userdata sits above the arguments, which
        // are read by positive index, so later ones are still found.
        std::memcpy(copy, text, length + 1);
        v.text = copy;
        break;
      }
      case Arg::Pointer:
      case Arg::Reference:
      case Arg::Value: {
        Box* box = toBox(L, idx);
        if (!boxMatches(L, idx, spec)) {
          char given[96];
          if (box && !box->object) std::snprintf(given, sizeof given, "%s (collected)", typeName(TypeId(box->type)));
          else std::snprintf(given, sizeof given, "%s", describe(L, idx));
          typeError(L, unqualified(row.qualified), idx, typeName(spec.type), given);
        }
        // box is null here only for a nil Pointer argument, which the function receives as null.
        void* object = box ? box->object : nullptr;
        if (spec.kind == Arg::Value) {
          // Three integer types are read out here; for any other Value type the thunk gets the
          // object's address in v.p.
          if (spec.type == Type_UInt8) v.u8 = *static_cast<uint8_t*>(object);
          else if (spec.type == Type_UInt16) v.u16 = *static_cast<uint16_t*>(object);
          else if (spec.type == Type_UInt64) v.u64 = *static_cast<uint64_t*>(object);
          else v.p = object;
        } else {
          v.p = object;
        }
        break;
      }
    }
  }
}

int pushResult(lua_State* L, Result kind, const Value& r) {
  switch (kind) {
    case Result::None: return 0;
    case Result::Bool: lua_pushboolean(L, r.b); return 1;
    case Result::Number: lua_pushnumber(L, lua_Number(r.i)); return 1;
    case Result::Float: lua_pushnumber(L, lua_Number(r.f)); return 1;
    case Result::Text:
      if (r.s) lua_pushstring(L, r.s);
      else lua_pushnil(L);
      return 1;
    case Result::UInt8Box: pushUInt8Copy(L, r.u8); return 1;
    case Result::UInt64Box: pushUInt64Copy(L, r.u64); return 1;
    case Result::SystemText: pushSystemText(L, r.uText); return 1;
    case Result::StdString: pushStringCopy(L, r.s ? r.s : "", r.s ? std::strlen(r.s) : 0); return 1;
    case Result::SongItem: {
      if (!r.p) {
        lua_pushnil(L);
        return 1;
      }
      const auto* item = static_cast<const api::sequencer::SeqFileListItem*>(r.p);
      Box* box = pushBox(L, Type_SeqFileListItem, nullptr, false, 0, nullptr);
      box->object = new api::sequencer::SeqFileListItem(*item);
      box->free = [](void* p) { delete static_cast<api::sequencer::SeqFileListItem*>(p); };
      return 1;
    }
  }
  return 0;
}

// Raises nothing itself, so the next form can still be tried. Number ranges are not part of the
// match: once a form is chosen, a range failure in convert ends the call.
bool formMatches(lua_State* L, const Row& row) {
  if (lua_gettop(L) != row.argc) return false;
  for (int a = 0; a < row.argc; ++a) {
    const ArgSpec& spec = row.args[a];
    if (!acceptsType(L, a + 1, spec.kind)) return false;
    if ((spec.kind == Arg::Pointer || spec.kind == Arg::Reference || spec.kind == Arg::Value) &&
        !boxMatches(L, a + 1, spec))
      return false;
  }
  return true;
}

int rowFunction(lua_State* L) {
  return runRow(L, *static_cast<const Row*>(lua_touserdata(L, lua_upvalueindex(1))));
}

int overloadFunction(lua_State* L) {
  const Overload& entry = *static_cast<const Overload*>(lua_touserdata(L, lua_upvalueindex(1)));
  for (const Row* form : entry.forms)
    if (form && formMatches(L, *form)) return runRow(L, *form);
  return raise(L, entry.message);
}

// Expects the module table at -1, which is at -2 once the closure is pushed. A later row with the
// same luaName replaces the earlier one.
void addRows(lua_State* L, const Row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    lua_pushlightuserdata(L, const_cast<Row*>(&rows[i]));
    lua_pushcclosure(L, &rowFunction, 1);
    lua_setfield(L, -2, rows[i].luaName);
  }
}
}  // namespace

int runRow(lua_State* L, const Row& row) {
  countCheck(L, row.qualified, row.argc, row.argc);
  for (int a = 0; a < row.argc; ++a)
    if (!acceptsType(L, a + 1, row.args[a].kind)) typeError(L, row.qualified, a + 1, row.args[a].declared, describe(L, a + 1));
  // Four slots match ArgSpec args[4], so argc must not exceed 4. Value has no destructor, so
  // convert may leave by longjmp.
  Value values[4] = {};
  convert(L, row, values);
  Value result = {};
  // An exception may not cross Lua's frames: its text is kept in a plain buffer and raised
  // once the handler is left.
  char failure[256] = "";
  try {
    row.call(values, result);
  } catch (const std::exception& e) {
    std::snprintf(failure, sizeof failure, "Error in %s: %s", row.qualified, e.what());
  } catch (...) {
    std::snprintf(failure, sizeof failure, "Error in %s: unknown exception", row.qualified);
  }
  // Both handlers write text starting with "Error in", so an exception with an empty what() is
  // still noticed here.
  if (failure[0]) return raise(L, failure);
  return pushResult(L, row.result, result);
}

const RowTable* rowTables(size_t& count) {
  static const RowTable tables[] = {functionRows(), arrangerRows(), sequencerRows(), midiRows(), soundRows(), displayRows(),
                                         deviceRows()};
  count = sizeof tables / sizeof tables[0];
  return tables;
}

// Keeps the pointer, not a copy, and openFunctions reads it: rows set after that call do not reach
// the table already filled.
void setExtraRows(const Row* rows, size_t count) {
  g_extraRows = rows;
  g_extraCount = count;
}

void openFunctions(lua_State* L) {
  size_t count = 0;
  const RowTable* tables = rowTables(count);
  for (size_t t = 0; t < count; ++t) addRows(L, tables[t].rows, tables[t].count);
  const Overload* entries = overloads(count);
  for (size_t i = 0; i < count; ++i) {
    lua_pushlightuserdata(L, const_cast<Overload*>(&entries[i]));
    lua_pushcclosure(L, &overloadFunction, 1);
    lua_setfield(L, -2, entries[i].luaName);
  }
  // Added last, so an extra row takes over a name that a row or overload already has.
  if (g_extraRows) addRows(L, g_extraRows, g_extraCount);
}

}  // namespace apiCommands
