// The arranger module in the running kernel, started through the host port with a dense
// fixture style (eight busy tracks, four variations) and Fixture Pop in its resource table:
// style activation (while stopped and at the bar line), the ticks that make a style's seek
// points, element change while playing, a chord change that switches the chord variation
// (also the first such change after the style is loaded), the steady pump tick at 250 BPM and
// the idle tick of the built-in configuration.
// Each reports percentiles of its iterations ("p50_us", "p99_us", "max_us"); "allocs" (heap
// allocations after warm-up) must stay 0. The activations, the seek points' ticks, the chord
// changes, the steady tick and the idle tick are also counted in instructions by
// "bench/count-instructions".
#include <benchmark/benchmark.h>

#include <vector>

#include "InstrCount.h"
#include "Percentiles.h"

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/Message.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"
#include "Varix/Libs/ArrLib/PatSeekPoints.h"
#include "Varix/Modules/Arranger/ArrangerModule.h"
#include "Varix/Modules/Arranger/RealTimeArrCmd.h"
#include "Varix/Modules/Arranger/StyleHandler.h"
#include "stylefix/DemoStyles.h"
#include "support/AllocCounter.h"

namespace {

namespace sf = stylefix;

constexpr uint32_t kQuarter = sf::kTicksPerQuarter;
constexpr uint32_t kBar = 4 * kQuarter;

// Sixteenth drums and percussion, eighth bass, and five four-voice accompaniments in eighths.
sf::CPatternStream DensePattern(uint8_t byTrack, uint32_t dwLength, uint8_t bySeed) {
  sf::CPatternStream oStream(dwLength);
  oStream.Control(0, 7, 100, byTrack);
  const bool bDrum = byTrack == sf::trkDrum || byTrack == sf::trkPercussion;
  const uint32_t dwStep = bDrum ? kQuarter / 4 : kQuarter / 2;
  for (uint32_t dwAt = 0; dwAt + dwStep <= dwLength; dwAt += dwStep) {
    const uint8_t byVelocity = static_cast<uint8_t>(70 + (dwAt / dwStep + bySeed) % 40);
    if (bDrum) {
      oStream.Note(dwAt, 42, byVelocity, dwStep / 2, byTrack);
      if (dwAt % kQuarter == 0) oStream.Note(dwAt, (dwAt / kQuarter) % 2 ? 38 : 36, 110, dwStep / 2, byTrack);
    } else if (byTrack == sf::trkBass) {
      oStream.Note(dwAt, (dwAt / dwStep) % 2 ? 43 : 36, byVelocity, dwStep - 16, byTrack);
    } else {
      for (uint8_t byKey : {60, 64, 67, 71}) oStream.Note(dwAt, byKey, byVelocity, dwStep - 16, byTrack);
    }
  }
  return oStream;
}

constexpr uint8_t kbyMinorType = 7;  // the minor chord types 7-11 play the second chord variation

// The dense chord variation of an element, written over the given chord.
uint16_t AddDenseChoVar(sf::CStyleBuilder& roBuilder, uint8_t bySeed, uint32_t dwReference) {
  const uint32_t dwLength = 2 * kBar;
  sf::SChoVarDesc tChoVar;
  for (uint8_t byTrack = 0; byTrack < sf::kNumTracks; ++byTrack) {
    const bool bDrum = byTrack == sf::trkDrum || byTrack == sf::trkPercussion;
    const sf::EPatKind eKind = bDrum ? sf::EPatKind::Drum : byTrack == sf::trkBass ? sf::EPatKind::Bass
                                                                                : sf::EPatKind::Accomp;
    roBuilder.AddPattern(tChoVar, eKind, byTrack, DensePattern(byTrack, dwLength, bySeed),
                         bDrum ? sf::kNoChord : dwReference);
  }
  tChoVar.oControl = sf::CStyleBuilder::StartAllControlTrack(dwLength, sf::kNumTracks);
  return roBuilder.AddChoVar(std::move(tChoVar));
}

// Variation 1 plays a second chord variation (written over A minor) for the minor chords.
sf::CStyleBuilder MakeDenseStyle() {
  sf::CStyleBuilder oBuilder;
  oBuilder.Header().adwTransposeEnable = {0, 0, 1, 1, 1, 1, 1, 1};
  oBuilder.Header().adwGlueNotesMode = {0, 0, 2, 2, 2, 2, 2, 2};
  for (uint8_t byElem = sf::elemVariation1; byElem <= sf::elemVariation4; ++byElem) {
    sf::SElementDesc& rtElem = oBuilder.Element(static_cast<sf::EStyElem>(byElem));
    rtElem.byNumerator = 4;
    rtElem.byDenomExp = 2;
    rtElem.ahChoVar[0] = AddDenseChoVar(oBuilder, byElem, sf::MakeChord(0, 2, 0));
    if (byElem == sf::elemVariation1) {
      rtElem.ahChoVar[1] = AddDenseChoVar(oBuilder, 7, sf::MakeChord(9, kbyMinorType, 0));
      for (uint8_t byType = kbyMinorType; byType <= 11; ++byType) rtElem.abyChordTable[byType] = 1;
    }
  }
  return oBuilder;
}

struct SHarness {
  SHarness() {
    m_abyDense = MakeDenseStyle().Build();
    m_abyPop = sf::MakePopStyle().Build();
    m_atEntries[0] = {m_abyDense.data(), DWORD(m_abyDense.size()), nullptr};
    m_atEntries[1] = {m_abyPop.data(), DWORD(m_abyPop.size()), nullptr};
    CKernelHostPort::Instance().Start(SEngineStartParams{m_atEntries, 2, 16});
    m_poModule = static_cast<CArrangerModule*>(CKernel::GetModules()->FindModule("Arranger"));
  }
  static SHarness& Get() {
    static SHarness* s_po = new SHarness();  // the kernel starts once per process
    return *s_po;
  }
  static void Put(std::initializer_list<BYTE> il) {
    for (BYTE by : il) CKernelHostPort::Instance().PutMidiInByte(by);
  }
  void Tick() { CKernelHostPort::Instance().Tick(m_dwNow += 2); }
  void Run(DWORD dwMs) {
    for (DWORD dw = 0; dw < dwMs; dw += 2) {
      Tick();
      Drain();
    }
  }
  // The bytes the engine wrote, dropped.
  size_t Drain() {
    size_t u = 0;
    for (; CKernelHostPort::Instance().GetMidiOutCount() > 0; ++u) CKernelHostPort::Instance().GetMidiOutByte();
    return u;
  }
  int Value(BYTE byKind, uintptr_t uValue) {
    CMessage oMsg;
    oMsg.SetValue(byKind, 0);
    oMsg.m_uPayload = uValue;
    return m_poModule->GetRealTimeCommands()->Exec(oMsg);
  }
  int Data(BYTE byKind, BYTE* pbyData, WORD wLength) {
    CMessage oMsg;
    oMsg.SetData(byKind, pbyData, wLength);
    return m_poModule->GetRealTimeCommands()->Exec(oMsg);
  }
  int Select(BYTE byColumn) {
    BYTE aby[3] = {0, 0, byColumn};
    Data(arrSetStyle, aby, 3);
    return aby[0];
  }
  void SetTempo(DWORD dwBpm) {
    BYTE aby[3] = {1, BYTE(dwBpm & 0xFF), BYTE(dwBpm >> 8)};
    Data(arrSettings, aby, 3);
  }
  CStyleHandler& Handler() { return *m_poModule->GetStyleHandler(); }
  // Loaded, running and sounding from variation 1 at the tempo.
  void Play(DWORD dwBpm) {
    if (Handler().IsStyleActive()) Value(arrStop, 0);
    Select(0);
    SetTempo(dwBpm);
    Value(arrStartNow, 0);
    Run(200);
    if (!m_bChordHeld) {  // C major on channel 1, held from here on, so that every track sounds
      for (BYTE byKey : {48, 52, 55}) Put({0x90, byKey, 100});
      m_bChordHeld = true;
    }
    Run(2000);
  }

