#pragma once
// The chord that chord recognition reports: made from the engine's 32-bit chord word as the
// display and the pages read it (the record is the display model's), and as the ensemble
// harmony generator takes it (EnsembleChord).
#include <cstdint>

#include "ui/core/ChordData.h"

namespace application {
namespace chord {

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
