#pragma once
// A displayed chord, unpacked from the recogniser's 32-bit chord word (tension index in bits
// 0-5, root in bits 8-11, bass in bits 16-19, chord type in bits 24-31, 0xFF none).
#include <cstdint>

namespace application {
namespace chord {

struct ChordData {
  uint8_t root = 0;
  uint8_t bass = 0;
  uint8_t type = 0xFF;
  uint8_t tension = 0;
  uint8_t reserved[2] = {0, 0};
};

// Unpacks the word into the record's fields (the LCD model, the pages and the script take a
// chord this way).
inline void makeChordData(ChordData& out, const uint32_t* pChord) {
  const uint32_t word = *pChord;
  out.tension = uint8_t(word & 0x3F);
  out.root = uint8_t(word >> 8 & 0x0F);
  out.bass = uint8_t(word >> 16 & 0x0F);
  out.type = uint8_t(word >> 24);
}

}  // namespace chord
}  // namespace application