  std::vector<uint8_t> m_abyDense, m_abyPop;
  ResManAdapter::SResEntry m_atEntries[2] = {};
  CArrangerModule* m_poModule = nullptr;
  DWORD m_dwNow = 0;
  bool m_bChordHeld = false;
};


// A style selected while stopped is activated at once: the style read in place, the tempo,
// the signals and the application's meter calls; its seek points are made in the ticks after.
void BM_StyleActivation(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  if (ro.Handler().IsStyleActive()) ro.Value(arrStop, 0);
  for (BYTE by = 0; by < 4; ++by) ro.Select(by & 1);  // warm-up
  benchstats::CPercentiles oTimes;
  BYTE byColumn = 0;
  static benchinstr::CRegion s_oRegion("style_activation");
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) {
    oTimes.Time([&] { s_oRegion.Count([&] { benchmark::DoNotOptimize(ro.Select(byColumn ^= 1)); }); });
    ro.Drain();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  oTimes.Report(roState);
}
BENCHMARK(BM_StyleActivation);

// The pump's ticks while a style's seek points are made: the dense style selected again while
// stopped and started at 250 BPM over the held chord; each tick until its points are made is
// one operation ("ticks_per_load": how many that takes).
void BM_StyleSeekPointsTick(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  ro.Play(250);
  CPatSeekPoints& roPoints = CPatSeekPoints::Shared();
  const auto fnLoad = [&] {
    ro.Value(arrStop, 0);
    ro.Run(20);
    ro.Select(0);
    ro.Value(arrStartNow, 0);
  };
  fnLoad();
  static benchinstr::CRegion s_oRegion("style_seek_points_tick");
  benchstats::CPercentiles oTimes;
  size_t uAllocs = 0, uLoads = 1, uTicks = 0;
  for (auto _ : roState) {
    if (!roPoints.IsBuilding()) {
      roState.PauseTiming();
      fnLoad();
      ++uLoads;
      roState.ResumeTiming();
    }
    const size_t uBefore = test::HeapAllocations();
    oTimes.Time([&] { s_oRegion.Count([&] { ro.Tick(); }); });
    uAllocs += test::HeapAllocations() - uBefore;
    ro.Drain();
    ++uTicks;
  }
  roState.counters["allocs"] = double(uAllocs);
  roState.counters["ticks_per_load"] = double(uTicks) / double(uLoads);
  oTimes.Report(roState);
}
BENCHMARK(BM_StyleSeekPointsTick);

// The pump's ticks around a style change at the bar line: the dense style playing at 120 BPM
// over the held chord, Fixture Pop and the dense style selected in turn after the third beat;
// the ticks of the last few milliseconds before the bar line and the one that activates the
// style are counted (the maximum is that one's: the old style's notes ended, the new one
// read, started and its chord's notes on again).
void BM_StyleActivationAtBar(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  ro.Play(120);
  CMetronome& roBeat = ro.Handler().Metronome();
  const auto fnTicksToBar = [&] {
    return roBeat.GetTimeSign().GetMeasureLength() - roBeat.CalcInMeasTick(roBeat.GetCurrentTick());
  };
  static benchinstr::CRegion s_oRegion("style_activation_at_bar");
  benchstats::CPercentiles oTimes;
  size_t uAllocs = 0;
  BYTE byColumn = 0;
  for (auto _ : roState) {
    roState.PauseTiming();
    while (fnTicksToBar() < 3 * kQuarter) ro.Run(2);
    while (fnTicksToBar() > 3 * kQuarter / 4) ro.Run(2);
    ro.Select(byColumn ^= 1);  // activated at the bar line
    while (fnTicksToBar() > 8) ro.Run(2);
    roState.ResumeTiming();
    const CStyleHandler::CStyleExtraData* pkoActive = &ro.Handler().ActiveSlot();
    for (int i = 0; i < 50 && &ro.Handler().ActiveSlot() == pkoActive; ++i) {
      const size_t uBefore = test::HeapAllocations();
      oTimes.Time([&] { s_oRegion.Count([&] { ro.Tick(); }); });
      uAllocs += test::HeapAllocations() - uBefore;
      ro.Drain();
    }
  }
  roState.counters["allocs"] = double(uAllocs);
  oTimes.Report(roState);
}
BENCHMARK(BM_StyleActivationAtBar)->Iterations(40);  // each waits for a bar line untimed

// Variation 1 and 2 in turn, pressed and released early in the bar while the dense style
// plays with a chord, so the change is at once: every track's notes off, the element and its
// chord variation read, the position carried over, glued notes on again.
void BM_ElementChange(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  ro.Play(120);
  BYTE byElem = 0;
  auto fnChange = [&] {
    byElem ^= 1;
    ro.Value(arrElemPress, byElem);
    ro.Value(arrElemRelease, byElem);
  };
  // Back to the bar line, then far enough in that the bar's first notes sound.
  auto fnToEarlyInTheBar = [&] {
    ro.Value(arrRestartMeasure, 0);
    ro.Run(100);
  };
  for (int i = 0; i < 4; ++i) {  // warm-up
    fnChange();
    fnToEarlyInTheBar();
  }
  benchstats::CPercentiles oTimes;
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) {
    oTimes.Time(fnChange);
    roState.PauseTiming();
    fnToEarlyInTheBar();
    roState.ResumeTiming();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  oTimes.Report(roState);
}
BENCHMARK(BM_ElementChange);

// CStyBase::SetChord while the dense style plays variation 1, C major and A minor in turn, so
// that every change switches the chord variation: the tracks' controllers reset, the other
// chord variation read, every pattern sought to the play position and the glue applied.
// Between changes the kernel runs, untimed, for 98 ms, so that the changes fall all over the
// two bars.
void BM_StyleChordChange(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  ro.Play(120);
  CStyle& roStyle = ro.Handler().Style();
  const CChord aoChords[2] = {CChord(static_cast<CChord::EChordType>(kbyMinorType), 9, 9, 0),
                              CChord(static_cast<CChord::EChordType>(0), 0, 0, 0)};
  unsigned u = 0;
  auto fnChange = [&] { roStyle.SetChord(aoChords[u++ & 1], 0); };
  for (int i = 0; i < 4; ++i) {  // warm-up
    fnChange();
    ro.Run(98);
  }
  static benchinstr::CRegion s_oRegion("style_chord_change");
  benchstats::CPercentiles oTimes;
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) {
    oTimes.Time([&] { s_oRegion.Count(fnChange); });
    roState.PauseTiming();
    ro.Run(98);
    roState.ResumeTiming();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  oTimes.Report(roState);
  ro.Handler().SetChord(aoChords[1].GetWord(), 0);  // the chord the held keys give
}
BENCHMARK(BM_StyleChordChange);

// The first change into a chord variation after the style is loaded: the dense style selected
// again while stopped (its pools read afresh, so nothing derived from the last load is left),
// started under one chord and, somewhere in its two bars, changed to the chord of the other
// chord variation of variation 1: in turn from C major into A minor and from A minor into
// C major. The style's other chord variation has not played since the load.
void BM_StyleFirstChordChange(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  ro.Play(120);  // the held C major from here on
  const CChord aoChords[2] = {CChord(static_cast<CChord::EChordType>(0), 0, 0, 0),
                              CChord(static_cast<CChord::EChordType>(kbyMinorType), 9, 9, 0)};
  static benchinstr::CRegion s_oRegion("style_first_chord_change");
  benchstats::CPercentiles oTimes;
  size_t uAllocs = 0;  // in the changes alone: the loads are not measured
  unsigned u = 0;
  for (auto _ : roState) {
    roState.PauseTiming();
    const CChord& rkoFrom = aoChords[u & 1];
    const CChord& rkoTo = aoChords[(u + 1) & 1];
    ro.Value(arrStop, 0);
    ro.Run(20);
    ro.Handler().SetChord(rkoFrom.GetWord(), 0);
    ro.Select(0);
    ro.Value(arrStartNow, 0);
    ro.Run(100 + (u * 394) % 3900);  // all over the two bars
    CStyle& roStyle = ro.Handler().Style();
    ++u;
    roState.ResumeTiming();
    const size_t uBefore = test::HeapAllocations();
    oTimes.Time([&] { s_oRegion.Count([&] { roStyle.SetChord(rkoTo, 0); }); });
    uAllocs += test::HeapAllocations() - uBefore;
  }
  ro.Handler().SetChord(aoChords[0].GetWord(), 0);  // the chord the held keys give
  roState.counters["allocs"] = double(uAllocs);
  oTimes.Report(roState);
}
BENCHMARK(BM_StyleFirstChordChange);

// One 2 ms pump tick of the dense style at 250 BPM (about 192 ticks a second, eight tracks).
void BM_SteadyTick250Bpm(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  ro.Play(250);
  ro.Run(4000);  // loops of every pattern
  benchstats::CPercentiles oTimes;
  const size_t uBefore = test::HeapAllocations();
  size_t uBytes = 0;
  static benchinstr::CRegion s_oRegion("steady_tick_250bpm");
  for (auto _ : roState) {
    oTimes.Time([&] { s_oRegion.Count([&] { ro.Tick(); }); });
    uBytes += ro.Drain();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  roState.counters["bytes_out_per_s"] = benchmark::Counter(double(uBytes) / (roState.iterations() * 0.002));
  oTimes.Report(roState, true);
}
BENCHMARK(BM_SteadyTick250Bpm);

// One 2 ms pump tick of the built-in configuration (MIDI in, chord recognition, translator,
// arranger and MIDI out, with the styles of the resource table) while nothing plays and
// nothing comes in: what every tick costs at the least.
void BM_IdleTickBuiltIn(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  if (ro.Handler().IsStyleActive()) ro.Value(arrStop, 0);
  ro.Run(1000);
  static benchinstr::CRegion s_oRegion("idle_tick_builtin");
  benchstats::CPercentiles oTimes;
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) {
    oTimes.Time([&] { s_oRegion.Count([&] { ro.Tick(); }); });
    ro.Drain();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  oTimes.Report(roState, true);
}
BENCHMARK(BM_IdleTickBuiltIn);

}  // namespace
