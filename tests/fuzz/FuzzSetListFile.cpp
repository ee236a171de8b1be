// Set-list files through the three recall stages: the input is the file of the first slot.
// Whatever it holds, every value the recall leaves in the set-up lies within its key's range,
// the file it may rewrite is a set list of bounded size, and a store of the set-up recalls
// unchanged. On a board folder of the process's own in /dev/shm.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "Utility/FileUtil.h"
#include "app/BoardRoot.h"
#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "app/synth/SynthPeers.h"
#include "audio/fx/CFx.h"
#include "services/SetListControl.h"
#include "services/SetListFiles.h"
#include "tests/tonegen/ToneGeneratorKit.h"

namespace {

// The value of key k in the set-up, read back through the getters the writer uses.
int Current(int k) {
  const int kLowerFirst[12] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
  if (k >= 2 && k <= 8) return getPartSoundSetting(kLowerFirst[k - 2]);
  if (k >= 13 && k <= 24) return getPartVolumeSetting(kLowerFirst[k - 13]);
  if (k >= 25 && k <= 32) return getPartMuteSetting(kLowerFirst[k - 25]);
  if (k >= 34 && k <= 37) return getPartOctaveSetting(kLowerFirst[k - 34]);
  if (k >= 39 && k <= 42) return getEffect1Send(kLowerFirst[k - 39]);
  if (k >= 44 && k <= 47) return getEffect2Send(kLowerFirst[k - 44]);
  switch (k) {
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

[[noreturn]] void Fail(const char* pszWhat, int k, int nValue) {
  std::fprintf(stderr, "%s: key %d (%s) holds %d\n", pszWhat, k + 1, setListKeyTable[k].key, nValue);
  std::abort();
}

// 55 keys and their values as the writer lays them out take some 2 KiB.
constexpr std::size_t kRewrittenMaxBytes = 8192;

audio::CFx* g_poFx = nullptr;

// A board folder with the set-list folder, a tone generator and an effects processor.
struct Bench {
  Bench() {
    char sz[] = "/dev/shm/m52600-fuzz-setlistXXXXXX";
    if (!mkdtemp(sz)) return;
    root = sz;
    app::setBoardRoot(sz);
    g_poFx = &fx;
    app::SynthPeers t{};
    t.effects = [] { return g_poFx; };
    app::installSynthPeers(t);
    resetAppState();
    api::midi::init();
    resetSetListControl();
    createSetListFolder();
  }
  std::string root;
  tgkit::Generator generator;
  audio::CFx fx;
};

// Made once and kept to the end; its folder goes when the process ends.
Bench& TheBench() {
  static Bench* s_po = [] {
    Bench* po = new Bench();
    std::atexit([] { std::system(("rm -rf '" + TheBench().root + "'").c_str()); });
    return po;
  }();
  return *s_po;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  Bench& rt = TheBench();
  if (rt.root.empty()) return 0;
  const std::string sPath = setListFilePath(0);
  if (FILE* po = std::fopen(sPath.c_str(), "wb")) {
    std::fwrite(pkbyData, 1, uSize, po);
    std::fclose(po);
  }
  resetAppState();
  std::fflush(stdout);
  recallSetListStage1(0);
  recallSetListStage2(0);
  recallSetListStage3(0);
  for (int i = 0; i < 8; ++i) rt.generator.render();
  for (int k = 0; k < kSetListKeyCount; ++k) {
    const SetListKey& rk = setListKeyTable[k];
    const int n = Current(k);
    if (n < rk.minimum || n > rk.maximum) Fail("out of range", k, n);
  }
  // A file the recall rewrote is a set list of its own size; a store of the set-up recalls the
  // same values.
  const std::string sText = readFileToString(sPath);
  if (sText != std::string(reinterpret_cast<const char*>(pkbyData), uSize) && sText.size() > kRewrittenMaxBytes)
    Fail("a rewritten file this large", 0, int(sText.size()));
  int anBefore[kSetListKeyCount];
  for (int k = 0; k < kSetListKeyCount; ++k) anBefore[k] = Current(k);
  if (saveSetList(1) != 0) std::abort();
  const nlohmann::json root = nlohmann::json::parse(readFileToString(setListFilePath(1)), nullptr, false);
  if (!root.is_object() || !root.contains("SetList Data")) std::abort();
  for (int k = 0; k < kSetListKeyCount; ++k) {
    const int n = getSetListNumber(root.at("SetList Data"), k);
    if (n != anBefore[k]) Fail("stored as another value", k, n);
  }
  return 0;
}
