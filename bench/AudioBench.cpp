// The audio thread's costs: one period of the pipeline alone and with the whole engine (tone
// generator, the default reverb and chorus, resampling), the resampler per engine block
// against libsamplerate's best converter, the time from a note-on in the tone generator's
// ring to its first sample written to the device, and from the thread's start to its first
// period written. The device is the host board's sound card (tests/audio/AudioSinkKit.h).
// The worst period (the busiest engine the instrument can be asked for), the resampler per
// block and the period with the engine are also counted in instructions by
// "bench/count-instructions".
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "BenchWav.h"
#include "InstrCount.h"
#include "Percentiles.h"
#include "audio/AudioSinkKit.h"
#include "audio/AudioThread.h"
#include "support/app/AudioThreadStandIns.h"
#include "audio/Energizer.h"
#include "audio/FlushDenormals.h"
#include "audio/MetronomeApi.h"
#include "audio/fx/CFx.h"
#include "audio/player/AudioPlayer.h"
#include "audio/SampleRateConverter.h"
#include "tonegen/TgSeams.h"
#include "tonegen/ToneGenerator.h"

namespace {

using namespace audio;
constexpr double kPeriodUs = 64.0 * 1e6 / 44100.0;  // 1451 us

class CSilence final : public IEngineBlockSource {
 public:
  void renderBuses(float* const* buses, int frames) override {
    for (int b = 0; b < kEngineBusCount; ++b) std::fill(buses[b], buses[b] + frames, 0.0f);
  }
};

// Percentiles, and the mean as a share of one core (a period lasts 1451 us).
void Report(benchmark::State& state, benchstats::CPercentiles& times, double totalNs) {
  times.Report(state);
  const double meanUs = totalNs / 1000.0 / double(state.iterations());
  state.counters["mean_us"] = meanUs;
  state.counters["core%"] = 100.0 * meanUs / kPeriodUs;
}

template <class F>
void TimePeriods(benchmark::State& state, F&& period) {
  benchstats::CPercentiles times;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) times.Time(period);
  const double totalNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  Report(state, times, totalNs);
}

void PeriodPipelineAlone(benchmark::State& state) {
  flushDenormalsOnThisThread();
  CSilence silence;
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.source = &silence;
  CAudioThread thread(options);
  thread.buildPipeline();
  TimePeriods(state, [&] { thread.runPeriodCallback(); });
}
BENCHMARK(PeriodPipelineAlone);

void PeriodWithEngine(benchmark::State& state) {
  flushDenormalsOnThisThread();
  sinkkit::CSinkBoard board;
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.boardRoot = board.root();
  CAudioThread thread(options);
  thread.buildPipeline();
  tonegen::CToneGenerator& tg = thread.engine()->toneGenerator();
  tg.gmSystemOn();  // the default reverb (52) and chorus (16) in effect group 0
  for (int k = 0; k < 64; ++k) tg.putMidiMessage(0x90, k % 8, 36 + k, 100, 0);  // melodic parts: all sustain
  for (int p = 0; p < 2000; ++p) thread.runPeriodCallback();
  if (thread.engine()->fx().program(0).effectNumber != 52) state.SkipWithError("no default reverb");
  TimePeriods(state, [&] { thread.runPeriodCallback(); });
  state.counters["voices"] = tg.countActiveVoices();
}
BENCHMARK(PeriodWithEngine);

// The effect types of the worst period's second pair (slots 3 and 4): the costliest single
// effect and the costliest chain per block on the board build, by "bench/count-instructions
// --armhf fx_dsp_types".
constexpr int kCostliestEffect = 55;  // a reverb: the four reverb classes cost the same
constexpr int kCostliestChain = 79;   // overdrive + amp simulator

// Five seconds of the benchmarks' WAV, written once.
std::string WavFile() {
  static const std::string s_path = benchwav::ToneFile(5);
  return s_path;
}

