// Storage of the SysEx bodies queued in the input ring: one byte arena that producers fill
// in ring order and the audio thread frees in the same order, so an event carries only the
// position of its body. A body never wraps: one that does not fit before the arena's end
// starts again at its beginning. Positions are running counters; the arena's size is a
// power of two.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace tonegen {

class CTgSysExPool {
 public:
  static constexpr uint32_t kSize = 16384;          // a 2048-byte message beside 14 of 1024
  static constexpr uint32_t kMaxBody = kSize / 2;   // always fits once the arena is empty

  // Producer (under the ring lock): copies the body and returns its position, or false
  // while the arena lacks room for it now.
  bool put(const uint8_t* body, uint32_t length, uint32_t& position) {
    const uint32_t used = m_head - m_tail.load(std::memory_order_acquire);
    uint32_t at = m_head;
    const uint32_t offset = at % kSize;
    if (offset + length > kSize) at += kSize - offset;  // skip the arena's tail end
    if (at + length - (m_head - used) > kSize) return false;
    std::memcpy(m_bytes + at % kSize, body, length);
    m_head = at + length;
    position = at;
    return true;
  }

  // Consumer: the body at a position, and its release once executed.
  const uint8_t* at(uint32_t position) const { return m_bytes + position % kSize; }
  void release(uint32_t position, uint32_t length) {
    m_tail.store(position + length, std::memory_order_release);
  }

 private:
  uint8_t m_bytes[kSize];
  uint32_t m_head = 0;  // producers only
  std::atomic<uint32_t> m_tail{0};
};

}  // namespace tonegen
