#pragma once
// The timed-change queue of a DSP instance: sets of word writes into its work buffer, each
// set applied whole at one frame of the block, so a coefficient set never runs half old and
// half new. Fixed capacity: a set that does not fit first applies everything queued.
#include <cstdint>

#include "audio/fx/FxWorkBuffer.h"

namespace audio {

struct SFxWordWrite {
  uint32_t word;   // index of the word in the work buffer
  uint32_t value;  // its bit pattern
};

class CFxChangeQueue {
 public:
  static constexpr uint32_t kWordCapacity = 256;

  explicit CFxChangeQueue(uint32_t setCapacity) : m_setCapacity(setCapacity ? setCapacity : 1) {}

  // Offset below 1: written at once. Otherwise queued as one set, after applying everything
  // queued when the set or its words do not fit; a set larger than the whole queue is
  // written at once.
  void queue(SFxWorkBuffer* buffer, int32_t offset, const SFxWordWrite* writes, uint32_t count);
  // Applies, in queued order, the sets due at this frame; a set not yet due holds back later ones.
  void applyDue(SFxWorkBuffer* buffer, uint32_t frame) {
    while (m_head < m_count && m_items[m_head].offset <= frame) apply(buffer, m_items[m_head++]);
  }
  void applyAll(SFxWorkBuffer* buffer);
  void clear() { m_head = m_count = m_sets = 0; }
  uint32_t pendingSets() const;
  bool empty() const { return m_head == m_count; }
  // The frame of the next queued set; none: the largest frame.
  uint32_t nextOffset() const { return m_head < m_count ? m_items[m_head].offset : UINT32_MAX; }

  static void write(SFxWorkBuffer* buffer, const SFxWordWrite& w);

 private:
  struct Item {
    uint32_t offset;
    uint32_t set;
    SFxWordWrite write;
  };
  static void apply(SFxWorkBuffer* buffer, const Item& item) { write(buffer, item.write); }

  uint32_t m_setCapacity;
  uint32_t m_head = 0;
  uint32_t m_count = 0;
  uint32_t m_sets = 0;
  Item m_items[kWordCapacity];
};

}  // namespace audio
