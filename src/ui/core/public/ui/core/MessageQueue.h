#pragma once
// The UI message queue: any thread posts without blocking or locking, the UI thread alone takes
// entries out. Each slot is reserved atomically and published with its sequence number, so
// concurrent posts never share a slot and the UI thread never reads a half-written entry.
//
// At most 255 ordinary entries wait; a post beyond that is dropped and counted. Two further
// places are kept for Message_Resume and the switch releases that follow it, so a long action
// that suspended input can always resume it. At most one tick waits: later ticks merge into it.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Varix/Interfaces/TMI/UiQueueEntry.h"

namespace ui_core {

class MessageQueue {
 public:
  static constexpr uint32_t kOrdinaryRoom = 255;
  static constexpr uint32_t kReservedRoom = 2;

  MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // False when the entry was dropped (queue full) or merged into a waiting tick.
  bool push(const QueueEntry& entry);
  // The oldest published entry; false when none is ready.
  bool tryPop(QueueEntry& out);
  bool isEmpty() const;

  uint32_t droppedCount() const { return m_dropped.load(std::memory_order_relaxed); }
  uint32_t mergedTickCount() const { return m_mergedTicks.load(std::memory_order_relaxed); }

 private:
  static constexpr uint32_t kSlots = 512;  // more than ever wait, a power of two
  struct Slot {
    std::atomic<uint32_t> sequence;
    QueueEntry entry;
  };
  bool reserve(uint32_t limit);

  Slot m_slots[kSlots];
  std::atomic<uint32_t> m_pending{0};
  std::atomic<uint32_t> m_write{0};
  uint32_t m_read = 0;  // the UI thread's alone
  std::atomic<bool> m_tickWaiting{false};
  std::atomic<uint32_t> m_dropped{0};
  std::atomic<uint32_t> m_mergedTicks{0};
};

}  // namespace ui_core
