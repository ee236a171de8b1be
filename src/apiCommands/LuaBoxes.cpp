/*
 * Hands C++ values and pointers to Lua scripts as typed userdata boxes, and registers two record
 * classes that scripts can construct, read and write. A box carries a mark, a type, an object
 * pointer and the function that frees that object; pushBox makes one, toBox recognises it again,
 * and the __gc handler frees what it holds. A member access on a class instance goes from __index
 * or __newindex through the metatable's .get or .set table to memberGet or memberSet, which find
 * the field through a Member record in their upvalue. openBoxes has to run on a Lua state before
 * the first box is pushed, because the metatables are looked up by name.
 */
#include "apiCommands/LuaBoxes.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "apiCommands/ApiRecords.h"
#include "apiCommands/LuaErrors.h"

namespace apiCommands {
namespace {
constexpr uint32_t kBoxMark = 0x786F4270;  // "pBox"
const char* const kPlainMeta = "pkbdShell.box";
const char* const kSeqItemMeta = "pkbdShell.SeqFileListItem";
const char* const kBankMeta = "pkbdShell.BankProgramNumber";

// Indexed by TypeId, so the entries must stand in the enum's order. The texts serve the type error
// messages and are what swig_type returns for a box.
const char* const kTypeNames[Type_Count] = {
    "SEffectGroup *",
    "SPXS *",
    "SScale *",
    "SStylePerformance *",
    "SStyleTrackInfo *",
    "STrackParams *",
    "api::lcd::HalfTone *",
    "api::midi::BankProgramNumber *",
    "api::sequencer::SeqFileListItem *",
    "application::chord::ChordData *",
    "int8_t *",
    "int32_t **",
    "std::string *",
    "std::vector< api::sequencer::SeqFileListItem > *",
    "uint16_t *",
    "uint64_t *",
    "uint8_t *",
    "unsigned char *",
};

// Boxes of the two record types get member access; the rest share a metatable whose one metamethod
// is __gc, so indexing such a box in a script raises an error.
const char* metatableOf(TypeId type) {
  if (type == Type_SeqFileListItem) return kSeqItemMeta;
  if (type == Type_BankProgramNumber) return kBankMeta;
  return kPlainMeta;
}

// The free function has to match the allocation: deleteAs for a single new, freeBytes for new
// unsigned char[]. Mixing the two is undefined behaviour.
template <typename T>
void deleteAs(void* p) {
  delete static_cast<T*>(p);
}
void freeBytes(void* p) { delete[] static_cast<unsigned char*>(p); }

// --- class members -------------------------------------------------------------------------
enum MemberKind : uint8_t { Member_UInt8, Member_String };
// Describes one field to the shared getter and setter. Its address is kept as a light userdata
// upvalue, which keeps nothing alive, so a Member needs static storage like the two arrays below.
struct Member {
  const char* name;
  const char* qualified;  // the count and type messages
  const char* getName;    // the conversion messages of the getter and the setter
  const char* setName;
  TypeId owner;
  MemberKind kind;
  // Byte distance from the start of the owner's object, added to the box's object pointer to reach
  // the field.
  size_t offset;
};
// For bankSelectMsb this yields the script name "bankSelectMsb", the qualified name
// "api::midi::BankProgramNumber::bankSelectMsb" and the accessor name
// "BankProgramNumber_bankSelectMsb_get". A field listed here must be one byte wide, since the
// accessors move a single byte.
#define BANK_MEMBER(m)                                                                                \
  Member {                                                                                            \
    #m, "api::midi::BankProgramNumber::" #m, "BankProgramNumber_" #m "_get", "BankProgramNumber_" #m "_set", \
        Type_BankProgramNumber, Member_UInt8, offsetof(api::midi::BankProgramNumber, m)               \
  }
#define ITEM_MEMBER(m)                                                                                  \
  Member {                                                                                              \
    #m, "api::sequencer::SeqFileListItem::" #m, "SeqFileListItem_" #m "_get", "SeqFileListItem_" #m "_set", \
        Type_SeqFileListItem, Member_String, offsetof(api::sequencer::SeqFileListItem, m)               \
  }
const Member kBankMembers[] = {BANK_MEMBER(bankSelectMsb), BANK_MEMBER(bankSelectLsb), BANK_MEMBER(programChange)};
const Member kItemMembers[] = {ITEM_MEMBER(fileName), ITEM_MEMBER(filePath)};

// The instance at arg 1 of a getter or setter; null for nil or a freed box (no failure).
unsigned char* memberOwner(lua_State* L, const Member& m, const char* conversionName) {
  // A value that is neither userdata nor nil is reported under the member's name; userdata that is
  // not a box of the owner's type is reported below under the accessor's name.
  if (!lua_isuserdata(L, 1) && !lua_isnil(L, 1)) typeError(L, m.qualified, 1, kTypeNames[m.owner], describe(L, 1));
  if (lua_isnil(L, 1)) return nullptr;
  Box* box = toBox(L, 1);
  // typeError has to leave through a Lua error here, since the return below dereferences box.
  if (!box || box->type != m.owner) typeError(L, conversionName, 1, kTypeNames[m.owner], describe(L, 1));
  return static_cast<unsigned char*>(box->object);
}

// The value goes out in a new box holding a copy, so what a script keeps does not follow later
// changes to the instance and stays usable after the instance is collected.
int memberGet(lua_State* L) {
  const Member& m = *static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
  countCheck(L, m.qualified, 1, 1);
  unsigned char* object = memberOwner(L, m, m.getName);
  if (!object) {
    lua_pushnil(L);
    return 1;
  }
  if (m.kind == Member_UInt8) pushUInt8Copy(L, object[m.offset]);
  else {
    const std::string& text = *reinterpret_cast<std::string*>(object + m.offset);
    pushStringCopy(L, text.data(), text.size());
  }
  return 1;
}

// Values must arrive boxed: assigning the plain number 5 to bankSelectMsb raises a type error,
// while a uint8_t box, such as the getter returns, is accepted. Nil is refused for a byte member
// but passes for a string member, where it changes nothing.
int memberSet(lua_State* L) {
  const Member& m = *static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
  countCheck(L, m.qualified, 2, 2);
  if (m.kind == Member_UInt8) {
    if (!lua_isuserdata(L, 2)) typeError(L, m.qualified, 2, "uint8_t", describe(L, 2));
  } else if (!lua_isuserdata(L, 2) && !lua_isnil(L, 2)) {
    typeError(L, m.qualified, 2, "std::string *", describe(L, 2));
  }
  unsigned char* object = memberOwner(L, m, m.setName);
  Box* value = lua_isnil(L, 2) ? nullptr : toBox(L, 2);
  const TypeId wanted = m.kind == Member_UInt8 ? Type_UInt8 : Type_StdString;
  // A value box whose object has been freed is an error, unlike a freed instance, which is quietly
  // ignored below.
  if (!lua_isnil(L, 2) && (!value || value->type != wanted || !value->object))
    typeError(L, m.setName, 2, kTypeNames[wanted], describe(L, 2));
  if (!object || !value) return 0;  // a null instance or string: nothing to set
  if (m.kind == Member_UInt8) object[m.offset] = *static_cast<uint8_t*>(value->object);
  else *reinterpret_cast<std::string*>(object + m.offset) = *static_cast<std::string*>(value->object);
  return 0;
}

// --- class metamethods ----------------------------------------------------------------------
int instanceIndex(lua_State* L) {
  // Getters are tried first and called with the instance; otherwise the name is looked up among
  // the methods in .fn. An unknown name therefore reads as nil, while writing to one raises an
  // error.
  if (!lua_getmetatable(L, 1)) return 0;
  lua_getfield(L, -1, ".get");
  lua_pushvalue(L, 2);
  if (lua_rawget(L, -2) == LUA_TFUNCTION) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
  }
  // Drops the failed lookup and the .get table, so the metatable is on top again for .fn.
  lua_pop(L, 2);
  lua_getfield(L, -1, ".fn");
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  return 1;
}

int instanceNewIndex(lua_State* L) {
  if (lua_getmetatable(L, 1)) {
    lua_getfield(L, -1, ".set");
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) == LUA_TFUNCTION) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 3);
      lua_call(L, 2, 0);
      return 0;
    }
  }
  return raise(L, "Assignment not possible. No setter/member with this name. For custom assignments implement __setitem method.");
}

