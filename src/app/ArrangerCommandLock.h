#pragma once
// The arranger command lock: held by whoever writes into the kernel's MIDI input buffer (the
// engine pump for one cycle's bytes, the chord-variation commands for one message), so the
// buffer has one producer at a time. A byte taken by exchange; waiters yield.
#include <sched.h>

#include <atomic>
#include <cstdint>

namespace app {

extern std::atomic<uint8_t> g_byArrangerCommandLock;

class ArrangerCommandLock {
 public:
  ArrangerCommandLock() {
    while (g_byArrangerCommandLock.exchange(1, std::memory_order_acquire) != 0) sched_yield();
  }
  ~ArrangerCommandLock() { g_byArrangerCommandLock.store(0, std::memory_order_release); }
  ArrangerCommandLock(const ArrangerCommandLock&) = delete;
  ArrangerCommandLock& operator=(const ArrangerCommandLock&) = delete;
};

}  // namespace app
