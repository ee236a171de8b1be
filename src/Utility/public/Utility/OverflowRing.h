#pragma once
// A ring with an overflow behind it, for producers that must never wait on the consumer: what
// finds the ring full is kept in the overflow and reaches the consumer after everything queued
// before it, in order; only what finds the overflow full too is dropped. Both are counted, and
// so is the most ever queued at once. A producer that may wait (RealTimeThread.h) waits for
// room in the ring instead, outside the producers' lock, for as long as the consumer drains:
// the overflow stays the reserve of those that never wait.
//
// Producers are serialised by the caller (a lock of theirs); the consumer takes no lock.
// Order holds because a producer writes to the ring only while the overflow is empty, and the
// consumer takes the overflow only after the ring, and only what the overflow held before it
// took the ring: while those are waiting nothing newer enters the ring.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "Utility/SpscRing.h"

enum EOverflowPut : uint8_t { Put_Queued, Put_Kept, Put_Dropped };

template <class T, uint32_t kRing, uint32_t kOverflow>
class TOverflowRing {
 public:
  // How long the consumer may drain nothing before a waiting producer gives up: the audio
  // thread drains every period (1.45 ms), so this is a thread that has stopped or hangs.
  static constexpr std::chrono::milliseconds kStall{100};

  // Producer.
  EOverflowPut put(const T& item) {
    EOverflowPut e = Put_Queued;
    if (!m_overflow.empty() || !m_ring.push(item)) {
      e = m_overflow.push(item) ? Put_Kept : Put_Dropped;
      (e == Put_Kept ? m_kept : m_dropped).fetch_add(1, std::memory_order_relaxed);
    }
    const uint32_t queued = m_ring.size() + m_overflow.size();
    if (queued > m_mostQueued.load(std::memory_order_relaxed)) m_mostQueued.store(queued, std::memory_order_relaxed);
    return e;
  }
  // Producer: whether a put now would be taken (in the ring or the overflow), and whether it
  // would go to the ring.
  bool hasRoom() const { return m_overflow.size() < kOverflow; }
  bool hasRoomInRing() const { return m_overflow.empty() && m_ring.size() < kRing; }
  // Producer that may wait, without the producers' lock: yields until the consumer has
  // drained once more. False when it drained nothing for kStall (it has stopped), and at once
  // while it has drained nothing since such a wait gave up.
  bool waitForDrain() {
    const uint32_t seen = m_drains.load(std::memory_order_acquire);
    if (seen == m_stalledAt.load(std::memory_order_relaxed)) return false;
    const auto since = std::chrono::steady_clock::now();
    while (m_drains.load(std::memory_order_acquire) == seen) {
      if (std::chrono::steady_clock::now() - since > kStall) {
        m_stalledAt.store(seen, std::memory_order_relaxed);
        return false;
      }
      sched_yield();
    }
    return true;
  }
  // The same until there is room in the ring: false when the consumer has stopped.
  bool waitForRoomInRing() {
    while (!hasRoomInRing())
      if (!waitForDrain()) return false;
    return true;
  }

  // Consumer: everything queued in the ring, then what the overflow held before.
  template <class F>
  void drain(F&& apply) {
    const uint32_t held = m_overflow.size();
    m_ring.drain(apply);
    if (held > 0) m_overflow.drain(apply, held);
    m_drains.fetch_add(1, std::memory_order_release);
  }

  uint32_t size() const { return m_ring.size() + m_overflow.size(); }
  bool empty() const { return size() == 0; }
  uint32_t keptCount() const { return m_kept.load(std::memory_order_relaxed); }
  uint32_t droppedCount() const { return m_dropped.load(std::memory_order_relaxed); }
  uint32_t mostQueued() const { return m_mostQueued.load(std::memory_order_relaxed); }

 private:
  TSpscRing<T, kRing> m_ring;
  TSpscRing<T, kOverflow> m_overflow;
  std::atomic<uint32_t> m_kept{0};
  std::atomic<uint32_t> m_dropped{0};
  std::atomic<uint32_t> m_mostQueued{0};
  std::atomic<uint32_t> m_drains{0};
  std::atomic<uint32_t> m_stalledAt{~0u};  // the drain count at which a wait last gave up
};