// Goes by the free function, not by the owned flag, so a box marked as not owned can still release
// a private copy. Clearing the fields makes a second call harmless and lets the accessors see a
// null instance.
int boxCollect(lua_State* L) {
  Box* box = toBox(L, 1);
  if (!box) return 0;
  if (box->free && box->object) box->free(box->object);
  box->object = nullptr;
  box->free = nullptr;
  box->owned = 0;
  return 0;
}

int instanceToString(lua_State* L) {
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, ".type");
  lua_pushfstring(L, "<%s userdata: %p>", lua_tostring(L, -1), lua_topointer(L, 1));
  return 1;
}

// Compares the objects held, not the boxes, so two boxes around the same pointer are equal, and so
// are two whose objects are both null.
int instanceEquals(lua_State* L) {
  Box* a = toBox(L, 1);
  Box* b = toBox(L, 2);
  lua_pushboolean(L, a && b && a->object == b->object);
  return 1;
}

// Leaves the object alive when the box is collected; from then on whoever holds the pointer must
// free it. A box that is not owned keeps its free function.
int instanceDisown(lua_State* L) {
  Box* box = toBox(L, 1);
  if (box && box->owned) {
    box->owned = 0;
    box->free = nullptr;
  }
  return 0;
}

template <typename T>
int construct(lua_State* L) {
  const char* name = static_cast<const char*>(lua_touserdata(L, lua_upvalueindex(1)));
  // For BankProgramNumber() the stack holds just the class table, so 1 - 1 = 0 arguments are
  // counted.
  countCheck(L, name, 0, 0, lua_gettop(L) - 1);  // the class table itself comes first
  // Any T other than BankProgramNumber is tagged as SeqFileListItem, so a third class needs its
  // own case here.
  const TypeId type = std::is_same<T, api::midi::BankProgramNumber>::value ? Type_BankProgramNumber : Type_SeqFileListItem;
  // The box comes before the object: if Lua raises while creating it, there is no object to leak.
  // Until free is set below, collecting the box does nothing.
  Box* box = pushBox(L, type, nullptr, true, sizeof(T), nullptr);
  box->object = new (std::nothrow) T();
  if (!box->object) return raise(L, "not enough memory");
  box->free = &deleteAs<T>;
  return 1;
}