// The busiest period: 64 sounding voices with reverb and chorus sends on both effect groups,
// the default reverb and chorus in slots 1-2, the costliest effect and chain in slots 3-4,
// the resampler, the energizer on, the metronome click sounding and a WAV file playing.
// 2,000 periods after 200 of warm-up, each counted; the maximum is the row's figure.
void BM_AudioPeriodWorst(benchmark::State& state) {
  flushDenormalsOnThisThread();
  sinkkit::CSinkBoard board;
  resetEnergizerSettings();
  api::energizer::setSw(1);
  api::energizer::setMix(64);
  resetAudioPlayer();
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.boardRoot = board.root();
  options.energizer = &energizerPeriod;
  options.fillPlayer = &fillPlayerBlock;
  CAudioThread thread(options);
  thread.buildPipeline();
  tonegen::CToneGenerator& tg = thread.engine()->toneGenerator();
  tg.gmSystemOn();  // the default reverb (52) and chorus (16) in effect group 0
  CFx& fx = thread.engine()->fx();
  fx.setEffectType(2, kCostliestEffect, 1);
  fx.setEffectType(3, kCostliestChain, 1);
  for (int c = 0; c < 8; ++c) {
    tg.partUsesEffectGroup1[c] = c >= 4;  // parts 4-7 send to the second pair
    tg.putMidiMessage(0xB0, c, 91, 100, 0);
    tg.putMidiMessage(0xB0, c, 93, 100, 0);
  }
  for (int k = 0; k < 64; ++k) tg.putMidiMessage(0x90, k % 8, 36 + k, 100, 0);  // melodic parts: all sustain
  if (api::audioPlayer::openFile(WavFile().c_str()) != 0) state.SkipWithError("no WAV file");
  api::audioPlayer::togglePlayPause();
  int period = 0;
  auto fnPeriod = [&] {
    if (period++ % 100 == 0) api::metronome::pcmTrigger(period % 5);  // the click always sounding
    thread.runPeriodCallback();
  };
  for (int p = 0; p < 200; ++p) {
    fnPeriod();
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // the feeder keeps up
  }
  if (fx.program(0).effectNumber != 52 || fx.program(2).effectNumber != kCostliestEffect ||
      fx.program(3).effectNumber != kCostliestChain)
    state.SkipWithError("the effects are not in their slots");
  static benchinstr::CRegion s_oRegion("audio_period_worst", 2000);
  benchstats::CPercentiles times;
  const uint32_t underruns = audioPlayerUnderruns();
  for (auto _ : state) {
    times.Time([&] { s_oRegion.Count(fnPeriod); });
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
  }
  times.Report(state);
  state.counters["voices"] = tg.countActiveVoices();
  state.counters["player_underruns"] = double(audioPlayerUnderruns() - underruns);
  api::audioPlayer::stop();
  resetAudioPlayer();
  resetEnergizerSettings();
}
BENCHMARK(BM_AudioPeriodWorst)->Iterations(2000);

