// The audio thread's costs: one period of the pipeline alone and with the whole engine (tone
// generator, the default reverb and chorus, resampling), the resampler per engine block
// against libsamplerate's best converter, the time from a note-on in the tone generator's
// ring to its first sample written to the device, and from the thread's start to its first
// period written. The device is the host board's sound card (tests/audio/AudioSinkKit.h).
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "Percentiles.h"
#include "audio/AudioSinkKit.h"
#include "audio/AudioThread.h"
#include "audio/FlushDenormals.h"
#include "audio/fx/CFx.h"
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
  SAudioThreadOptions options;
  options.engine.source = &silence;
  CAudioThread thread(options);
  thread.buildPipeline();
  TimePeriods(state, [&] { thread.runPeriodCallback(); });
}
BENCHMARK(PeriodPipelineAlone);

void PeriodWithEngine(benchmark::State& state) {
  flushDenormalsOnThisThread();
  sinkkit::CSinkBoard board;
  SAudioThreadOptions options;
  options.engine.boardRoot = board.root();
  CAudioThread thread(options);
  thread.buildPipeline();
  tonegen::CToneGenerator& tg = thread.engine()->toneGenerator();
  tg.gmSystemOn();  // the default reverb (52) and chorus (16) in effect group 0
  for (int k = 0; k < 64; ++k) tg.putMidiMessage(0x90, k % 16, 36 + k, 100, 0);
  for (int p = 0; p < 2000; ++p) thread.runPeriodCallback();
  if (thread.engine()->fx().program(0).effectNumber != 52) state.SkipWithError("no default reverb");
  TimePeriods(state, [&] { thread.runPeriodCallback(); });
}
BENCHMARK(PeriodWithEngine);

void ResamplerOursPerBlock(benchmark::State& state) {
  CSampleRateConverter src;
  src.setRatio(32000, 44100);
  std::vector<float> in(64);
  for (int i = 0; i < 64; ++i) in[i] = float(0.5 * std::sin(i * 0.3));
  float l[128], r[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(src.convert({in.data(), in.data()}, {l, r}, 64, 128));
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

void NoteOnToFirstSampleWritten(benchmark::State& state) {
  sinkkit::CSinkBoard board;
  CStepVoices voices;
  SLatency latency;
  SAudioThreadOptions options;
  options.engine.boardRoot = board.root();
  options.engine.voices = &voices;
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
    // Silence again, and a random phase against the periods for the next note.
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + (us.size() * 7919) % 3000));
  }
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["max_us"] = us.back();
  state.counters["goal_us"] = kPeriodUs + 2000.0;
}
BENCHMARK(NoteOnToFirstSampleWritten)->Iterations(200)->UseRealTime();

void ThreadStartToFirstPeriodWritten(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    sinkkit::CSinkBoard board;
    SAudioThreadOptions options;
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
