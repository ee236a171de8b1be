#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/presets/PresetTables.h"
#include "app/tempo/BeatClock.h"
#include "app/state/PerformanceCalls.h"
#include "presetfix/DemoPresets.h"
#include "support/AllocCounter.h"
#include "support/app/SeamStandIns.h"

// Start-up's preset load: 400 style performances (two files of 200), 200 keyboard sets and
// 64 music styles, from files made by the preset encoder; and one beat-clock step.
namespace {

struct SFiles {
  std::string styles, extra, sets, music;
  SFiles() {
    const std::string sBase = "/tmp/m52600-presetbench-" + std::to_string(getpid());
    styles = sBase + "-styles.bin";
    extra = sBase + "-extra.bin";
    sets = sBase + "-sets.bin";
    music = sBase + "-music.bin";
    presetfix::WriteBytes(styles, presetfix::MakeStylePerformanceFile(200, 2).Encode());
    presetfix::WriteBytes(extra, presetfix::MakeStylePerformanceFile(200, 2, 200).Encode());
    presetfix::WriteBytes(sets, presetfix::MakeKeyboardSetFile(200).Encode());
    presetfix::WriteBytes(music, presetfix::MakeMusicStyleFile(64, 2).Encode());
  }
  ~SFiles() {
    for (const std::string* ps : {&styles, &extra, &sets, &music}) std::remove(ps->c_str());
  }
};

void PresetLoad400StylePerformances200KeyboardSets64MusicStyles(benchmark::State& roState) {
  static SFiles s_oFiles;
  for (auto _ : roState) {
    presets::clearPresetTables();
    api::style::appendStylePerformanceData(s_oFiles.styles.c_str());
    api::style::appendStylePerformanceData(s_oFiles.extra.c_str());
    initializeKeyboardSetData();
    appendKeyboardSetData(s_oFiles.sets.c_str());
    initializeMusicStyleData();
    appendMusicStyleData(s_oFiles.music.c_str());
  }
  if (api::style::size() != 400 || getKeyboardSetCount() != 200 || getMusicStyleCount() != 64)
    roState.SkipWithError("the tables are not whole");
  roState.counters["bytes"] = double(400 * 1472 + 200 * (24 + 689) + 64 * (48 + 1472));
}
BENCHMARK(PresetLoad400StylePerformances200KeyboardSets64MusicStyles)->Unit(benchmark::kMicrosecond);

// One pump cycle's step of 2 ms at 120 beats per minute; a beat is posted about every 250
// steps (to a post that does nothing, so the step is what is timed).
void BeatClockTick(benchmark::State& roState) {
  app::PerformanceUiCalls tUi = test::performanceUiStandIns();
  tUi.postMessage = [](int, int, int) {};
  test::replaceCorePeers(&app::CorePeers::ui, tUi);
  app::resetBeatClock();
  uint32_t uNow = 0;
  const std::size_t uAllocsBefore = test::HeapAllocations();
  for (auto _ : roState) {
    beatClockTick(uNow += 2);
    benchmark::ClobberMemory();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uAllocsBefore);
  test::installPerformanceStandIns();
}
BENCHMARK(BeatClockTick);

}  // namespace
