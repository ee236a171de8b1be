// Cost of the real-time pools in steady state: an event taken and returned, a data buffer
// taken and returned (pool block and shared copy on write), a preallocated object taken and
// returned. Each reports the heap allocations seen while it ran, which must be 0.
#include <benchmark/benchmark.h>

#include "support/AllocCounter.h"
#include "Varix/Kernel/RTEvents/EvBuffer.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/Prealloc.h"

namespace {

void ReportAllocations(benchmark::State& state, std::size_t uBefore) {
  state.counters["heap_allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
}

void BM_EventGetFree(benchmark::State& state) {
  CLinkedEvent::FreeListChMsg(CEventPool::GetNewEvent());  // pool built before counting
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    CLinkedEvent* poEvent = CEventPool::GetNewEvent();
    poEvent->SetChnMsg(EVSC_NOTEON, 0, 60, 100);
    benchmark::DoNotOptimize(poEvent);
    CLinkedEvent::FreeListChMsg(poEvent);
  }
  ReportAllocations(state, uBefore);
}
BENCHMARK(BM_EventGetFree);

// A list of 16 channel events returned in one step.
void BM_EventList16GetFree(benchmark::State& state) {
  CLinkedEvent::FreeListChMsg(CEventPool::GetNewEvent());
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    CLinkedEvent* poHead = CEventPool::GetNewEvent();
    poHead->SetChnMsg(EVSC_NOTEON, 0, 60, 100);
    for (int i = 1; i < 16; ++i) {
      CLinkedEvent* poEvent = CEventPool::GetNewEvent();
      poEvent->SetChnMsg(EVSC_NOTEON, 0, static_cast<BYTE>(60 + i), 100);
      poEvent->SetNext(poHead);
      poHead = poEvent;
    }
    CLinkedEvent::FreeListChMsg(poHead);
  }
  ReportAllocations(state, uBefore);
}
BENCHMARK(BM_EventList16GetFree);

void BM_BufferGetFree(benchmark::State& state) {
  const int iLen = static_cast<int>(state.range(0));
  CEvBuffersPool::Free(CEvBuffersPool::Alloc(iLen));
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    BYTE* pby = CEvBuffersPool::Alloc(iLen);
    benchmark::DoNotOptimize(pby);
    CEvBuffersPool::Free(pby);
  }
  ReportAllocations(state, uBefore);
}
BENCHMARK(BM_BufferGetFree)->Arg(16)->Arg(128);

// A closed SysEx event copied (shared buffer), re-opened for writing (copy on write) and
// both released.
void BM_SysExShareAndCopyOnWrite(benchmark::State& state) {
  CLinkedEvent::FreeListChMsg(CEventPool::GetNewEvent());
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    CLinkedEvent* poFirst = CEventPool::GetNewEvent();
    BYTE* pby = poFirst->SysExOpenCreate(8);
    pby[0] = 0xF0;
    pby[7] = 0xF7;
    poFirst->SysExClose(8);
    CLinkedEvent* poCopy = CEventPool::GetNewEvent();
    *poCopy = *poFirst;
    poCopy->SysExOpenWrite()[1] = 0x43;
    poCopy->SysExClose(8);
    poFirst->SetNext(poCopy);
    CLinkedEvent::FreeList(poFirst);
  }
  ReportAllocations(state, uBefore);
}
BENCHMARK(BM_SysExShareAndCopyOnWrite);

void BM_PreallocGetFree(benchmark::State& state) {
  static CPool s_oPool(144, 48);
  s_oPool.Free(s_oPool.Alloc());
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    void* pv = s_oPool.Alloc();
    benchmark::DoNotOptimize(pv);
    s_oPool.Free(pv);
  }
  ReportAllocations(state, uBefore);
}
BENCHMARK(BM_PreallocGetFree);

// 48 live objects, as many as the busiest pool holds while a style plays.
void BM_Prealloc48GetFree(benchmark::State& state) {
  static CPool s_oPool(144, 48);
  void* apv[48];
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    for (void*& rpv : apv) rpv = s_oPool.Alloc();
    benchmark::DoNotOptimize(apv);
    for (void* pv : apv) s_oPool.Free(pv);
  }
  ReportAllocations(state, uBefore);
}
BENCHMARK(BM_Prealloc48GetFree);

}  // namespace
