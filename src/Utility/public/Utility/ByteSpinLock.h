#pragma once
// The byte spin lock that guards the application's shared state: one byte, taken by atomically
// exchanging 1 into it. A thread that finds it held calls sched_yield and tries again, at once
// and without counting spins, so a waiter hands its core to the holder (who keeps the lock for a
// few stores only) instead of spinning against it. Released by storing 0 with release order, on
// every way out when taken through the guard. Not re-entrant.
#include <sched.h>

#include <atomic>
#include <cstdint>

class CByteSpinLock {
 public:
  CByteSpinLock() = default;
  CByteSpinLock(const CByteSpinLock&) = delete;
  CByteSpinLock& operator=(const CByteSpinLock&) = delete;

  void lock() {
    while (m_byHeld.exchange(1, std::memory_order_acquire) != 0) sched_yield();
  }
  void unlock() { m_byHeld.store(0, std::memory_order_release); }

 private:
  std::atomic<uint8_t> m_byHeld{0};
};
static_assert(sizeof(CByteSpinLock) == 1, "the lock is one byte");

// Holds a byte spin lock for its scope.
class CByteSpinGuard {
 public:
  explicit CByteSpinGuard(CByteSpinLock& roLock) : m_roLock(roLock) { m_roLock.lock(); }
  ~CByteSpinGuard() { m_roLock.unlock(); }
  CByteSpinGuard(const CByteSpinGuard&) = delete;
  CByteSpinGuard& operator=(const CByteSpinGuard&) = delete;

 private:
  CByteSpinLock& m_roLock;
};
