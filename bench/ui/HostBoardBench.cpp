// The built instrument on the host board, timed from outside: a key frame on the key-scanner
// line to the first sounding sample, and the start-up from the process start to the key
// scanner's start command (FA) and to the first period written. The sound card records when
// each period was written (pcm-0-0.times beside its WAV file), so the times are those of the
// program's writes, not of this process's polling.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"

namespace {

constexpr int32_t kLoud = 64;         // above the 24-bit scale's last bits
constexpr uint64_t kQuietFrames = 2205;  // 50 ms of silence before each key

struct Board {
  std::string folder;
  bool ok = false;
  Board() {
    char name[] = "/tmp/m52600-benchXXXXXX";
    if (!mkdtemp(name)) return;
    folder = name;
    ok = hostboard::makeBoard(folder, M52600_SOURCE_DIR, M52600_BUILD_DIR);
  }
  ~Board() {
    if (!folder.empty()) std::system(("rm -rf " + folder + " " + folder + ".make-board.log").c_str());
  }
  std::string wav() const { return folder + "/var/audio/pcm-0-0.wav"; }
  std::string times() const { return folder + "/var/audio/pcm-0-0.times"; }
};

// Polled every 0.1 ms.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs * 10; ++waited) {
    if (done()) return true;
    usleep(100);
  }
  return false;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void reportMs(benchmark::State& state, const char* name, const std::vector<double>& ms) {
  state.counters[std::string(name) + "_median_ms"] = median(ms);
  state.counters[std::string(name) + "_max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

// 100 keys, one at a time after 50 ms of silence: from the moment the frame was written to
// the write of the period that holds the key's first sounding sample.
void BM_KeyFrameToFirstSound(benchmark::State& state) {
  Board board;
  if (!board.ok) return state.SkipWithError("no board folder");
  hostboard::PanelSimulator panel(board.folder, {});
  hostboard::KeyScannerSimulator keys(board.folder, {});
  hostboard::InstrumentRun run(board.folder, M52600_BUILD_DIR);
  if (!panel.ok() || !keys.ok() || !run.start() || !run.waitForOutput("\nKernel: ", 60000))
    return state.SkipWithError("the instrument did not start");
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      const int key = 48 + i % 25;
      // Silence first: the last 50 ms written hold no sound.
      if (!waitUntil(
              [&] {
                const uint64_t n = hostboard::framesWritten(board.wav());
                return n > kQuietFrames && hostboard::firstLoudFrame(board.wav(), n - kQuietFrames, kLoud) < 0;
              },
              5000))
        return state.SkipWithError("the output does not fall silent");
      const uint64_t at = hostboard::framesWritten(board.wav());
      const int64_t written = hostboard::monotonicNs();
      keys.sendRaw({0x90, uint8_t(key), 0x64});
      int64_t frame = -1;
      if (!waitUntil([&] { return (frame = hostboard::firstLoudFrame(board.wav(), at, kLoud)) >= 0; }, 2000))
        return state.SkipWithError("a key did not sound");
      // The record of a period is written before its samples, so it is there already.
      const int64_t period = hostboard::periodTimeOf(hostboard::readPeriodTimes(board.times()), uint64_t(frame));
      keys.sendRaw({0x80, uint8_t(key), 0x00});
      if (period < 0) return state.SkipWithError("no period time for the sound");
      ms.push_back(double(period - written) / 1e6);
    }
  }
  reportMs(state, "key_to_sound", ms);
  state.counters["goal_median_ms"] = 4.451;
  run.quit();
}
BENCHMARK(BM_KeyFrameToFirstSound)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Process start to FA on the key-scanner line and to the first period written, five starts.
void BM_StartUp(benchmark::State& state) {
  Board board;
  if (!board.ok) return state.SkipWithError("no board folder");
  std::vector<double> toStart, toPeriod;
  for (auto _ : state) {
    std::remove(board.times().c_str());
    hostboard::PanelSimulator panel(board.folder, {});
    hostboard::KeyScannerSimulator keys(board.folder, {});
    hostboard::InstrumentRun run(board.folder, M52600_BUILD_DIR);
    if (!panel.ok() || !keys.ok() || !run.start()) return state.SkipWithError("the instrument did not start");
    if (!keys.waitFor([](const hostboard::KeyScannerLog& log) { return log.starts > 0; }, 60000))
      return state.SkipWithError("no FA");
    toStart.push_back(double(hostboard::monotonicNs() - run.startNs()) / 1e6);
    std::vector<hostboard::PeriodTime> times;
    for (int tries = 0; tries < 60000 && times.empty(); ++tries) {
      times = hostboard::readPeriodTimes(board.times());
      if (times.empty()) usleep(1000);
    }
    if (times.empty()) return state.SkipWithError("no period written");
    toPeriod.push_back(double(times.front().ns - run.startNs()) / 1e6);
    run.waitForOutput("\nKernel: ", 60000);
    if (run.quit() != 0) return state.SkipWithError("the instrument did not end with 0");
  }
  reportMs(state, "to_FA", toStart);
  reportMs(state, "to_first_period", toPeriod);
}
BENCHMARK(BM_StartUp)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
