#pragma once
// The set lists' tests and fuzz harness: the synth's neighbours a recall reaches, and the value
// of each key in the set-up.
#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "app/synth/SynthPeers.h"
#include "audio/fx/CFx.h"
#include "services/SetListControl.h"
#include "services/SetListFiles.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace test {

// A tone generator with sounds and an effects processor with its variations as the synth's
// neighbours, the set-up at its defaults, no slot selected and the set-list folder made (on
// the board root set before). One at a time.
class SetListRig {
 public:
  SetListRig() {
    s_poFx = &m_oFx;
    app::SynthPeers t = app::programSynthPeers();
    t.effects = [] { return s_poFx; };
    test::replaceCorePeers(&app::CorePeers::synth, t);
    resetAppState();
    api::midi::init();
    resetSetListControl();
    createSetListFolder();
  }
  ~SetListRig() {
    test::replaceCorePeers(&app::CorePeers::synth, app::programSynthPeers());
    s_poFx = nullptr;
  }
  tgkit::Generator& generator() { return m_oGenerator; }

 private:
  static inline audio::CFx* s_poFx = nullptr;
  tgkit::Generator m_oGenerator;
  audio::CFx m_oFx;
};

// The value of each set-list key (0..54) in the set-up, read back through the getters its
// writer uses: what a recall left there.
inline int setListValue(int key) {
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
    default: return getMetronomeLevelSetting();
  }
}

}  // namespace test
