#include <benchmark/benchmark.h>

#include "InstrCount.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "support/AllocCounter.h"

// 512 bytes of note traffic through the host port, MIDI in to MIDI out, in one tick; also
// counted in instructions by "bench/count-instructions".
namespace {
const char kMidiInParam[3][32] = {"MIDIBufferRXDriver", "MIDIBufferTXDriver", ""};
const char kMidiOutParam[4][32] = {"MIDIBufferTXDriver", "", "", ""};
const SUserModuleDesc kModules[] = {
    {"MidiInModule", "MidiIn", kMidiInParam}, {"MidiOutModule", "MidiOut", kMidiOutParam}, {nullptr, nullptr, nullptr}};
const BYTE kPairs[1][2] = {{0, 0}};
const SRouterTrackLink kLinks[] = {{"MidiIn", "MidiOut", 1, kPairs, 1}, {nullptr, nullptr, 0, nullptr, 0}};
SKernelConfig g_oConfig = {};

void HostPortNotesInToOut(benchmark::State& roState) {
  g_oConfig.m_apEntries[SKernelConfig::kUserModules] = kModules;
  g_oConfig.m_apEntries[SKernelConfig::kRouterTrackLinks] = kLinks;
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  if (!roPort.IsStarted()) roPort.StartConfigured(SEngineStartParams{nullptr, 0, 0}, g_oConfig, nullptr);
  DWORD dwNow = 0;
  // 512 bytes: running-status note-on / note-off pairs on channel 1 (status + 255 pairs + 1),
  // handed over and drained in one call each, as a pump cycle moves them.
  BYTE abyIn[512];
  abyIn[0] = 0x90;
  for (int i = 0; i < 511; ++i) abyIn[i + 1] = BYTE(i & 1 ? ((i >> 1) & 1 ? 0 : 100) : 40 + ((i >> 2) & 31));
  BYTE abyOut[4096];
  auto Pump = [&] {
    roPort.PutMidiInBytes(abyIn, 512);
    roPort.Tick(dwNow += 2);
    const int nCount = roPort.GetMidiOutBytes(abyOut, int(sizeof abyOut));
    benchmark::DoNotOptimize(abyOut);
    return nCount;
  };
  for (int i = 0; i < 10; ++i) Pump();  // warm-up: pools and tracer state settle
  if (Pump() != 255 * 3) roState.SkipWithError("the notes did not come out whole");
  const std::size_t uBefore = test::HeapAllocations();
  static benchinstr::CRegion s_oRegion("midi_512_bytes_in_out");
  for (auto _ : roState) s_oRegion.Count([&] { benchmark::DoNotOptimize(Pump()); });
  roState.counters["allocs_per_tick"] =
      benchmark::Counter(double(test::HeapAllocations() - uBefore) / double(roState.iterations()));
  roState.SetBytesProcessed(int64_t(roState.iterations()) * 512);
}
BENCHMARK(HostPortNotesInToOut);

// The same traffic one byte a call, as the per-byte entry points move it.
void HostPortNotesInToOutByteByByte(benchmark::State& roState) {
  g_oConfig.m_apEntries[SKernelConfig::kUserModules] = kModules;
  g_oConfig.m_apEntries[SKernelConfig::kRouterTrackLinks] = kLinks;
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  if (!roPort.IsStarted()) roPort.StartConfigured(SEngineStartParams{nullptr, 0, 0}, g_oConfig, nullptr);
  DWORD dwNow = 0;
  auto Pump = [&] {
    roPort.PutMidiInByte(0x90);
    for (int i = 0; i < 511; ++i) roPort.PutMidiInByte(BYTE(i & 1 ? ((i >> 1) & 1 ? 0 : 100) : 40 + ((i >> 2) & 31)));
    roPort.Tick(dwNow += 2);
    int nOut = 0;
    while (roPort.GetMidiOutCount() > 0) nOut += roPort.GetMidiOutByte() & 1;
    return nOut;
  };
  for (int i = 0; i < 10; ++i) Pump();
  for (auto _ : roState) benchmark::DoNotOptimize(Pump());
  roState.SetBytesProcessed(int64_t(roState.iterations()) * 512);
}
BENCHMARK(HostPortNotesInToOutByteByByte);
}  // namespace
