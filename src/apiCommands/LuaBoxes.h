#pragma once
// Boxes: every value a script holds that is not a number, a boolean or a text is a userdata
// of this layout with one of the module's metatables. A box is known by its metatable (and
// its size and mark), never by reading an unknown userdata.
#include <cstddef>
#include <cstdint>

#include <lua.hpp>

namespace apiCommands {

// The module's type descriptors, by the names scripts see.
enum TypeId : uint8_t {
  Type_SEffectGroup,
  Type_SPXS,
  Type_SScale,
  Type_SStylePerformance,
  Type_SStyleTrackInfo,
  Type_STrackParams,
  Type_HalfTone,
  Type_BankProgramNumber,
  Type_SeqFileListItem,
  Type_ChordData,
  Type_Int8Pointer,
  Type_Int32PointerPointer,
  Type_StdString,
  Type_SeqFileList,
  Type_UInt16,
  Type_UInt64,
  Type_UInt8,
  Type_UnsignedCharText,
  Type_Count
};
const char* typeName(TypeId type);

struct Box {
  uint32_t mark;
  uint8_t type;
  uint8_t owned;         // Lua destroys the object when it collects the box
  void* object;          // null once collected (or for a freed copy)
  size_t bytes;          // bytes a byte pointer may reach
  void (*free)(void*);   // frees a copy the box keeps, owned or not; null when none
};

// The box at idx, or null for anything else (foreign userdata included).
Box* toBox(lua_State* L, int idx);
// What a message calls the value at idx: a descriptor name, "userdata (unknown type)" or
// the Lua type name.
const char* describe(lua_State* L, int idx);

// Pushes a new box. A null object pushes nil. freeFn (may be null) frees object later.
Box* pushBox(lua_State* L, TypeId type, void* object, bool owned, size_t bytes, void (*freeFn)(void*));
// Boxes a copy of a value: owned, freed on collection.
void pushUInt8Copy(lua_State* L, uint8_t value);
void pushUInt64Copy(lua_State* L, uint64_t value);
void pushStringCopy(lua_State* L, const char* text, size_t length);
// A text the system owns: the box keeps a copy taken now, so a later change of the system's
// storage does not reach it (the box is still not owned).
void pushSystemText(lua_State* L, const unsigned char* text);

// Registers the box metatables and the class tables (into the module table at -1), and the
// globals swig_type and swig_equals.
void openBoxes(lua_State* L);

}  // namespace apiCommands
