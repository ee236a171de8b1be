#pragma once
// Collects the word writes of one parameter change (a coefficient set, its gains, a tap) so
// that they reach the work buffer through the change queue as one set: a section never runs
// with half its new coefficients.
#include <cstdint>
#include <cstring>

#include "audio/fx/CFxDsp.h"

namespace audio {

class CFxWordSet {
 public:
  explicit CFxWordSet(const CFxDsp& dsp) : m_dsp(dsp) {}
  void add(const float* target, const float* values, uint32_t count) {
    const uint32_t first = m_dsp.wordIndexOf(target);
    for (uint32_t i = 0; i < count && m_count < CFxChangeQueue::kWordCapacity; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &values[i], 4);
      m_writes[m_count++] = SFxWordWrite{first + i, bits};
    }
  }
  void add(const float* target, float value) { add(target, &value, 1); }
  template <class T>
  void addStruct(const T* target, const T& value) {
    static_assert(sizeof(T) % 4 == 0, "whole words");
    add(reinterpret_cast<const float*>(target), reinterpret_cast<const float*>(&value),
        uint32_t(sizeof(T) / 4));
  }
  void addInt(const int32_t* target, int32_t value) {
    float f;
    std::memcpy(&f, &value, 4);
    add(reinterpret_cast<const float*>(target), f);
  }
  void queue(CFxDsp& dsp, int offset) const { dsp.queueWrites(offset, m_writes, m_count); }

 private:
  const CFxDsp& m_dsp;
  SFxWordWrite m_writes[CFxChangeQueue::kWordCapacity];
  uint32_t m_count = 0;
};

}  // namespace audio
