// Per-event cost of a router track: tracing note-on/note-off while 128 keys are held, and
// setting controllers. "allocs" must stay 0: the event path never touches the heap.
#include <benchmark/benchmark.h>

#include "support/AllocCounter.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"

namespace {

// Goes into the track's constructor and into each message's channel field, so the events carry the
// same number as the track or tracer that gets them.
constexpr BYTE kTrack = 2;

// The event comes from the pool and goes straight into PutAndSend; it is released later through
// the list that TakePending returns.
CLinkedEvent* NewMsg(BYTE byCode, BYTE byData1, BYTE byData2) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(byCode, kTrack, byData1, byData2);
  return poEvent;
}

// Strikes keys 0 to 127 with no note-off, so they stay held for the timed loop. The pending events
// are freed here, before measuring starts.
void HoldAllKeys(CTrackBase& roTrack) {
  for (unsigned k = 0; k < 128; ++k) roTrack.PutAndSend(NewMsg(EVSC_NOTEON, static_cast<BYTE>(k), 100));
  CLinkedEvent::FreeListChMsg(roTrack.TakePending());
}

// Reports the total over the whole timed loop, not a mean per iteration, so even a single
// allocation shows. uBefore has to be read after the setup.
void ReportAllocs(benchmark::State& state, std::size_t uBefore) {
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
}

// Router path: pool events through the put handlers and the send filter, released as a
// flush would release them.
void BM_TrackNoteOnOff128Held(benchmark::State& state) {
  CTrackBase oTrack(kTrack);
  // Set before the keys go down, so held and timed notes meet the same transposition.
  oTrack.SetMasterTranspose(3);
  HoldAllKeys(oTrack);
  unsigned k = 0;
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    const BYTE byKey = static_cast<BYTE>(k++ & 0x7F);
    oTrack.PutAndSend(NewMsg(EVSC_NOTEON, byKey, 90));
    oTrack.PutAndSend(NewMsg(EVSC_NOTEOFF, byKey, 0));
    // Taken in each iteration, so pending events do not pile up from one pass to the next.
    CLinkedEvent::FreeListChMsg(oTrack.TakePending());
  }
  ReportAllocs(state, uBefore);
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_TrackNoteOnOff128Held);

// Tracer alone: a held key struck again and released (redundancy up and down).
void BM_TracerNoteOnOff128Held(benchmark::State& state) {
  CNoteTracerTransposer oTracer(kTrack);
  oTracer.SetTransposition(3);
  // One event on the stack serves all strikes; only its key changes, which keeps the pool out of
  // this measurement.
  CLinkedEvent oNoteOn;
  oNoteOn.SetChnMsg(EVSC_NOTEON, kTrack, 0, 100);
  for (unsigned k = 0; k < 128; ++k) {
    oNoteOn.ModifyData1(static_cast<BYTE>(k));
    oTracer.TraceNoteOn(oNoteOn);
  }
  unsigned k = 0;
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    // Wraps at 128, so k = 130 gives key 2. The setup holds each of these keys already, and the
    // note-off takes back just the second strike.
    const BYTE byKey = static_cast<BYTE>(k++ & 0x7F);
    oNoteOn.ModifyData1(byKey);
    benchmark::DoNotOptimize(oTracer.TraceNoteOn(oNoteOn));
    benchmark::DoNotOptimize(oTracer.TraceNoteOff(byKey));
  }
  ReportAllocs(state, uBefore);
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_TracerNoteOnOff128Held);

// Tracer alone, 127 keys held: the 128th is inserted and removed (append and gap fill).
void BM_TracerNoteOnOffInsertRemove(benchmark::State& state) {
  CNoteTracerTransposer oTracer(kTrack);
  CLinkedEvent oNoteOn;
  oNoteOn.SetChnMsg(EVSC_NOTEON, kTrack, 0, 100);
  // Starts at 1 to leave key 0 free for the timed loop.
  for (unsigned k = 1; k < 128; ++k) {
    oNoteOn.ModifyData1(static_cast<BYTE>(k));
    oTracer.TraceNoteOn(oNoteOn);
  }
  // Set once, as the loop uses no other key; each pass ends with the same 127 keys held.
  oNoteOn.ModifyData1(0);
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(oTracer.TraceNoteOn(oNoteOn));
    benchmark::DoNotOptimize(oTracer.TraceNoteOff(0));
  }
  ReportAllocs(state, uBefore);
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_TracerNoteOnOffInsertRemove);

void BM_TrackControlChange(benchmark::State& state) {
  CTrackBase oTrack(kTrack);
  unsigned u = 0;
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    // The low seven bits choose the controller, the next seven its value: u = 300 gives controller
    // 44, value 2. A controller comes round again after 128 steps with a different value.
    oTrack.PutAndSend(NewMsg(EVSC_CTRL_CHANGE, static_cast<BYTE>(u & 0x7F), static_cast<BYTE>((u >> 7) & 0x7F)));
    ++u;
    CLinkedEvent::FreeListChMsg(oTrack.TakePending());
  }
  ReportAllocs(state, uBefore);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackControlChange);

void BM_CtrlTracerSetCtrl(benchmark::State& state) {
  CControllerTracer oTracer;
  unsigned u = 0;
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    // Same number and value pattern as in the track benchmark, but with no event or send path
    // around it.
    oTracer.SetCtrl(static_cast<BYTE>(u & 0x7F), static_cast<BYTE>((u >> 7) & 0x7F));
    ++u;
    // SetCtrl's result is not used here, so this makes the compiler treat the tracer's writes as
    // needed.
    benchmark::ClobberMemory();
  }
  ReportAllocs(state, uBefore);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CtrlTracerSetCtrl);

}  // namespace
