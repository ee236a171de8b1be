#pragma once
// The chord that chord recognition reports, as the display and the pages read it
// (application::chord::ChordData, made from the engine's 32-bit chord word), and as the
// ensemble harmony generator takes it (EnsembleChord).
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

struct EnsembleChord {
  uint8_t root;
  uint8_t bass;
  uint8_t type;  // 0-19, above 19 no chord
  uint8_t tensionMask;
};

// The word: bits 0-5 the tension fields, 8-11 root, 16-19 bass, 24-31 chord type (signed).
ChordData makeChordData(uint32_t uChordWord);
EnsembleChord makeEnsembleChord(const ChordData& rkData);

}  // namespace chord
}  // namespace application
