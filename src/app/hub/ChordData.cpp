/*
 * Unpacks the engine's chord word into fields, then narrows the chord types to the set the
 * ensemble harmony knows.
 */
#include "app/hub/ChordData.h"

namespace application {
namespace chord {

ChordData makeChordData(uint32_t w) {
  ChordData t{};
  const uint8_t byRoot = uint8_t((w >> 8) & 0x0F);
  const uint8_t byBass = uint8_t((w >> 16) & 0x0F);
  t.root = uint8_t(byRoot | ((w >> 12) & 0x07) << 5);
  t.bass = uint8_t((byBass == byRoot ? 12 : byBass) | ((w >> 20) & 0x07) << 5);
  // Read as signed, so a type byte of 0xFF is -1 and becomes 24, no chord.
  const int8_t chType = int8_t(w >> 24);
  t.type = chType >= 0 && chType <= 23 ? uint8_t(chType) : 24;
  t.tension[0] = uint8_t(w & 3);
  t.tension[1] = uint8_t((w >> 2) & 3);
  t.tension[2] = uint8_t((w >> 4) & 3);
  return t;
}

EnsembleChord makeEnsembleChord(const ChordData& rk) {
  uint8_t byType = rk.type;
  switch (byType) {
    // Types 20-23 borrow a type below 20; 24 becomes 20, the ensemble's no chord.
    case 20: byType = 19; break;
    case 21: byType = 0; break;
    case 22: byType = 3; break;
    case 23: byType = 15; break;
    case 24: byType = 20; break;
    default: break;
  }
  return {rk.root, rk.bass, byType, 0};
}

}  // namespace chord
}  // namespace application
