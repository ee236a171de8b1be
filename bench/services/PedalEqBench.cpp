// The pedal's mapping of one key-scanner reading into a controller message (the key-scanner
// thread, every pedal message) and a speaker EQ preset of 40 register lines written through
// the host board's i2cset stand-in (one shell command a line).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/BoardRoot.h"
#include "app/ServiceTables.h"
#include "services/ServicePeers.h"
#include "services/DigitalAmp.h"
#include "services/Pedal.h"

namespace {

// Owns a temporary board folder for one benchmark run and points the program's board root at it;
// the destructor deletes the folder, so the object must outlive every call that uses board files.
class BenchBoard {
 public:
  explicit BenchBoard(bool bMake) {
    char sz[] = "/tmp/m52600-pedaleqXXXXXX";
    m_sRoot = mkdtemp(sz) ? sz : "";
    std::system(("mkdir -p '" + m_sRoot + "/home/root/tmp'").c_str());
    if (bMake) {
      std::system(("'" M52600_SOURCE_DIR "/tools/make-board' '" + m_sRoot + "' '" M52600_BUILD_DIR "' > /dev/null").c_str());
      const char* pszPath = getenv("PATH");
      setenv("PATH", (m_sRoot + "/host/bin:" + (pszPath ? pszPath : "/usr/bin:/bin")).c_str(), 1);
    }
    app::setBoardRoot(m_sRoot.c_str());
  }
  ~BenchBoard() { std::system(("rm -rf '" + m_sRoot + "'").c_str()); }
  const std::string& root() const { return m_sRoot; }

 private:
  std::string m_sRoot;
};

uint32_t g_uSent = 0;

void BM_PedalDataInput(benchmark::State& rState) {
  BenchBoard oBoard(false);
  services::ServicePeers tPeers = app::programServicePeers();
  services::LinkPeers& t = tPeers.links;
  // Ends the message's path here and adds up its third byte, which gives the mapping a visible
  // result.
  t.routeKeyboardMidiInput = [](int, const uint8_t* pkby, int) { g_uSent += pkby[2]; };
  services::installServicePeers(tPeers);
  api::pedal::initialize(api::pedal::OperationMode(rState.range(0)));
  api::pedal::setPolarity(api::pedal::Polarity_Plus);
  int nRaw = 75;
  for (auto _ : rState) {
    api::pedal::dataInput(nRaw);
    // Sweeps 75 to 170 and starts again at 75, a cycle of 96 readings; a constant reading would
    // not give a new value each time.
    nRaw = nRaw >= 170 ? 75 : nRaw + 1;  // a new value (a message) nearly every reading
  }
  benchmark::DoNotOptimize(g_uSent);
  // The peers and the pedal's state outlive this function, so both are put back before the next
  // mode's run.
  services::installServicePeers(app::programServicePeers());
  pedal::resetPedal();
}
BENCHMARK(BM_PedalDataInput)->Arg(api::pedal::OperationMode_Damper)->Arg(api::pedal::OperationMode_Expression);

void BM_SetEqFortyLines(benchmark::State& rState) {
  BenchBoard oBoard(true);
  std::string sPreset = "Forty\n";
  char sz[32];
  for (int i = 0; i < 40; ++i) {
    // Every fourth line carries two extra values: i = 0 gives "0x20,0x00 0x10 0x20", i = 1 gives
    // "0x21,0x01" and i = 39 gives "0x47,0x27". The longest line takes 21 bytes with its
    // terminator, within the 32 of sz.
    std::snprintf(sz, sizeof sz, "0x%02x,0x%02x%s\n", 0x20 + i, i, i % 4 == 0 ? " 0x10 0x20" : "");
    sPreset += sz;
  }
  std::FILE* pFile = std::fopen((oBoard.root() + "/home/root/tmp/00_Standard.eqdata").c_str(), "w");
  std::fputs(sPreset.c_str(), pFile);
  std::fclose(pFile);
  for (auto _ : rState) benchmark::DoNotOptimize(api::digitalAmp::setEq(0));
}
// Real time is needed because the shell commands run in child processes, whose work this process's
// CPU time leaves out.
BENCHMARK(BM_SetEqFortyLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
