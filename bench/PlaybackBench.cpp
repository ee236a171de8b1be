// Chord-following playback in the running kernel (the playback kit of the tests): a dense
// chord variation of 8 accompaniment tracks, each a 4-note chord struck every sixteenth and
// held a quarter. The worst chord change re-chords and seeks every pattern late in its pass
// (tick 2600 of 3072) and glues 16 sounding notes per track; the steady tick is one 2 ms
// engine pump tick of the same variation. "allocs" counts heap allocations after warm-up
// and must stay 0. Between chord changes the kernel runs, untimed, past the next events, so
// that the timer reclaims the slots that moving running patterns leaves behind, and the
// player goes back to tick 2600. The chord change reports p50, p99 and max per change, and
// is counted in instructions by "bench/count-instructions"; it ends with the change's bytes in
// the engine's MIDI out buffer (the pump drains them untimed).
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>

#include "BenchPlayback.h"
#include "InstrCount.h"
#include "Percentiles.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "support/AllocCounter.h"

namespace {

namespace sf = stylefix;

constexpr unsigned kuTracks = 8;
constexpr TTICK kLength = 3072;
constexpr TTICK kStep = 96;
constexpr TTICK kHold = 384;

// Each step strikes the chord an octave above the previous one, over four octaves from one
// below the written chord, each track a step ahead of the previous. A note ends on the tick
// where its key is struck again; its note-off comes first there, as it was added first.
sf::CPatternStream DensePattern(unsigned uTrack) {
  static const BYTE kabyChord[4] = {60, 64, 67, 71};
  sf::CPatternStream oStream(kLength);
  oStream.Control(0, 7, 100);
  for (TTICK t = 0; t + kHold < kLength; t += kStep)
    for (BYTE byVoice : kabyChord) oStream.Note(t, BYTE(byVoice - 12 + 12 * ((t / kStep + uTrack) % 4)), 90, kHold);
  return oStream;
}

// One chord variation (recorded over C major 7) playing a dense accompaniment pattern on
// each of the eight tracks, under C major 7, glue mode 2 on every track and the style's key
// ranges off. The kernel is started once per process.
benchplayback::CHarness& Harness() {
  static benchplayback::CHarness* s_po = [] {
    sf::CStyleBuilder oBuilder;
    sf::SChoVarDesc tChoVar;
    for (unsigned u = 0; u < kuTracks; ++u)
      oBuilder.AddPattern(tChoVar, sf::EPatKind::Accomp, uint8_t(u), DensePattern(u), sf::MakeChord(0, 2, 0));
    tChoVar.oControl = sf::CStyleBuilder::StartAllControlTrack(kLength, kuTracks);
    return new benchplayback::CHarness(
        oBuilder, std::move(tChoVar), CChord(static_cast<CChord::EChordType>(2), 0, 0, 0),
        [](playback::CStyleOwner& ro) { std::memset(ro.m_abyKeyRangeEnable, 0, sizeof ro.m_abyKeyRangeEnable); },
        [](playback::CStyleOwner& ro) {
          for (unsigned u = 0; u < kuTracks; ++u) ro.Router().GetArrTrack(u)->SetGlueMode(2);
        });
  }();
  return *s_po;
}

constexpr TTICK kChangeAt = 2600;

void Reposition(playback::CStyleOwner& roOwner) {
  CVariator& roPlayer = roOwner.Player();
  roPlayer.Pause(0);
  roOwner.SeekTo(kChangeAt);
  roPlayer.Start(CSeqBase::startNow);
}

void BM_WorstChordChange(benchmark::State& roState) {
  playback::CStyleOwner& roOwner = Harness().Owner();
  const CChord aoChords[2] = {CChord(static_cast<CChord::EChordType>(2), 5, 5, 0),
                              CChord(static_cast<CChord::EChordType>(2), 0, 0, 0)};
  unsigned u = 0;
  Reposition(roOwner);
  for (int i = 0; i < 4; ++i) roOwner.ChangeChord(aoChords[u++ & 1]);  // warm-up
  size_t uHeld = 0;
  for (unsigned t = 0; t < kuTracks; ++t) uHeld += roOwner.Router().GetArrTrack(t)->GetNoteTransposer().GetCount();
  static benchinstr::CRegion s_oRegion("worst_chord_change");
  benchstats::CPercentiles oTimes;
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) {
    // Up to the bytes in the engine's MIDI out buffer; the pump's drain of them is not timed.
    oTimes.Time([&] {
      s_oRegion.Count([&] {
        roOwner.ChangeChordUnflushed(aoChords[u++ & 1]);
        roOwner.Handler().CSeqHandler::FlushRouter();
      });
    });
    roState.PauseTiming();
    roOwner.FlushChordChange();
    playback::RunUntil(playback::WheelTick() + kStep + 4);
    Reposition(roOwner);
    roState.ResumeTiming();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  roState.counters["held_keys"] = double(uHeld);
  oTimes.Report(roState);
}
BENCHMARK(BM_WorstChordChange);

void BM_SteadyTick8DenseTracks(benchmark::State& roState) {
  Harness();
  for (int i = 0; i < 3000; ++i) CKernelHostPort::Instance().Tick(playback::NextHostTime());  // a loop and more
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) CKernelHostPort::Instance().Tick(playback::NextHostTime());
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
}
BENCHMARK(BM_SteadyTick8DenseTracks);

}  // namespace
