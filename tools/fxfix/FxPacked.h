// The 16 packed bytes of an effect variation, written field by field where the effect's
// class reads them: a field of one byte, of the big-endian 16-bit word that starts at a
// byte, or of the big-endian 24-bit word there, given by its mask and shift. Negative
// values go in as two's complement within the field. A value too wide for its field, or a
// field over bits already written, is a mistake in the variations being built: the builder
// says which and stops.
#pragma once

#include <array>
#include <cstdint>

namespace fxfix {

class CPacked {
 public:
  CPacked& byte(int at, int value) { return put(at, 1, 0xff, 0, value); }
  CPacked& bits(int at, uint32_t mask, int shift, int value) { return put(at, 1, mask, shift, value); }
  CPacked& word(int at, uint32_t mask, int shift, int value) { return put(at, 2, mask, shift, value); }
  CPacked& triple(int at, uint32_t mask, int shift, int value) { return put(at, 3, mask, shift, value); }
  // A switch the class reads as "any of the masked bits set".
  CPacked& flag(int at, uint32_t mask, bool on);

  const std::array<uint8_t, 16>& bytes() const { return m_bytes; }

 private:
  CPacked& put(int at, int width, uint32_t mask, int shift, int value);

  std::array<uint8_t, 16> m_bytes{};
  std::array<uint8_t, 16> m_written{};
};

}  // namespace fxfix
