#include "app/synth/SynthPeers.h"

#include <atomic>

#include "app/SeamEntry.h"
#include "audio/AudioEngine.h"
#include "tonegen/ToneGenerator.h"

namespace app {
namespace {

SynthPeers StandIns() {
  SynthPeers t{};
  t.numActiveVoices = [] {
    const tonegen::CToneGenerator* pkoTg = tonegen::g_pToneGenerator.load(std::memory_order_acquire);
    return pkoTg ? pkoTg->countActiveVoices() : 0;
  };
  t.copyPartCCsToKeyVoices = [](int channel) {
    if (tonegen::CToneGenerator* poTg = tonegen::g_pToneGenerator.load(std::memory_order_acquire))
      poTg->copyPartCCsToKeyVoices(channel);
  };
  t.procTgTest = [](int code) { return audio::procTgTestCommand(code); };
  t.effects = []() -> audio::CFx* {
    audio::CAudioEngine* poEngine = audio::g_pAudioEngine.load(std::memory_order_acquire);
    return poEngine ? &poEngine->fx() : nullptr;
  };
  return t;
}

SynthPeers& Installed() {
  static SynthPeers s_t = StandIns();
  return s_t;
}

}  // namespace

const SynthPeers& synthPeers() { return Installed(); }

void installSynthPeers(const SynthPeers& rk) {
  static_assert(sizeof(SynthPeers) == 4 * sizeof(void*), "installSynthPeers takes every entry");
  const SynthPeers t = StandIns();
  SynthPeers& ro = Installed();
  takeSeamEntry(ro.numActiveVoices, t.numActiveVoices, rk.numActiveVoices);
  takeSeamEntry(ro.copyPartCCsToKeyVoices, t.copyPartCCsToKeyVoices, rk.copyPartCCsToKeyVoices);
  takeSeamEntry(ro.procTgTest, t.procTgTest, rk.procTgTest);
  takeSeamEntry(ro.effects, t.effects, rk.effects);
}

void resetSynthPeers() { Installed() = StandIns(); }

}  // namespace app
