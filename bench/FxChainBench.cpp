// The chain effects per 64-frame block, full-scale noise in: each type at its defaults, the
// routed chains with the switch on as well, the delay chains at their longest taps with full
// feedback and damping, the distortion chains in their hi-gain voicing.
#include "audio/fx/CFx060Dsp.h"
#include "audio/fx/CFx064Dsp.h"
#include "audio/fx/CFx065Dsp.h"
#include "audio/fx/CFx069Dsp.h"
#include "audio/fx/CFx079Dsp.h"
#include "audio/fx/CFx080Dsp.h"
#include "audio/fx/CFx082Dsp.h"
#include "audio/fx/CFx087Dsp.h"
#include "FxBenchKit.h"

namespace {

using namespace audio;

using fxbench::RunBlock;

// The second argument is the index in the DSP table, not the effect number in the name: 060 sits
// at 28, and 087 at 35. RunBlock labels the result with the class name found at that index, so a
// shifted table shows up as a label that disagrees with the benchmark name. An empty list leaves
// the DSP as fxtest::Prepare set it.
void BM_Chain060EqChorus(benchmark::State& s) { RunBlock(s, 28, {}); }
void BM_Chain064CompAmp(benchmark::State& s) { RunBlock(s, 29, {}); }
// Changes the amp type as well as the routing, so the difference from the plain run is the cost of
// both together.
void BM_Chain064CompAmpRouted(benchmark::State& s) {
  RunBlock(s, 29, {{CFx064Dsp::kParamRouting, 1.0f}, {CFx064Dsp::kParamAmpType, 1.0f}});
}
void BM_Chain065CompDrive(benchmark::State& s) { RunBlock(s, 30, {}); }
void BM_Chain065CompDriveRoutedHiGain(benchmark::State& s) {
  RunBlock(s, 30, {{CFx065Dsp::kParamRouting, 1.0f}, {CFx065Dsp::kParamHiGainOn, 1.0f}});
}
void BM_Chain069CompDelay(benchmark::State& s) { RunBlock(s, 31, {}); }
// Each pair goes to setParam in list order, after Prepare, so it overrides what Prepare set. High
// damp takes 0.1 where the other settings take 1.0.
void BM_Chain069CompDelayLongest(benchmark::State& s) {
  RunBlock(s, 31, {{CFx069Dsp::kParamRouting, 1.0f}, {CFx069Dsp::kParamDTap1DelayTime, 1.0f},
                   {CFx069Dsp::kParamDTap2DelayTime, 1.0f}, {CFx069Dsp::kParamDFeedback, 1.0f},
                   {CFx069Dsp::kParamHighDamp, 0.1f}});
}
void BM_Chain079DriveAmp(benchmark::State& s) { RunBlock(s, 32, {}); }
// Hi-gain is on here too, although the name mentions only the routing.
void BM_Chain079DriveAmpRouted(benchmark::State& s) {
  RunBlock(s, 32, {{CFx079Dsp::kParamRouting, 1.0f}, {CFx079Dsp::kParamHiGainOn, 1.0f}});
}
void BM_Chain080DriveChorus(benchmark::State& s) { RunBlock(s, 33, {}); }
// Besides the routing, this raises the F delay time and depth to 1.0.
void BM_Chain080DriveChorusRouted(benchmark::State& s) {
  RunBlock(s, 33, {{CFx080Dsp::kParamRouting, 1.0f}, {CFx080Dsp::kParamFDelayTime, 1.0f},
                   {CFx080Dsp::kParamFDepth, 1.0f}});
}
void BM_Chain082DriveDelay(benchmark::State& s) { RunBlock(s, 34, {}); }
// Unlike the 069 run, this leaves the routing as prepared and turns hi-gain on instead.
void BM_Chain082DriveDelayLongest(benchmark::State& s) {
  RunBlock(s, 34, {{CFx082Dsp::kParamHiGainOn, 1.0f}, {CFx082Dsp::kParamDTap1DelayTime, 1.0f},
                   {CFx082Dsp::kParamDTap2DelayTime, 1.0f}, {CFx082Dsp::kParamDFeedback, 1.0f},
                   {CFx082Dsp::kParamHighDamp, 0.1f}});
}
void BM_Chain087ChorusDelay(benchmark::State& s) { RunBlock(s, 35, {}); }
void BM_Chain087ChorusDelayLongest(benchmark::State& s) {
  RunBlock(s, 35, {{CFx087Dsp::kParamFDelayTime, 1.0f}, {CFx087Dsp::kParamFDepth, 1.0f},
                   {CFx087Dsp::kParamDTap1DelayTime, 1.0f}, {CFx087Dsp::kParamDTap2DelayTime, 1.0f},
                   {CFx087Dsp::kParamDFeedback, 1.0f}, {CFx087Dsp::kParamHighDamp, 0.1f}});
}
// Registration uses the function's name, so renaming a function changes what filters and saved
// results must match.
BENCHMARK(BM_Chain060EqChorus);
BENCHMARK(BM_Chain064CompAmp);
BENCHMARK(BM_Chain064CompAmpRouted);
BENCHMARK(BM_Chain065CompDrive);
BENCHMARK(BM_Chain065CompDriveRoutedHiGain);
BENCHMARK(BM_Chain069CompDelay);
BENCHMARK(BM_Chain069CompDelayLongest);
BENCHMARK(BM_Chain079DriveAmp);
BENCHMARK(BM_Chain079DriveAmpRouted);
BENCHMARK(BM_Chain080DriveChorus);
BENCHMARK(BM_Chain080DriveChorusRouted);
BENCHMARK(BM_Chain082DriveDelay);
BENCHMARK(BM_Chain082DriveDelayLongest);
BENCHMARK(BM_Chain087ChorusDelay);
BENCHMARK(BM_Chain087ChorusDelayLongest);

}  // namespace
