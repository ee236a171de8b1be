#pragma once
// Collects the word writes of one parameter change (a coefficient set, its gains, a tap) so
// that they reach the work buffer through the change queue as one set: a section never runs
// with half its new coefficients. Every target is a word of the DSP's work buffer.
#include <cstdint>
#include <cstring>

#include "audio/fx/CFxDsp.h"

namespace audio {

class CFxWriteSet {
 public:
  explicit CFxWriteSet(CFxDsp& dsp) : m_dsp(dsp) {}

  CFxWriteSet& add(const float* target, const float* values, uint32_t count) {
    const uint32_t first = m_dsp.wordIndexOf(target);
    for (uint32_t i = 0; i < count && m_count < CFxChangeQueue::kWordCapacity; ++i)
      m_writes[m_count++] = SFxWordWrite{first + i, bitsOf(values[i])};
    return *this;
  }
  CFxWriteSet& add(const float* target, float value) { return add(target, &value, 1); }
  CFxWriteSet& add(const uint32_t* target, uint32_t value) { return addWord(target, value); }
  CFxWriteSet& add(const int32_t* target, int32_t value) {
    return addWord(target, uint32_t(value));
  }
  template <class T>
  CFxWriteSet& addStruct(const T* target, const T& value) {
    static_assert(sizeof(T) % 4 == 0, "whole words");
    return add(reinterpret_cast<const float*>(target), reinterpret_cast<const float*>(&value),
               uint32_t(sizeof(T) / 4));
  }
  void queue(int offset) const { m_dsp.queueWrites(offset, m_writes, m_count); }

 private:
  static uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
  }
  CFxWriteSet& addWord(const void* target, uint32_t bits) {
    if (m_count < CFxChangeQueue::kWordCapacity)
      m_writes[m_count++] = SFxWordWrite{m_dsp.wordIndexOf(target), bits};
    return *this;
  }

  CFxDsp& m_dsp;
  SFxWordWrite m_writes[CFxChangeQueue::kWordCapacity];
  uint32_t m_count = 0;
};

}  // namespace audio