// Expects the module table on top of the stack and leaves it there, with the class added under
// className.
void newClass(lua_State* L, const char* metaName, const char* className, const char* ctorName,
              lua_CFunction ctor, const Member* members, size_t count) {
  luaL_newmetatable(L, metaName);
  lua_pushstring(L, className);
  lua_setfield(L, -2, ".type");
  lua_newtable(L);  // .get
  lua_newtable(L);  // .set
  // Within the loop the stack is metatable, .get, .set, closure, so -3 addresses .get and -2
  // addresses .set.
  for (size_t i = 0; i < count; ++i) {
    lua_pushlightuserdata(L, const_cast<Member*>(&members[i]));
    lua_pushcclosure(L, &memberGet, 1);
    lua_setfield(L, -3, members[i].name);
    lua_pushlightuserdata(L, const_cast<Member*>(&members[i]));
    lua_pushcclosure(L, &memberSet, 1);
    lua_setfield(L, -2, members[i].name);
  }
  lua_setfield(L, -3, ".set");
  lua_setfield(L, -2, ".get");
  lua_newtable(L);
  lua_pushcfunction(L, &instanceDisown);
  lua_setfield(L, -2, "__disown");
  lua_setfield(L, -2, ".fn");
  const luaL_Reg metamethods[] = {{"__index", &instanceIndex},     {"__newindex", &instanceNewIndex},
                                  {"__gc", &boxCollect},          {"__tostring", &instanceToString},
                                  {"__eq", &instanceEquals},      {nullptr, nullptr}};
  luaL_setfuncs(L, metamethods, 0);
  lua_pop(L, 1);
  // The class table in the module: calling it constructs an instance.
  lua_newtable(L);
  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<char*>(ctorName));
  lua_pushcclosure(L, ctor, 1);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
  lua_setfield(L, -2, className);
}

int swigType(lua_State* L) {
  lua_pushstring(L, describe(L, 1));
  return 1;
}

// Gives scripts a comparison for plain boxes, which have no __eq and which Lua's == would compare
// by identity. Returns no value unless both arguments are userdata; userdata that is not a box
// counts by its own address.
int swigEquals(lua_State* L) {
  if (!lua_isuserdata(L, 1) || !lua_isuserdata(L, 2)) return 0;
  Box* a = toBox(L, 1);
  Box* b = toBox(L, 2);
  const void* pa = a ? a->object : lua_touserdata(L, 1);
  const void* pb = b ? b->object : lua_touserdata(L, 2);
  lua_pushboolean(L, pa == pb);
  return 1;
}
}  // namespace

const char* typeName(TypeId type) { return type < Type_Count ? kTypeNames[type] : "?"; }

