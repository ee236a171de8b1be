#pragma once
// One UI message: a kind and two words that may also hold pointers (pointer-wide here).
#include <atomic>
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
  // Keyboard note: status in the lowest value byte, note in the next, velocity in the third.
  void setNote(uint32_t uKind, uint8_t byStatus, uint8_t byNote, uint8_t byVelocity) {
    set(uKind, 0, uintptr_t(byStatus) | uintptr_t(byNote) << 8 | uintptr_t(byVelocity) << 16);
  }
  void clear() { set(0, 0, 0); }
};

// The chord message carries the address of the recogniser's atomic 32-bit chord word; the
// user interface reads the word when it handles the message.
inline uint32_t readPostedChord(uintptr_t uParam) {
  return reinterpret_cast<const std::atomic<uint32_t>*>(uParam)->load(std::memory_order_relaxed);
}

}  // namespace ui_core
