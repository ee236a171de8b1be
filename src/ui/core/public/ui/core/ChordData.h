#pragma once
// The chord that chord recognition reports, as the display and the pages read it. The
// application core makes it from the engine's 32-bit chord word (app/hub/ChordData.h).
#include <cstdint>

namespace application {
namespace chord {

// No chord until set.
struct ChordData {
  uint8_t root = 0;                 // bits 0-3 pitch class, bits 5-7 chord-word bits 12-14
  uint8_t bass = 12;                // bits 0-3 pitch class or 12 (= root), bits 5-7 chord-word bits 20-22
  uint8_t type = 24;                // 0-23, 24 no chord
  uint8_t tension[3] = {0, 0, 0};  // the three tension fields, 0-3 each
};

}  // namespace chord
}  // namespace application
