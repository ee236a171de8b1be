// Chord analysis per note-on while up to 128 keys are held: the key map takes the key, the
// settling window runs out, the held keys are analysed and the result is sent. Each
// iteration releases one held key and strikes it again, so the held count stays fixed.
// "allocs" must stay 0: recognition never touches the heap while running.
#include <benchmark/benchmark.h>

#include "support/AllocCounter.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Modules/ChordRec/ChordRecognizer.h"

namespace {

class CNullHost : public IChordRecHost {
 public:
  void SendChord(DWORD dwChord, BYTE, int8_t) override { benchmark::DoNotOptimize(dwChord); }
  void SendChordKind1() override {}
  void SendChordAlways(DWORD dwChord, BYTE, int8_t) override { benchmark::DoNotOptimize(dwChord); }
  void PostChord(const std::atomic<DWORD>*) override {}
  void PutNote(BYTE, BYTE byKey, BYTE) override { benchmark::DoNotOptimize(byKey); }
  void FlushNotes() override {}
  int32_t GetLevelPeriodMs() override { return 10; }
  WORD GetPeriod() override { return m_wPeriod; }
  void SetPeriod(WORD wRuns) override { m_wPeriod = wRuns; }
  void Suspend(bool) override {}
  WORD m_wPeriod = 1;
};

void Key(CChordRecognizer& rRec, BYTE byCode, BYTE byKey, DWORD dwNow) {
  CLinkedEvent oEvent;
  oEvent.SetChnMsg(byCode, 0, byKey, 100);
  rRec.TakeEvents(&oEvent, &oEvent, dwNow);
}

// Arg 0: held keys (spread from key 24 upwards, chromatic from 128 on); arg 1: full-keyboard
// analysis.
void BM_ChordAnalysisPerNoteOn(benchmark::State& state) {
  const int nHeld = static_cast<int>(state.range(0));
  CChordAnalyzer::ResetLastFullKeyboardResult();
  CNullHost oHost;
  CChordRecognizer oRec(oHost);
  oRec.Init();
  BYTE abyItem[2] = {0, 1};
  if (state.range(1)) oRec.Configure(CChordRecognizer::cfgFullKeyboardOn, abyItem, 2, true);
  // A triad in the middle, then the other keys around it.
  const BYTE abyTriad[3] = {48, 52, 55};
  int nPressed = 0;
  for (BYTE byKey : abyTriad) {
    if (nPressed++ < nHeld) Key(oRec, EVSC_NOTEON, byKey, 0);
  }
  for (int iKey = 0; iKey < 128 && nPressed < nHeld; ++iKey) {
    if (iKey == 48 || iKey == 52 || iKey == 55) continue;
    Key(oRec, EVSC_NOTEON, BYTE(iKey), 0);
    ++nPressed;
  }
  oRec.Analyse();
  DWORD dwNow = 0;
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    dwNow += 2;
    Key(oRec, EVSC_NOTEOFF, 52, dwNow);
    Key(oRec, EVSC_NOTEON, 52, dwNow);
    oRec.Analyse();
  }
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChordAnalysisPerNoteOn)
    ->ArgNames({"held", "fullkb"})
    ->Args({3, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({128, 0})
    ->Args({3, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Args({128, 1});

}  // namespace
