#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Interfaces/TMI/MIDITXDriver.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "app/EnginePump.h"
#include "app/Services.h"
#include "support/AllocCounter.h"
#include "app/ProgramSeams.h"

// One engine-pump cycle through the real ports and kernel (built-in configuration): 512 bytes
// that the hub wrote into "MIDIToVarix" (note traffic on channel 1, as the lower part sends it
// for chord recognition) and 512 bytes of kernel output framed into "MIDIFromVarix".
namespace {

class CStepClock final : public app::Clock {
 public:
  int64_t monotonicNs() override { return m_nNs; }
  void sleepMs(int ms) override { m_nNs += int64_t(ms) * 1000000; }
  int64_t m_nNs = 0;
};

class CCountingHub final : public app::MidiHub {
 public:
  void routeGeneratedMidi(int, const uint8_t*, int length) override { m_uBytes += unsigned(length); }
  unsigned m_uBytes = 0;
};

void EnginePumpCycle(benchmark::State& roState) {
  char szFolder[] = "/tmp/m52600-pumpbenchXXXXXX";  // the ports' configuration lands here
  if (!mkdtemp(szFolder) || chdir(szFolder) != 0) {
    roState.SkipWithError("no working folder");
    return;
  }
  static CStepClock s_oClock;
  static CCountingHub s_oHub;
  app::Services tServices = app::programServices();
  tServices.clock = &s_oClock;
  tServices.hub = &s_oHub;
  app::installServices(tServices);
  static app::EnginePump s_oPump;
  if (!s_oPump.enter()) {
    roState.SkipWithError("the pump did not start");
    return;
  }
  IMIDITXDriver* poKernelOut =
      dynamic_cast<IMIDITXDriver*>(CSysApiInstance::Instance().FindDriver("MIDIBufferTXDriver"));
  unsigned uNote = 0;
  auto Cycle = [&] {
    // 170 note messages and a program change: 512 bytes each way.
    for (int i = 0; i < 170; ++i, ++uNote) {
      const BYTE abyNote[3] = {BYTE(uNote & 1 ? 0x80 : 0x90), BYTE(48 + ((uNote >> 1) % 12)), 100};
      midiInDataCallback(MIM_DATA, abyNote);
      poKernelOut->PutByte(BYTE(0x99 - (uNote & 1) * 0x10));
      poKernelOut->PutByte(BYTE(36 + ((uNote >> 1) % 8)));
      poKernelOut->PutByte(100);
    }
    const BYTE abyProgram[3] = {0xC0, 0x05, 0};
    midiInDataCallback(MIM_DATA, abyProgram);
    poKernelOut->PutByte(0xCA);
    poKernelOut->PutByte(0x05);
    s_oClock.sleepMs(2);
    s_oPump.cycle();
  };
  for (int i = 0; i < 50; ++i) Cycle();  // warm-up: pools and tracers settle
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) Cycle();
  roState.counters["allocs_per_cycle"] =
      benchmark::Counter(double(test::HeapAllocations() - uBefore) / double(roState.iterations()));
  roState.SetBytesProcessed(int64_t(roState.iterations()) * 1024);
  benchmark::DoNotOptimize(s_oHub.m_uBytes);
}
BENCHMARK(EnginePumpCycle);

}  // namespace
