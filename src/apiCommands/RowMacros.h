#pragma once
// Rows of functions that forward their arguments unchanged: the qualified name is the called
// function's own, so the two cannot drift apart.
#include "apiCommands/LuaWrappers.h"

#define SHELL_ROW0(index, lua, fn) \
  { index, lua, #fn, 0, {}, Result::None, [](const Value*, Value&) { fn(); } }
#define SHELL_ROW1(index, lua, fn, spec0, field0) \
  { index, lua, #fn, 1, {spec0}, Result::None, [](const Value* a, Value&) { fn(a[0].field0); } }
#define SHELL_ROW2(index, lua, fn, spec0, field0, spec1, field1)                     \
  {                                                                                  \
    index, lua, #fn, 2, {spec0, spec1}, Result::None,                                \
        [](const Value* a, Value&) { fn(a[0].field0, a[1].field1); }                 \
  }
// A function without arguments whose result lands in the result's field.
#define SHELL_GET0(index, lua, fn, kind, field) \
  { index, lua, #fn, 0, {}, Result::kind, [](const Value*, Value& r) { r.field = fn(); } }
