/*
 * Turns a key number into one application-state read, so tests can compare a recalled set-up key
 * by key. Runs of per-part keys are handled by range first, and the remaining single keys fall
 * through to a switch.
 */
#pragma once
// The value of each set-list key (0..54) in the set-up, read back through the getters its
// writer uses: what a recall left there.
#include "app/state/AppState.h"

namespace test {

inline int setListValue(int key) {
  // Per-part keys list part 3 first, then 0, 1, 2 and 4 upwards. Key 13 gives index 0 and reads
  // part 3's volume; key 14 reads part 0's.
  const int lowerFirst[12] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
  if (key >= 2 && key <= 8) return getPartSoundSetting(lowerFirst[key - 2]);
  if (key >= 13 && key <= 24) return getPartVolumeSetting(lowerFirst[key - 13]);
  if (key >= 25 && key <= 32) return getPartMuteSetting(lowerFirst[key - 25]);
  if (key >= 34 && key <= 37) return getPartOctaveSetting(lowerFirst[key - 34]);
  if (key >= 39 && key <= 42) return getEffect1Send(lowerFirst[key - 39]);
  if (key >= 44 && key <= 47) return getEffect2Send(lowerFirst[key - 44]);
  switch (key) {
    case 0: return getStyleNumber();
    case 1: return getKeyboardSetNumber();
    case 9: return getStyleSoundChange();
    case 10: return getStyleVolume();
    case 11: return getKeyboardSetVolume();
    case 12: return getOtherPartsVolume();
    case 33: return getUpperPartsOctave();
    case 38: return getEffect1Variation();
    case 43: return getEffect2Variation();
    case 48: return getTempoSetting();
    case 49: return getTransposeSetting();
    case 50: return getSplitSetting();
    case 51: return getSplitPointSetting();
    case 52: return getEnsembleSetting();
    case 53: return getSpeakerEqSetting();
    // Key 54 lands here, as would any number outside 0..54.
    default: return getMetronomeLevelSetting();
  }
}

}  // namespace test
