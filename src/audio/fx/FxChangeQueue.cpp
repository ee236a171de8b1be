/*
 * Holds timed word writes for a work buffer and applies them in the order they were queued. Writes
 * for offset 0 or below go straight to the buffer.
 */
#include "audio/fx/FxChangeQueue.h"

#include <cstring>

namespace audio {

void CFxChangeQueue::write(SFxWorkBuffer* buffer, const SFxWordWrite& w) {
  if (w.word >= kFxWorkBufferWords) return;
  std::memcpy(reinterpret_cast<unsigned char*>(buffer) + std::size_t(w.word) * 4, &w.value, 4);
}

void CFxChangeQueue::applyAll(SFxWorkBuffer* buffer) {
  while (m_head < m_count) apply(buffer, m_items[m_head++]);
  clear();
}

uint32_t CFxChangeQueue::pendingSets() const {
  // Neighbouring items of one set count once: sets 3, 3, 4 give 2.
  uint32_t sets = 0;
  for (uint32_t i = m_head; i < m_count; ++i)
    if (i == m_head || m_items[i].set != m_items[i - 1].set) ++sets;
  return sets;
}

void CFxChangeQueue::queue(SFxWorkBuffer* buffer, int32_t offset, const SFxWordWrite* writes,
                           uint32_t count) {
  if (offset < 1 || count > kWordCapacity) {
    for (uint32_t i = 0; i < count; ++i) write(buffer, writes[i]);
    return;
  }
  if (m_head == m_count) clear();
  // A full queue is applied early, ahead of its offsets, so no write is lost.
  if (m_sets >= m_setCapacity || m_count + count > kWordCapacity) applyAll(buffer);
  const uint32_t set = m_sets++;
  for (uint32_t i = 0; i < count; ++i) m_items[m_count++] = Item{uint32_t(offset), set, writes[i]};
}

}  // namespace audio
