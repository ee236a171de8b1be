#pragma once
// One UI message as the engine posts it: a kind and two words that may also hold pointers
// (pointer-wide here).
#include <cstdint>

#include "Varix/Interfaces/TMI/UiMessageKind.h"

namespace ui_core {

struct QueueEntry {
  uint32_t kind = 0;  // 8-bit kind in a 32-bit word
  uintptr_t param = 0;
  uintptr_t value = 0;

  void set(uint32_t uKind, uintptr_t uParam, uintptr_t uValue) {
    kind = uKind & 0xFFu;
    param = uParam;
    value = uValue;
  }
  void setKind(uint32_t uKind) { set(uKind, 0, 0); }
  void setPointer(uint32_t uKind, const void* pvFirst, const void* pvSecond) {
    set(uKind, reinterpret_cast<uintptr_t>(pvFirst), reinterpret_cast<uintptr_t>(pvSecond));
  }
};

}  // namespace ui_core
