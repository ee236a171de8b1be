/*
 * Pairs script-visible names with integer values and declares the call that returns their array
 * together with its length.
 */
#pragma once
#include <cstddef>

namespace apiCommands {

struct Constant {
  const char* name;
  int value;
};
const Constant* constants(size_t& count);

}  // namespace apiCommands
