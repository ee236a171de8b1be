// The effects processor per 64-frame block: four thru slots running, in the first block of a
// type change (fade) and in the switch block; and every DSP index alone, noise in, at its
// defaults (each counted in instructions by "bench/count-instructions fx_dsp_types", a region
// per class named fx_dsp_CLASS).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx.h"
#include "FxBenchKit.h"
#include "InstrCount.h"
#include "audio/fx/FxDspTable.h"
#include "tests/audio/FxProcessorKit.h"

namespace {

using namespace audio;

std::unique_ptr<CFx> FourThruSlots(fxtest::Buses& buses) {
  flushDenormalsOnThisThread();
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  std::unique_ptr<CFx> fx(new CFx(o));
  for (int s = 0; s < kFxSlots; ++s) fx->setEffectType(s, 100, 1);
  fx->setChainLevel(0, 64);
  fx->setChainLevel(1, 64);
  fxtest::Noise noise;
  for (int b = 0; b < kFxBusCount; ++b)
    for (float& x : buses.data[b]) x = 0.5f * noise.sample();
  for (int i = 0; i < 30; ++i) buses.run(*fx);
  return fx;
}

void BM_FxProcessFourThru(benchmark::State& state) {
  fxtest::Buses buses;
  std::unique_ptr<CFx> fx = FourThruSlots(buses);
  for (auto _ : state) {
    buses.run(*fx);
    benchmark::DoNotOptimize(buses.data[4][0]);
  }
}
BENCHMARK(BM_FxProcessFourThru);

// One type-change cycle on all four slots per iteration; only the chosen block is timed
// (0: the first fade block, 10: the switch block).
void TypeChangeBlock(benchmark::State& state, int timedBlock) {
  fxtest::Buses buses;
  std::unique_ptr<CFx> fx = FourThruSlots(buses);
  int type = 52;
  for (auto _ : state) {
    for (int s = 0; s < kFxSlots; ++s) fx->setEffectType(s, type, 1);
    type = type == 52 ? 100 : 52;
    for (int b = 0; b < 21; ++b) {
      if (b != timedBlock) {
        buses.run(*fx);
        continue;
      }
      const auto t0 = std::chrono::steady_clock::now();
      buses.run(*fx);
      const auto t1 = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
  }
}
void BM_FxProcessFadeBlock(benchmark::State& state) { TypeChangeBlock(state, 0); }
void BM_FxProcessSwitchBlock(benchmark::State& state) { TypeChangeBlock(state, 10); }
BENCHMARK(BM_FxProcessFadeBlock)->UseManualTime();
BENCHMARK(BM_FxProcessSwitchBlock)->UseManualTime();

// One DSP index alone at its defaults, full-scale noise in, per block.
void BM_FxDspType(benchmark::State& state) {
  const int index = int(state.range(0));
  std::unique_ptr<CFxDsp> d = fxbench::IndexAtDefaults(index);
  fxtest::DspBlock b;
  fxtest::Noise noise;
  for (float& x : b.in) x = noise.sample();
  static std::string s_names[kFxDspCount];
  s_names[index] = std::string("fx_dsp_") + fxDspClass(index).name;
  benchinstr::CRegion region(s_names[index].c_str());
  for (auto _ : state) {
    region.Count([&] { b.run(*d); });
    benchmark::DoNotOptimize(b.left[0]);
  }
  state.SetLabel(fxDspClass(index).name);
}
BENCHMARK(BM_FxDspType)->DenseRange(0, kFxDspCount - 1);

}  // namespace