void ResamplerOursPerBlock(benchmark::State& state) {
  CSampleRateConverter src;
  src.setRatio(32000, 44100);
  std::vector<float> in(64);
  for (int i = 0; i < 64; ++i) in[i] = float(0.5 * std::sin(i * 0.3));
  float l[128], r[128];
  src.convert({in.data(), in.data()}, {l, r}, 64, 128);  // the filter's taps made once
  static benchinstr::CRegion s_oRegion("resampler_block");
  for (auto _ : state) {
    s_oRegion.Count([&] { benchmark::DoNotOptimize(src.convert({in.data(), in.data()}, {l, r}, 64, 128)); });
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ResamplerOursPerBlock);

void ResamplerLibsamplerateBestPerBlock(benchmark::State& state) {
  int error = 0;
  SRC_STATE* src = src_new(SRC_SINC_BEST_QUALITY, 2, &error);
  std::vector<float> in(128);
  for (int i = 0; i < 128; ++i) in[i] = float(0.5 * std::sin((i / 2) * 0.3));
  float out[2 * 256];
  for (auto _ : state) {
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = 64;
    d.data_out = out;
    d.output_frames = 256;
    d.src_ratio = 44100.0 / 32000.0;
    src_process(src, &d);
    benchmark::DoNotOptimize(out[0]);
  }
  src_delete(src);
}
BENCHMARK(ResamplerLibsamplerateBestPerBlock);

// A voice that sounds at once: constant level on the dry pair while its key is held.
class CStepVoices final : public tonegen::ITgVoices {
 public:
  void reset() override { held = 0; }
  void noteOn(int, int, int) override { held = 1; }
  void noteOff(int, int) override { held = 0; }
  void damper(int, int) override {}
  void sostenuto(int, int) override {}
  void releaseKeys(int) override {}
  void endVoices(int) override { held = 0; }
  void render(float* const* buses, int first, int count) override {
    for (int b = 0; b < tonegen::kTgBusCount; ++b)
      std::fill(buses[b] + first, buses[b] + first + count, b >= 4 && held ? 0.5f : 0.0f);
  }
  int held = 0;
};

struct SLatency {
  std::atomic<int64_t> firstSoundNs{0};
  std::atomic<bool> expectSound{false};
  audio::CAudioThread* thread = nullptr;
};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void AfterPeriod(void* context) {
  SLatency& l = *static_cast<SLatency*>(context);
  if (!l.expectSound.load(std::memory_order_acquire) || l.firstSoundNs.load() != 0) return;
  const int32_t* words = l.thread->writeWords(1);
  for (int i = 0; i < 128; ++i)
    if (words[i] != 0) {
      l.firstSoundNs.store(NowNs(), std::memory_order_release);
      return;
    }
}

// Arg 0: a test voice that sounds at once (the pipeline's own latency); 1: the tone
// generator's voices playing the fixture's first program.
void NoteOnToFirstSampleWritten(benchmark::State& state) {
  const bool realVoices = state.range(0) != 0;
  sinkkit::CSinkBoard board;
  CStepVoices voices;
  SLatency latency;
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.boardRoot = board.root();
  if (!realVoices) options.engine.voices = &voices;
  options.afterPeriod = AfterPeriod;
  options.afterPeriodContext = &latency;
  CAudioThread thread(options);
  latency.thread = &thread;
  sinkkit::CRunning running(thread);
  running.waitReady();
  running.waitPeriods(50);
  tonegen::CToneGenerator* tg = tonegen::g_pToneGenerator.load();
  std::vector<double> us;
  for (auto _ : state) {
    latency.firstSoundNs = 0;
    latency.expectSound = true;
    const int64_t t0 = NowNs();
    tg->putMidiMessage(0x90, 0, 60, 100, 0);
    while (latency.firstSoundNs.load(std::memory_order_acquire) == 0) std::this_thread::yield();
    us.push_back((latency.firstSoundNs.load() - t0) / 1000.0);
    latency.expectSound = false;
    tg->putMidiMessage(0x80, 0, 60, 0, 0);
    tg->putMidiMessage(0xB0, 0, 120, 0, 0);  // all sound off: no release tail into the next note
    while (tg->countActiveVoices() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Silence again, and a random phase against the periods for the next note.
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + (us.size() * 7919) % 3000));
  }
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["max_us"] = us.back();
  state.counters["goal_us"] = kPeriodUs + 2000.0;
}
BENCHMARK(NoteOnToFirstSampleWritten)->Arg(0)->Arg(1)->Iterations(200)->UseRealTime();

void ThreadStartToFirstPeriodWritten(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    sinkkit::CSinkBoard board;
    SAudioThreadOptions options = test::audioThreadStandIns();
    options.engine.boardRoot = board.root();
    CAudioThread thread(options);
    const int64_t t0 = NowNs();
    sinkkit::CRunning running(thread);
    running.waitPeriods(1);
    ms.push_back((NowNs() - t0) / 1e6);
    running.stop();
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(ThreadStartToFirstPeriodWritten)->Iterations(10)->UseRealTime();

}  // namespace
