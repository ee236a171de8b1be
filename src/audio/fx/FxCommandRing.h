#pragma once
// Commands from other threads to the audio thread: a fixed ring with one consumer (the audio
// thread, which never waits) and any number of producers, which take turns on a byte spin
// lock and wait while the ring is full, so no command is dropped.
#include <sched.h>

#include <atomic>
#include <cstdint>

namespace audio {

template <class T, uint32_t kCapacity>
class TFxCommandRing {
  static_assert((kCapacity & (kCapacity - 1)) == 0, "capacity is a power of two");

 public:
  void push(const T& command) {
    while (m_producerLock.exchange(1, std::memory_order_acquire) != 0) sched_yield();
    const uint32_t tail = m_tail.load(std::memory_order_relaxed);
    while (tail - m_head.load(std::memory_order_acquire) >= kCapacity) sched_yield();
    m_items[tail & (kCapacity - 1)] = command;
    m_tail.store(tail + 1, std::memory_order_release);
    m_producerLock.store(0, std::memory_order_release);
  }

  // Audio thread: hands every command queued so far to apply, in order.
  template <class F>
  void drain(F&& apply) {
    uint32_t head = m_head.load(std::memory_order_relaxed);
    const uint32_t tail = m_tail.load(std::memory_order_acquire);
    while (head != tail) {
      apply(m_items[head & (kCapacity - 1)]);
      m_head.store(++head, std::memory_order_release);
    }
  }

  bool empty() const {
    return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire);
  }

 private:
  std::atomic<uint8_t> m_producerLock{0};
  std::atomic<uint32_t> m_head{0};
  std::atomic<uint32_t> m_tail{0};
  T m_items[kCapacity];
};

}  // namespace audio
