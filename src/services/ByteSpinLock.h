#pragma once
// The byte spin lock of the serial links' transmit buffers: a byte taken by exchange, waiters
// yield; released by storing 0 (release order).
#include <sched.h>

#include <atomic>
#include <cstdint>

class ByteSpinGuard {
 public:
  explicit ByteSpinGuard(std::atomic<uint8_t>& rbyLock) : m_rbyLock(rbyLock) {
    while (m_rbyLock.exchange(1, std::memory_order_acquire) != 0) sched_yield();
  }
  ~ByteSpinGuard() { m_rbyLock.store(0, std::memory_order_release); }
  ByteSpinGuard(const ByteSpinGuard&) = delete;
  ByteSpinGuard& operator=(const ByteSpinGuard&) = delete;

 private:
  std::atomic<uint8_t>& m_rbyLock;
};

