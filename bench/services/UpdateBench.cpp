// The system update's digest check of a 64 MiB "SYSTEM.BIN" in 64-byte reads, and the three
// parses of one set-list recall.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app/BoardRoot.h"
#include "app/state/AppState.h"
#include "services/SetListFiles.h"
#include "services/SystemUpdate.h"
#include "updatefix/UpdateFixture.h"

namespace {

std::string TempFolder() {
  char sz[] = "/tmp/m52600-updatebenchXXXXXX";
  return mkdtemp(sz) ? sz : "/tmp";
}

void BM_SystemBinDigestCheck(benchmark::State& state) {
  const std::string folder = TempFolder();
  const std::string path = folder + "/SYSTEM.BIN";
  updatefix::SystemBin image;
  image.program.resize(size_t(64) << 20);
  // i * 31 alone repeats every 256 bytes as a uint8_t; adding i >> 11 shifts the pattern by one
  // every 2048 bytes, so byte 0 is 0 and byte 2048 is 1. The whole pattern repeats after 512 KiB.
  for (size_t i = 0; i < image.program.size(); ++i) image.program[i] = uint8_t(i * 31 + (i >> 11));
  if (!updatefix::writeFile(path, updatefix::encode(image))) state.SkipWithError("cannot write the image");
  for (auto _ : state) benchmark::DoNotOptimize(api::systemUpdate::checkSystemBin(path.c_str()));
  // Counts the program bytes only, not whatever the encoding adds around them.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.program.size()));
  api::systemUpdate::resetSystemUpdate();
  unlink(path.c_str());
  rmdir(folder.c_str());
}
BENCHMARK(BM_SystemBinDigestCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetListRecallParses(benchmark::State& state) {
  const std::string folder = TempFolder();
  app::setBoardRoot(folder.c_str());
  resetAppState();
  createSetListFolder();
  // The recall needs a saved list to parse, so the root, the state and the folder are set up first
  // and list 0 is written before timing starts.
  saveSetList(0);
  for (auto _ : state) {
    // All three stages share one iteration, so the reported time is that of a whole recall, not of
    // one parse.
    recallSetListStage1(0);
    recallSetListStage2(0);
    recallSetListStage3(0);
  }
  system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_SetListRecallParses)->Unit(benchmark::kMicrosecond);

}  // namespace
