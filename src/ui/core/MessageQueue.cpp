#include "ui/core/MessageQueue.h"

namespace ui_core {
namespace {
// Message_Resume and a switch release may take the reserved places.
bool mayUseReserve(const QueueEntry& entry) {
  return entry.kind == Message_Resume || (entry.kind == Message_Switch && entry.value == 0);
}
}  // namespace

MessageQueue::MessageQueue() {
  for (uint32_t i = 0; i < kSlots; ++i) m_slots[i].sequence.store(i, std::memory_order_relaxed);
}

bool MessageQueue::reserve(uint32_t limit) {
  uint32_t pending = m_pending.load(std::memory_order_relaxed);
  do {
    if (pending >= limit) return false;
    // Acquire: the UI thread's release of the count follows its last read of the slot that
    // this reservation may reuse.
  } while (!m_pending.compare_exchange_weak(pending, pending + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed));
  return true;
}

bool MessageQueue::push(const QueueEntry& entry) {
  const bool tick = entry.kind == Message_Tick;
  if (tick && m_tickWaiting.exchange(true, std::memory_order_acq_rel)) {
    m_mergedTicks.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (!reserve(kOrdinaryRoom + (mayUseReserve(entry) ? kReservedRoom : 0))) {
    if (tick) m_tickWaiting.store(false, std::memory_order_release);
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // Fewer entries wait than there are slots, so the reserved slot is free once the UI
  // thread has taken what was in it one lap before (it always has: the count says so).
  const uint32_t position = m_write.fetch_add(1, std::memory_order_relaxed);
  Slot& slot = m_slots[position & (kSlots - 1)];
  slot.entry = entry;
  slot.sequence.store(position + 1, std::memory_order_release);
  return true;
}

bool MessageQueue::tryPop(QueueEntry& out) {
  Slot& slot = m_slots[m_read & (kSlots - 1)];
  if (slot.sequence.load(std::memory_order_acquire) != m_read + 1) return false;
  out = slot.entry;
  slot.sequence.store(m_read + kSlots, std::memory_order_release);
  ++m_read;
  m_pending.fetch_sub(1, std::memory_order_release);
  if (out.kind == Message_Tick) m_tickWaiting.store(false, std::memory_order_release);
  return true;
}

bool MessageQueue::isEmpty() const {
  return m_slots[m_read & (kSlots - 1)].sequence.load(std::memory_order_acquire) != m_read + 1;
}

}  // namespace ui_core
