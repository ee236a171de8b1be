// One api::style::updateStyleData as the arranger calls it on the engine pump's thread: the
// style parts' eight records, the effect groups of both slot pairs on a real effects processor,
// setting 0 for the keyboard parts, the tempo and AppState, into a real tone generator's input
// ring. The ring is drained while the clock is stopped. "allocs" (per call) must stay 0, and a
// call well under 200 us (a tenth of the pump's 2 ms cycle).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/EnginePump.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/SynthPeers.h"
#include "audio/fx/CFx.h"
#include "presetfix/DemoPresets.h"
#include "support/AllocCounter.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace {

audio::CFx* g_poFx = nullptr;

void LoadStyles(int n) {
  char sz[] = "/tmp/m52600-stylebenchXXXXXX";
  if (!mkdtemp(sz)) std::abort();
  const std::string sPath = std::string(sz) + "/styles.bin";
  presetfix::CStylePerformanceFile tFile = presetfix::MakeStylePerformanceFile(n, 2);
  for (presetfix::SStylePerformance& r : tFile.performances) {
    r.effectGroup[1] = 52;
    r.effectGroup[19] = 16;
    r.pxs[0].effectGroup[1] = 41;
    r.pxs[0].effectGroup[19] = 43;
  }
  if (!presetfix::WriteBytes(sPath, tFile.Encode())) std::abort();
  presets::clearPresetTables();
  api::style::appendStylePerformanceData(sPath.c_str());
  std::filesystem::remove_all(sz);
}

void BM_UpdateStyleData(benchmark::State& state) {
  LoadStyles(8);
  tgkit::Generator oTg;
  audio::CFx oFx;
  g_poFx = &oFx;
  app::SynthPeers tPeers = app::programSynthPeers();
  tPeers.effects = [] { return g_poFx; };
  test::replaceCorePeers(&app::CorePeers::synth, tPeers);
  resetAppState();
  api::midi::init();
  int nStyle = 0;
  size_t uAllocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    setCurrentStyleRequest(nStyle);
    nStyle = (nStyle + 1) % 8;
    const size_t uBefore = test::HeapAllocations();
    state.ResumeTiming();
    api::style::updateStyleData();
    state.PauseTiming();
    uAllocations += test::HeapAllocations() - uBefore;
    for (int i = 0; i < 4; ++i) oTg.render();
    oTg.fx.calls.clear();
    state.ResumeTiming();
  }
  state.counters["allocs"] = benchmark::Counter(double(uAllocations), benchmark::Counter::kAvgIterations);
  test::replaceCorePeers(&app::CorePeers::synth, app::programSynthPeers());
  g_poFx = nullptr;
}
BENCHMARK(BM_UpdateStyleData)->Unit(benchmark::kMicrosecond);

}  // namespace
