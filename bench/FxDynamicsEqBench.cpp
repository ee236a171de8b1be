// The amp simulator, compressor, limiter, overdrive, parametric and graphic EQs and exciter
// per 64-frame block, full-scale noise in, at their defaults and at their heaviest settings
// (every stage switched in).
#include "audio/fx/CFx003Dsp.h"
#include "audio/fx/CFx006Dsp.h"
#include "audio/fx/CFx007Dsp.h"
#include "audio/fx/CFx011Dsp.h"
#include "FxBenchKit.h"

namespace {

using namespace audio;

using fxbench::RunBlock;

void BM_AmpType2(benchmark::State& s) { RunBlock(s, 1, {{32, 1.0f}}); }
void BM_Compressor(benchmark::State& s) { RunBlock(s, 2, {{33, 1.0f}, {36, 1.0f}, {37, 0.0f}}); }
void BM_LimiterSideChainEq(benchmark::State& s) {
  RunBlock(s, 3, {{CFx003Dsp::kParamSidePEQInsert, 1.0f}, {CFx003Dsp::kParamSidePEQGain, 1.0f}});
}
void BM_OverdriveHiGainWah(benchmark::State& s) {
  RunBlock(s, 4, {{CFx006Dsp::kParamHiGainOn, 1.0f}, {CFx006Dsp::kParamWahOn, 1.0f}, {CFx006Dsp::kParamDirectMix, 0.5f}});
}
void BM_ParametricEqShelves(benchmark::State& s) {
  RunBlock(s, 5, {{CFx007Dsp::kParamBand1Type, 1.0f}, {CFx007Dsp::kParamBand4Type, 1.0f}, {37, 1.0f}, {40, 0.0f}});
}
void BM_GraphicEqAllBands(benchmark::State& s) {
  RunBlock(s, 6, {{34, 1.0f}, {36, 0.0f}, {38, 1.0f}, {40, 0.2f}});
}
void BM_ExciterEnhancer(benchmark::State& s) {
  RunBlock(s, 7, {{CFx011Dsp::kParamDepth, 1.0f}, {CFx011Dsp::kParamBlend, 1.0f}, {CFx011Dsp::kParamPoint, 0.55f}});
}
BENCHMARK(BM_AmpType2);
BENCHMARK(BM_Compressor);
BENCHMARK(BM_LimiterSideChainEq);
BENCHMARK(BM_OverdriveHiGainWah);
BENCHMARK(BM_ParametricEqShelves);
BENCHMARK(BM_GraphicEqAllBands);
BENCHMARK(BM_ExciterEnhancer);

}  // namespace
