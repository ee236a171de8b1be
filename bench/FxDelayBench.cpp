// The feedback delays per 64-frame block, full-scale noise in: 43, 44, 45, 49 and 50 at their
// defaults and at their longest setting (longest taps, full feedback, all damping on).
#include <memory>

#include "FxBenchKit.h"

namespace {

using namespace audio;

using fxbench::Settings;

// The longest setting of each type: IDs and normalised values.
Settings Longest(int effectNumber) {
  static const Settings k43 = {{32, 1}, {34, 1}, {36, 1}, {38, 1}, {39, 0}, {40, 1}};
  static const Settings k44 = {{32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1}, {37, 0}, {38, 1}};
  static const Settings k45 = {{32, 1}, {33, 1}, {34, 1}, {35, 1}, {37, 0}, {38, 1}};
  static const Settings k49 = {{32, 1.0f / 201}, {34, 1}, {35, 1}, {37, 1}, {38, 1},
                               {40, 1}, {41, 1}, {43, 1}, {44, 0}, {45, 1}};
  static const Settings k50 = {{32, 1.0f / 201}, {33, 1}, {34, 1}, {35, 1}, {36, 1},
                               {37, 1}, {38, 1}, {39, 1}, {40, 1}, {41, 0}, {42, 1}};
  switch (effectNumber) {
    case 43: return k43;
    case 44: return k44;
    case 45: return k45;
    case 49: return k49;
    default: return k50;
  }
}

// range(0): effect number; range(1): 0 defaults, 1 longest setting.
void BM_FxDelay(benchmark::State& state) {
  const int number = int(state.range(0));
  std::unique_ptr<CFxDsp> d =
      fxbench::AtDefaults(number, state.range(1) ? Longest(number) : Settings{});
  fxtest::DspBlock b;
  fxbench::Settle(*d, b, 600);
  for (auto _ : state) {
    b.run(*d);
    benchmark::DoNotOptimize(b.left[0]);
  }
  state.SetLabel(fxDspClass(getFxDspIndex(number)).name);
}
BENCHMARK(BM_FxDelay)->ArgsProduct({{43, 44, 45, 49, 50}, {0, 1}});

}  // namespace
