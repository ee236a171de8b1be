#pragma once
// One UI message: a kind and two words that may also hold pointers (pointer-wide here).
#include <atomic>
#include <cstdint>
#include <thread>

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
// user interface reads the word when it handles the message. The word goes with the kernel:
// its stop closes the posted words first, waiting for a read under way, and a message
// handled afterwards reads nothing (false). Its start opens them again.
inline std::atomic<bool> g_bPostedChordsOpen{true};
inline std::atomic<int> g_nPostedChordReads{0};

inline bool readPostedChord(uintptr_t uParam, uint32_t& ruWord) {
  // Sequentially consistent against the close: either this read sees the words closed, or
  // the close sees the read under way and waits for it.
  g_nPostedChordReads.fetch_add(1);
  const bool bOpen = g_bPostedChordsOpen.load();
  if (bOpen) ruWord = reinterpret_cast<const std::atomic<uint32_t>*>(uParam)->load(std::memory_order_relaxed);
  g_nPostedChordReads.fetch_sub(1, std::memory_order_release);
  return bOpen;
}

inline void openPostedChords() { g_bPostedChordsOpen.store(true); }

inline void closePostedChords() {
  g_bPostedChordsOpen.store(false);
  while (g_nPostedChordReads.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

}  // namespace ui_core