// Returns null for whatever is not a box instead of raising. The stack is left as it was found,
// and idx is used only while nothing extra is on it, so negative indices work too.
Box* toBox(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
  bool known = false;
  for (const char* name : {kPlainMeta, kSeqItemMeta, kBankMeta}) {
    luaL_getmetatable(L, name);
    known = lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    if (known) break;
  }
  lua_pop(L, 1);
  // The size is compared before the block is read as a Box; the type is then bounded because
  // callers index kTypeNames with it.
  if (!known || lua_rawlen(L, idx) != sizeof(Box)) return nullptr;
  Box* box = static_cast<Box*>(lua_touserdata(L, idx));
  return box->mark == kBoxMark && box->type < Type_Count ? box : nullptr;
}

// The result is a static string, so it needs no freeing and stays valid after the Lua value is
// gone. For example, the number 5 gives "number" and a missing argument gives "no value".
const char* describe(lua_State* L, int idx) {
  if (Box* box = toBox(L, idx)) return kTypeNames[box->type];
  if (lua_type(L, idx) == LUA_TUSERDATA || lua_type(L, idx) == LUA_TLIGHTUSERDATA) return "userdata (unknown type)";
  return luaL_typename(L, idx);
}

// With a null freeFn the box merely refers to the object, which must then outlive the script's use
// of it. The owned flag matters to __disown alone in this code and frees nothing by itself.
Box* pushBox(lua_State* L, TypeId type, void* object, bool owned, size_t bytes, void (*freeFn)(void*)) {
  Box* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
  *box = Box{kBoxMark, uint8_t(type), uint8_t(owned ? 1 : 0), object, bytes, freeFn};
  // If the name is not registered yet, the box gets no metatable: toBox would not recognise it and
  // its object would never be freed.
  luaL_setmetatable(L, metatableOf(type));
  return box;
}

void pushUInt8Copy(lua_State* L, uint8_t value) {
  Box* box = pushBox(L, Type_UInt8, nullptr, true, 1, nullptr);  // first the box: it may raise
  box->object = new unsigned char[1]{value};
  box->free = &freeBytes;
}

void pushUInt64Copy(lua_State* L, uint64_t value) {
  Box* box = pushBox(L, Type_UInt64, nullptr, true, sizeof value, nullptr);
  box->object = new uint64_t(value);
  box->free = &deleteAs<uint64_t>;
}

// Takes an explicit length, so zero bytes inside the text survive the copy.
void pushStringCopy(lua_State* L, const char* text, size_t length) {
  Box* box = pushBox(L, Type_StdString, nullptr, true, 0, nullptr);
  box->object = new std::string(text, length);
  box->free = &deleteAs<std::string>;
}

// Copies the zero-terminated text, so the caller's buffer may change afterwards. "abc" has length
// 3 and takes 4 bytes with its terminator. Null becomes nil.
void pushSystemText(lua_State* L, const unsigned char* text) {
  if (!text) {
    lua_pushnil(L);
    return;
  }
  const size_t length = std::strlen(reinterpret_cast<const char*>(text));
  // Marked as not owned although the box frees its copy, which works because collection looks at
  // the free function.
  Box* box = pushBox(L, Type_UnsignedCharText, nullptr, false, length + 1, nullptr);
  unsigned char* copy = new unsigned char[length + 1];
  std::memcpy(copy, text, length + 1);
  box->object = copy;
  box->free = &freeBytes;
}

// Needs the module table on top of the stack for the two class tables; swig_type and swig_equals
// become globals instead.
void openBoxes(lua_State* L) {
  luaL_newmetatable(L, kPlainMeta);
  lua_pushcfunction(L, &boxCollect);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
  // The counts, 2 here and 3 below, are the lengths of the member arrays. A member added to an
  // array stays invisible to scripts until its count grows too.
  newClass(L, kSeqItemMeta, "SeqFileListItem", "api::sequencer::SeqFileListItem::SeqFileListItem",
           &construct<api::sequencer::SeqFileListItem>, kItemMembers, 2);
  newClass(L, kBankMeta, "BankProgramNumber", "api::midi::BankProgramNumber::BankProgramNumber",
           &construct<api::midi::BankProgramNumber>, kBankMembers, 3);
  lua_pushcfunction(L, &swigType);
  lua_setglobal(L, "swig_type");
  lua_pushcfunction(L, &swigEquals);
  lua_setglobal(L, "swig_equals");
}

}  // namespace apiCommands
