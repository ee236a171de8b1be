#pragma once
// Shared by the effects benchmarks: a DSP built, restarted and at its defaults, settled with
// full-scale noise, and the counter of its share of one core.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "audio/FlushDenormals.h"
#include "audio/fx/FxDspTable.h"
#include "tests/audio/FxSpectrumKit.h"
#include "tests/audio/FxTestKit.h"

namespace fxbench {

using Settings = std::initializer_list<std::pair<int, float>>;
constexpr double kBlockSeconds = 64.0 / 32000.0;

// The DSP at the table index restarted at the engine rate, every ID but 8..15 at its
// default, then the settings.
inline std::unique_ptr<audio::CFxDsp> IndexAtDefaults(int dspIndex, Settings settings = {}) {
  audio::flushDenormalsOnThisThread();
  std::unique_ptr<audio::CFxDsp> d = audio::createFxDsp(dspIndex, nullptr);
  d->applyModulationNow();
  d->setSampleRate(audio::kFxEngineRate);
  d->reset();
  for (int id = 0; id < audio::kFxParamCount; ++id)
    if (id < 8 || id >= 16) d->setParam(id, 0, d->getDefaultParam(id));
  for (const auto& s : settings) d->setParam(s.first, 0, s.second);
  return d;
}
// The same by effect number.
inline std::unique_ptr<audio::CFxDsp> AtDefaults(int effectNumber, Settings settings = {}) {
  return IndexAtDefaults(audio::getFxDspIndex(effectNumber), settings);
}

// Blocks of fresh noise through the DSP, so lines, histories and lanes are filled.
inline void Settle(audio::CFxDsp& d, fxtest::DspBlock& b, int blocks) {
  fxtest::Noise noise;
  for (int k = 0; k < blocks; ++k) {
    for (float& x : b.in) x = noise.sample();
    b.run(d);
  }
}

// Time per block over the block's own duration, in per cent of one core.
inline void CoreShare(benchmark::State& state) {
  state.counters["core%"] = benchmark::Counter(double(state.iterations()) * kBlockSeconds / 100.0,
                                               benchmark::Counter::kIsRate |
                                                   benchmark::Counter::kInvert);
}

// The DSP at the table index prepared as the spectrum measurements do (fully wet, unity
// levels), the settings on top, one block of noise timed over and over.
inline void RunBlock(benchmark::State& state, int dspIndex, Settings settings) {
  std::unique_ptr<audio::CFxDsp> d = audio::createFxDsp(dspIndex, nullptr);
  fxtest::Prepare(*d);
  for (const auto& s : settings) d->setParam(s.first, 0, s.second);
  fxtest::DspBlock b;
  fxtest::Noise noise;
  for (float& x : b.in) x = noise.sample();
  for (auto _ : state) {
    b.run(*d);
    benchmark::DoNotOptimize(b.left[0]);
  }
  state.SetLabel(audio::fxDspClass(dspIndex).name);
}

}  // namespace fxbench
