// Cost of a guitar track through its pattern player in the running kernel (the playback kit
// of the tests): one guitar pattern of strums every eighth note (fast down, fast up, down and
// the slow up strum that starts 30 ticks early, in turn), read through the look-ahead,
// played by the guitar arrangement's engine over G on all six strings and sent through the
// arranger router and MIDI out. One iteration is one 2 ms engine pump tick. "allocs" counts
// heap allocations after warm-up and must stay 0.
#include <benchmark/benchmark.h>

#include <utility>

#include "BenchPlayback.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "support/AllocCounter.h"

namespace {

namespace sf = stylefix;

constexpr TTICK kLength = 3072;
constexpr TTICK kEighth = 192;
constexpr BYTE kVoicingKey = 12;  // velocity 1: position 0, all six strings

sf::CPatternStream StrumPattern() {
  static const BYTE kabyStrums[4] = {25, 27, 24, 31};  // direct key layout: table indices
  sf::CPatternStream oStream(kLength);
  oStream.NoteOn(0, kVoicingKey, 1);
  unsigned uStrum = 0;
  for (TTICK t = 0; t < kLength; t += kEighth) oStream.Note(t, kabyStrums[uStrum++ & 3], 100, kEighth / 2);
  return oStream;
}

// One chord variation playing one guitar pattern (written over C major, direct key layout)
// on accompaniment 2, over G. The kernel is started once per process.
benchplayback::CHarness& Harness() {
  static benchplayback::CHarness* s_po = [] {
    sf::CStyleBuilder oBuilder;
    sf::SChoVarDesc tChoVar;
    oBuilder.AddPattern(tChoVar, sf::EPatKind::Guitar, sf::trkAccomp2, StrumPattern(), sf::MakeChord(0, 0, 0), 1);
    tChoVar.oControl = sf::CStyleBuilder::StartAllControlTrack(kLength, 1);
    return new benchplayback::CHarness(oBuilder, std::move(tChoVar), CChord(static_cast<CChord::EChordType>(0), 7, 7, 0),
                                       nullptr, nullptr);
  }();
  return *s_po;
}

void BM_GuitarPlayerSteadyTick(benchmark::State& roState) {
  playback::CStyleOwner& roOwner = Harness().Owner();
  // Warm-up: a loop and more, with the strings it sounds counted (channel 13).
  roOwner.Handler().m_bRecord = true;
  for (int i = 0; i < 3000; ++i) CKernelHostPort::Instance().Tick(playback::NextHostTime());
  roOwner.Handler().m_bRecord = false;
  size_t uStrings = 0;
  for (const playback::SMidi& rkMsg : roOwner.Handler().m_vOut) uStrings += rkMsg.m_byStatus == 0x9C;
  roOwner.Handler().m_vOut.clear();
  roState.counters["warmup_strings"] = double(uStrings);
  const size_t uBefore = test::HeapAllocations();
  const TTICK tFrom = playback::WheelTick();
  for (auto _ : roState) CKernelHostPort::Instance().Tick(playback::NextHostTime());
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  roState.counters["wheel_ticks"] = double(playback::WheelTick() - tFrom) / double(roState.iterations());
}
BENCHMARK(BM_GuitarPlayerSteadyTick);

}  // namespace
