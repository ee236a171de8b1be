// Cost of the track arrangements: one pattern note through each arrangement, and the worst
// chord change: glue notes re-pitching a full chord track whose every held pattern note is
// traced again under the new chord. "allocs" must stay 0 after warm-up.
#include <benchmark/benchmark.h>

#include "support/AllocCounter.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/ArrOwner.h"
#include "Varix/Libs/ArrLib/ArrTestOwner.h"
#include "Varix/Libs/ArrLib/ArrgmAccompTrk.h"
#include "Varix/Libs/ArrLib/ArrgmBassTrk.h"
#include "Varix/Libs/ArrLib/ArrgmDrumTrk.h"
#include "Varix/Libs/ArrLib/ArrTrackBase.h"

namespace {

constexpr BYTE kTrack = 3;

CChord Chord(int nType, int nRoot, int nTension = 0) {
  return CChord(static_cast<CChord::EChordType>(nType), static_cast<BYTE>(nRoot), static_cast<BYTE>(nRoot),
                static_cast<BYTE>(nTension));
}

// The pattern player's answers: C7 with a ninth, written over C major, drums unmapped.
class CBenchOwner : public arrtest::CTestArrOwner {
 public:
  CBenchOwner() {
    m_tRemap = {0, 1, 2};
    m_tArrange.m_oChord = Chord(12, 0, 2);
    m_oPrevChord = m_tArrange.m_oChord;
    m_oOrigChord = Chord(0, 0);
  }
};

void ReportAllocs(benchmark::State& state, std::size_t uBefore) {
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
}

// One NOTE ON through the arrangement; the event and what it gained go back to the pool.
template <typename TArrangement>
void BM_NoteThroughArrangement(benchmark::State& state) {
  CBenchOwner oOwner;
  TArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  unsigned uKey = 0;
  CLinkedEvent::FreeListChMsg(CEventPool::GetNewEvent());
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    CLinkedEvent* poEvent = CEventPool::GetNewEvent();
    poEvent->SetChnMsg(EVSC_NOTEON, kTrack, static_cast<BYTE>(36 + (uKey++ % 48)), 100);
    benchmark::DoNotOptimize(oArrangement.ProcessNoteOn(*poEvent));
    CLinkedEvent::FreeListChMsg(poEvent);
  }
  ReportAllocs(state, uBefore);
}
BENCHMARK_TEMPLATE(BM_NoteThroughArrangement, CAccompTrackArrangement);
BENCHMARK_TEMPLATE(BM_NoteThroughArrangement, CBassTrackArrangement);
BENCHMARK_TEMPLATE(BM_NoteThroughArrangement, CDrumTrackArrangement);

// A chord change on a chord track holding state.range(0) pattern notes: prepare the glue,
// re-chord, trace every held pattern note under the new chord (what the seek of a pattern
// does), build the glue list and queue it. Chords alternate so that every change moves
// most notes (C7 with ninth, A minor, F# seven flat five with ninth and eleventh).
void BM_GlueChordChange(benchmark::State& state) {
  const int nNotes = static_cast<int>(state.range(0));
  CBenchOwner oOwner;
  CAccompTrackArrangement oArrangement;
  oArrangement.SetOwner(&oOwner);
  CArrTrackBase oTrack(kTrack);
  const CChord akoChords[] = {Chord(12, 0, 2), Chord(7, 9), Chord(13, 6, 10)};
  auto TracePattern = [&] {
    for (int n = 0; n < nNotes; ++n) {
      CLinkedEvent* poEvent = CEventPool::GetNewEvent();
      poEvent->SetChnMsg(EVSC_NOTEON, kTrack, static_cast<BYTE>(20 + n), 100);
      oArrangement.ProcessNoteOn(*poEvent);
      for (CLinkedEvent* po = poEvent; po; po = po->Next()) oTrack.GetNoteTransposer().TraceNoteOn(*po);
      CLinkedEvent::FreeListChMsg(poEvent);
    }
  };
  TracePattern();
  unsigned uChord = 0;
  auto ChangeChord = [&] {
    oTrack.PrepareGlue();
    oArrangement.SetChord(akoChords[uChord++ % 3], 64, 0);
    TracePattern();
    oTrack.ApplyGlueNotes();
    if (CLinkedEvent* poSent = oTrack.TakePending()) CLinkedEvent::FreeListChMsg(poSent);
  };
  for (int n = 0; n < 6; ++n) ChangeChord();  // warm-up: buffers reach their size
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) ChangeChord();
  ReportAllocs(state, uBefore);
  state.counters["held"] = static_cast<double>(oTrack.GetNoteTransposer().GetCount());
}
BENCHMARK(BM_GlueChordChange)->Arg(8)->Arg(32)->Arg(96);

}  // namespace
