#pragma once
// A fixed ring between one producer and one consumer, neither of which ever waits: a full
// ring refuses the item. Several producers share it only when something else (a lock of
// theirs) lets one of them in at a time, and likewise several consumers. Items go in by copy
// (push) or are filled in their slot (claim, publish); they come out through a drain or are
// used in their slot (front, pop). Head and tail are running counters, the capacity a power
// of two.
#include <atomic>
#include <cstdint>

template <class T, uint32_t kCapacity>
class TSpscRing {
  static_assert(kCapacity > 0 && (kCapacity & (kCapacity - 1)) == 0, "capacity is a power of two");

 public:
  static constexpr uint32_t capacity() { return kCapacity; }

  // Producer: false, and nothing queued, when the ring is full.
  bool push(const T& item) {
    T* slot = claim();
    if (!slot) return false;
    *slot = item;
    publish();
    return true;
  }

  // Producer, for items filled in place: the free slot the next item goes to, or null when the
  // ring is full. Nothing is queued until publish; claiming again gives the same slot.
  T* claim() {
    const uint32_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail - m_head.load(std::memory_order_acquire) >= kCapacity) return nullptr;
    return &m_items[tail & (kCapacity - 1)];
  }
  // Producer: queues the claimed slot.
  void publish() { m_tail.store(m_tail.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Consumer, for items used in place: the oldest item, or null when the ring is empty. It
  // stays queued, and its slot untouched, until pop.
  const T* front() const {
    const uint32_t head = m_head.load(std::memory_order_relaxed);
    if (m_tail.load(std::memory_order_acquire) == head) return nullptr;
    return &m_items[head & (kCapacity - 1)];
  }
  // Consumer: frees the oldest item's slot (after front gave it).
  void pop() { m_head.store(m_head.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Consumer: hands at most `limit` of the items queued now to apply, oldest first, and
  // frees each one's place once it has been applied. Returns how many it handed.
  template <class F>
  uint32_t drain(F&& apply, uint32_t limit = kCapacity) {
    uint32_t head = m_head.load(std::memory_order_relaxed);
    const uint32_t queued = m_tail.load(std::memory_order_acquire) - head;
    const uint32_t count = queued < limit ? queued : limit;
    for (uint32_t i = 0; i < count; ++i) {
      apply(static_cast<const T&>(m_items[head & (kCapacity - 1)]));
      m_head.store(++head, std::memory_order_release);
    }
    return count;
  }

  // Either side; exact on the calling side, a snapshot of the other.
  uint32_t size() const {
    return m_tail.load(std::memory_order_acquire) - m_head.load(std::memory_order_acquire);
  }
  bool empty() const { return size() == 0; }

 private:
  std::atomic<uint32_t> m_head{0};  // the consumer's
  std::atomic<uint32_t> m_tail{0};  // the producer's
  T m_items[kCapacity];
};
