// The modulation effects per 64-frame block, full-scale noise in: the split chorus 17, the
// four-tap chorus 18, the ensemble 19, the flanger 20, the phaser 23, the pitch shifter 39
// and the rotary speaker 40, at their defaults and at a busy setting (deepest, fastest
// modulation, full feedback, DMod slot 1 driving the depth).
#include <memory>
#include <string>

#include "FxBenchKit.h"

namespace {

using namespace audio;

using fxbench::Settings;

// IDs and normalised values; DMod slot 1 from a controller at half its value.
Settings Busy(int effectNumber) {
  static const Settings k17 = {{34, 1}, {39, 1}, {40, 1}, {42, 1}, {43, 0.5f},
                               {20, 1.5f / 28}, {21, 1}, {22, 0.5f}};
  static const Settings k18 = {{32, 1}, {33, 1}, {34, 1}, {37, 1}, {38, 1}, {41, 1},
                               {42, 1}, {45, 1}, {46, 1}, {49, 1}};
  static const Settings k19 = {{32, 1}, {33, 1}, {34, 1}, {20, 1.5f / 28}, {21, 1}, {22, 0.5f}};
  static const Settings k20 = {{32, 1}, {33, 1}, {36, 1}, {41, 1}, {42, 1}, {43, 0.5f}};
  static const Settings k23 = {{33, 1}, {35, 1}, {41, 1}, {42, 1}, {43, 0.5f},
                               {20, 1.5f / 28}, {21, 1}, {22, 0.5f}};
  static const Settings k39 = {{32, 1}, {34, 1}, {39, 1}, {20, 1.5f / 28}, {21, 1}, {22, 0.5f}};
  static const Settings k40 = {{34, 1}, {37, 1}, {39, 1}, {42, 0}};
  switch (effectNumber) {
    case 17: return k17;
    case 18: return k18;
    case 19: return k19;
    case 20: return k20;
    case 23: return k23;
    case 39: return k39;
    default: return k40;
  }
}

// range(0): effect number; range(1): 0 defaults, 1 busy setting.
void BM_FxModulation(benchmark::State& state) {
  const int number = int(state.range(0));
  std::unique_ptr<CFxDsp> d =
      fxbench::AtDefaults(number, state.range(1) ? Busy(number) : Settings{});
  fxtest::DspBlock b;
  fxbench::Settle(*d, b, 600);
  fxtest::Noise noise;
  for (auto _ : state) {
    for (float& x : b.in) x = noise.sample();
    b.run(*d);
    benchmark::DoNotOptimize(b.left[0]);
  }
  state.SetLabel(std::string(fxDspClass(getFxDspIndex(number)).name) +
                 (state.range(1) ? " busy" : " defaults"));
  fxbench::CoreShare(state);
}
BENCHMARK(BM_FxModulation)->ArgsProduct({{17, 18, 19, 20, 23, 39, 40}, {0, 1}});

}  // namespace
