// The test signal's render per 64-frame block in each mode (goal: at most 1% of the 1.451 ms
// period, 14.5 us) and the DDR check over the whole 128 MiB of a sparse physical-memory file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/BoardRoot.h"
#include "ui/diag/MainBoardChecks.h"
#include "ui/diag/TestSignalGenerator.h"

namespace {

void BM_TestSignalRender(benchmark::State& state) {
  TestSignalGenerator generator;
  generator.setParam(0, float(state.range(0)));
  // Mode 2 is started by a note (69 is A4 in MIDI numbering), the other modes by start(); the mode
  // is set before either.
  if (state.range(0) == 2)
    generator.noteOn(69);
  else
    generator.start();
  audio::SStereoBuffer buffer;
  for (auto _ : state) {
    generator.render(buffer.block());
    benchmark::DoNotOptimize(buffer.left[0]);
    // Makes the compiler treat the whole buffer as read, so the sample writes cannot be dropped
    // although only left[0] is named above.
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) == 0 ? "fixed" : state.range(0) == 1 ? "sweep" : state.range(0) == 2 ? "note" : "pattern");
}
BENCHMARK(BM_TestSignalRender)->DenseRange(0, 3);

void BM_DdrCheckFullRegion(benchmark::State& state) {
  char pattern[] = "/tmp/m52600-ddr-XXXXXX";
  const std::string root = mkdtemp(pattern);
  const std::string dev = root + "/dev";
  mkdir(dev.c_str(), 0755);
  const std::string mem = dev + "/mem";
  if (FILE* f = std::fopen(mem.c_str(), "wb")) std::fclose(f);
  // Extends the empty file to 2.25 GiB without writing data: the holes read as zeros, and disk
  // blocks are taken only where something is written. The file has to exist already, hence the
  // fopen before it.
  if (truncate(mem.c_str(), off_t(0x90000000ull)) != 0) state.SkipWithError("no sparse file");
  app::setBoardRoot(root.c_str());
  const m52600::ui::diag::DdrRegion region = m52600::ui::diag::defaultDdrRegion();
  bool passed = true;
  // The check stands left of && so that it runs in every iteration; with passed first, one failure
  // would skip the later checks and their time.
  for (auto _ : state) passed = m52600::ui::diag::runDdrCheck(region) && passed;
  if (!passed) state.SkipWithError("the check failed");
  std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_DdrCheckFullRegion)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
