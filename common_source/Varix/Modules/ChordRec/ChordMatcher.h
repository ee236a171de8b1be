#pragma once
// Finds the chord of a pitch-class set in a pattern table and reads its tensions.
#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Modules/ChordRec/BitSet.h"
#include "Varix/Modules/ChordRec/ChordPatterns.h"

using TKeySet = TBitSet<128>;

class CChordMatcher {
 public:
  // Bit 12 of a pitch set: the key an octave above the lowest one is held.
  static constexpr DWORD kdwOctaveBit = 1u << 12;

  // dwSet counts semitones above byLowestKey. The first row without a forbidden and with
  // every required pitch class wins; no row, or a no-chord row, gives the no-chord word.
  // bOctaveIsBass (mode 4): with bit 12 set the lowest key is the bass.
  static CChord Match(DWORD dwSet, BYTE byLowestKey, const SChordPattern* pkoTable,
                      bool bBassInversion, bool bOctaveIsBass);

  // The pitch classes of the held keys measured from iLowestKey, with bit 12 when
  // iLowestKey + 12 is held.
  static DWORD PitchSet(const TKeySet& rkoKeys, int iLowestKey);
};
