// The tone generator's one random generator: a xorshift on the audio thread, lock-free and
// cheap, for the random pan, the scale's random depth and the random LFO phases and steps.
#pragma once

#include <cstdint>

namespace tonegen {

class CTgRandom {
 public:
  explicit CTgRandom(uint32_t seed = 0x9E3779B9u) : m_state(seed ? seed : 1) {}
  uint32_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  // 0 .. 2^bits - 1
  int32_t bits(int bits) { return static_cast<int32_t>(next() >> (32 - bits)); }

 private:
  uint32_t m_state;
};

}  // namespace tonegen
