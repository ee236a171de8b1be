// Timer cost per processed tick on one wheel with 20 to 128 running slots, and the cost of
// catching up after a 50 ms stall at 250 BPM.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AllocCounter.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"
#include "Varix/Kernel/Modules/SeqTimer/SlotPool.h"
#include "Varix/Kernel/Modules/SeqTimer/WExtClk.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"

namespace {

// Wakes every few ticks, like pattern players between their events.
class CPulseSeq : public CSeqBase {
 public:
  explicit CPulseSeq(TTICK tEvery) : m_tEvery(tEvery) {}
  TTICK OnHappen() override { return m_tEvery; }
  TTICK OnSeek(TTICK& rtTick, ESeekMode) override { return rtTick; }
  WORD GetSlotOrder() const override { return 4; }

 private:
  TTICK m_tEvery;
};

// Time stands still until the benchmark moves m_dwNow, so a stall lasts exactly as long as the
// loop says, whatever the host's speed.
class CBenchClock : public CInternalClock {
 public:
  DWORD Now() const override { return m_dwNow; }
  DWORD m_dwNow = 0;
};

struct SWheel {
  explicit SWheel(int nSlots) {
    // The slot pool is one shared instance that the destructor destroys, so only one wheel may
    // exist at a time.
    CSlotPool::Instance().Create();
    for (int i = 0; i < nSlots; ++i) {
      // Periods lie between 24 and 96 ticks; slot 11, for example, gets 24 + 77 % 73 = 28. As 7
      // and 73 share no factor, the first 73 slots all differ.
      m_apoSeqs.push_back(std::make_unique<CPulseSeq>(static_cast<TTICK>(24 + (i * 7) % 73)));
      const HSEQSLOT h = m_oScheduler.Register(m_apoSeqs.back().get());
      m_apoSeqs.back()->SetSlot(h);
      CSeqScheduler::StartSlot(h, static_cast<TTICK>(i % 16));
    }
  }
  ~SWheel() {
    // Members are destroyed after this body, so each sequence must drop its handle here, before
    // the pool goes.
    for (auto& po : m_apoSeqs) po->SetSlot(NO_HSEQSLOT);
    CSlotPool::Instance().Destroy();
  }
  CSeqScheduler m_oScheduler;
  std::vector<std::unique_ptr<CPulseSeq>> m_apoSeqs;
};

void BM_ProcessTick(benchmark::State& roState) {
  SWheel oWheel(static_cast<int>(roState.range(0)));
  // Counted from here, so that building the wheel is left out.
  const size_t nAllocs = test::HeapAllocations();
  for (auto _ : roState) oWheel.m_oScheduler.ProcessTick();
  roState.counters["allocs"] = static_cast<double>(test::HeapAllocations() - nAllocs);
  roState.SetItemsProcessed(roState.iterations());
}
BENCHMARK(BM_ProcessTick)->Arg(20)->Arg(64)->Arg(128);

void BM_CatchUpAfter50msStallAt250Bpm(benchmark::State& roState) {
  SWheel oWheel(static_cast<int>(roState.range(0)));
  CBenchClock oClock;
  // Microseconds per beat: 60000000 / 250 = 240000, which makes a 50 ms stall about a fifth of a
  // beat.
  oClock.SetTempo(60000000 / 250);
  oClock.Reset();
  oWheel.m_oScheduler.SetClockPointer(&oClock);
  const size_t nAllocs = test::HeapAllocations();
  TTICK tTicks = 0;
  for (auto _ : roState) {
    const TTICK tBefore = oWheel.m_oScheduler.GetCurrentTick();
    oClock.m_dwNow += 50;
    oWheel.m_oScheduler.ProcessTicks();
    tTicks += oWheel.m_oScheduler.GetCurrentTick() - tBefore;
  }
  // Read before the counters are filled in, because adding an entry to that map can itself
  // allocate.
  const double dAllocs = static_cast<double>(test::HeapAllocations() - nAllocs);
  roState.counters["allocs"] = dAllocs;
  roState.counters["ticks_per_stall"] = static_cast<double>(tTicks) / static_cast<double>(roState.iterations());
}
BENCHMARK(BM_CatchUpAfter50msStallAt250Bpm)->Arg(20)->Arg(128);

}  // namespace
