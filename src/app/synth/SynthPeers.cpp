#include "app/synth/SynthPeers.h"

#include <atomic>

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
  t.copyPartCCsToKeyVoices = [](int) {};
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

template <class Fn>
void Take(Fn& rpfn, Fn pfnStandIn, Fn pfnGiven) {
  rpfn = pfnGiven ? pfnGiven : pfnStandIn;
}

}  // namespace

const SynthPeers& synthPeers() { return Installed(); }

void installSynthPeers(const SynthPeers& rk) {
  static_assert(sizeof(SynthPeers) == 4 * sizeof(void*), "installSynthPeers takes every entry");
  const SynthPeers t = StandIns();
  SynthPeers& ro = Installed();
  Take(ro.numActiveVoices, t.numActiveVoices, rk.numActiveVoices);
  Take(ro.copyPartCCsToKeyVoices, t.copyPartCCsToKeyVoices, rk.copyPartCCsToKeyVoices);
  Take(ro.procTgTest, t.procTgTest, rk.procTgTest);
  Take(ro.effects, t.effects, rk.effects);
}

void resetSynthPeers() { Installed() = StandIns(); }

}  // namespace app
