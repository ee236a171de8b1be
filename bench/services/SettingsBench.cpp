// The settings file: a load with every value applied (the engine pump's start), and a save
// with its fsyncs and sync (each power-off), on a folder under /tmp.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/BoardRoot.h"
#include "services/SettingsStore.h"

namespace {

class BenchBoard {
 public:
  BenchBoard() {
    char sz[] = "/tmp/m52600-settingsXXXXXX";
    m_sRoot = mkdtemp(sz) ? sz : "";
    std::system(("mkdir -p '" + m_sRoot + "/home/root/tmp'").c_str());
    app::setBoardRoot(m_sRoot.c_str());
  }
  ~BenchBoard() { std::system(("rm -rf '" + m_sRoot + "'").c_str()); }

 private:
  std::string m_sRoot;
};

void BM_LoadAndApply(benchmark::State& rState) {
  BenchBoard oBoard;
  saveSettingData(defaultSettingData);
  for (auto _ : rState) benchmark::DoNotOptimize(loadSettingData());
}
BENCHMARK(BM_LoadAndApply)->Unit(benchmark::kMicrosecond);

void BM_SaveWithFsync(benchmark::State& rState) {
  BenchBoard oBoard;
  SettingData t = defaultSettingData;
  for (auto _ : rState) {
    t.bytes[SettingByte_MasterTune] ^= 1;
    benchmark::DoNotOptimize(saveSettingData(t));
  }
}
BENCHMARK(BM_SaveWithFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
