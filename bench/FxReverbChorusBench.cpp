// The default effects per 64-frame block at their default settings: early reflections 41,
// the reverbs 52-57 and the stereo chorus 16, loud (full-scale noise in) and in the
// decaying tail (silence in, 1 s and 30 s after the noise stopped: with denormals flushed
// the cost stays flat); and the default pair, reverb 52 and chorus 16, together (also counted
// in instructions by "bench/count-instructions").
#include <memory>
#include <string>

#include "FxBenchKit.h"
#include "InstrCount.h"

namespace {

using namespace audio;

// Built, restarted, at its defaults, with two seconds of noise behind it.
std::unique_ptr<CFxDsp> Ready(int effectNumber, fxtest::DspBlock& b) {
  std::unique_ptr<CFxDsp> d = fxbench::AtDefaults(effectNumber);
  fxbench::Settle(*d, b, 1000);
  return d;
}

// range(0): effect number; range(1): 0 loud, else seconds of silence before the timed blocks.
void BM_FxDefaultEffect(benchmark::State& state) {
  fxtest::DspBlock b;
  std::unique_ptr<CFxDsp> d = Ready(int(state.range(0)), b);
  fxtest::Noise noise;
  const bool tail = state.range(1) > 0;
  if (tail) {
    for (float& x : b.in) x = 0.0f;
    for (int64_t k = 0; k < state.range(1) * 500; ++k) b.run(*d);
  }
  for (auto _ : state) {
    if (!tail)
      for (float& x : b.in) x = noise.sample();
    b.run(*d);
    benchmark::DoNotOptimize(b.left[0]);
  }
  state.SetLabel(std::string(fxDspClass(getFxDspIndex(int(state.range(0)))).name) +
                 (tail ? " tail" : " loud"));
  fxbench::CoreShare(state);
}
BENCHMARK(BM_FxDefaultEffect)
    ->ArgsProduct({{41, 52, 53, 54, 55, 56, 57, 16}, {0, 1, 30}});

// The instrument's default: reverb 52 on the first send of a pair, chorus 16 on the second.
void BM_FxDefaultPair(benchmark::State& state) {
  fxtest::DspBlock reverbBlock, chorusBlock;
  std::unique_ptr<CFxDsp> reverb = Ready(52, reverbBlock);
  std::unique_ptr<CFxDsp> chorus = Ready(16, chorusBlock);
  fxtest::Noise noise;
  static benchinstr::CRegion s_oRegion("fx_default_reverb_chorus");
  for (auto _ : state) {
    for (int i = 0; i < fxtest::kFrames; ++i) {
      reverbBlock.in[i] = noise.sample();
      chorusBlock.in[i] = noise.sample();
    }
    s_oRegion.Count([&] {
      reverbBlock.run(*reverb);
      chorusBlock.run(*chorus);
    });
    benchmark::DoNotOptimize(reverbBlock.left[0]);
    benchmark::DoNotOptimize(chorusBlock.left[0]);
  }
  fxbench::CoreShare(state);
}
BENCHMARK(BM_FxDefaultPair);

}  // namespace
