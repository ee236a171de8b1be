// Cost of the guitar engine per tick while a dense strum pattern plays: a strum every
// eighth note (fast down, fast up, down strum and slow up strum in turn, the choked ones
// damping all six strings), a chord change every bar with a squeak check, every event
// through the router track's tracer. "allocs" must stay 0: no heap once playing.
#include <benchmark/benchmark.h>

#include "support/AllocCounter.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"
#include "Varix/Kernel/Modules/SeqTimer/SlotPool.h"
#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Libs/ArrLib/GtrEngine.h"

namespace {

constexpr BYTE kTrack = 3;
constexpr TTICK kEighth = 192;  // 384 ticks per quarter
constexpr TTICK kBar = 1536;

// One wheel on a scheduler that the benchmark ticks itself.
class COneWheel : public ISeqTimerEngine {
 public:
  COneWheel() {
    CSlotPool::Instance().Create();
    CSeqApiInstance::Instance().SetEngine(this);
  }
  ~COneWheel() {
    CSeqApiInstance::Instance().SetEngine(nullptr);
    CSlotPool::Instance().Destroy();
  }
  int CreateWheel(const char*) override { return -1; }
  int FindWheel(const char*) override { return 0; }
  void DeleteWheel(int) override {}
  BOOL StartWheel(int) override { return TRUE; }
  void StopWheel(int) override {}
  CSeqScheduler* GetScheduler(int nWheel) override { return nWheel == 0 ? &m_oScheduler : nullptr; }
  BOOL SetSyncInput(ISyncRX*) override { return TRUE; }
  BOOL SetSyncOutput(ISyncTX*) override { return TRUE; }
  BOOL SetMasterModule(const char*) override { return TRUE; }
  int GetLinkMode() const override { return linkModeFree; }
  BOOL SetLinkMode(int, int) override { return TRUE; }
  BOOL GetLinkMasterPosition(SSeqPositionInfo&, int) override { return FALSE; }
  BOOL GetTempoFollow() const override { return TRUE; }
  void SetTempoFollow(BOOL) override {}
  BOOL SetTempo(int, DWORD) override { return TRUE; }
  DWORD GetTempo(int) override { return DEFAULT_TEMPO_US; }
  int RegisterModule(const char*, const char*, int) override { return 0; }
  BOOL UnregisterModule(const char*, const char*) override { return TRUE; }
  void FreezeWheel(int) override {}
  void AdvanceFrozenWheel(int, TTICK) override {}
  void ReleaseWheel(int) override {}

  CSeqScheduler m_oScheduler;
};

class CBenchOwner : public CGtrOwner {
 public:
  CTrackBase* GetTrack(CGtrEngine*) override { return &m_oTrack; }
  int GetWheel(CGtrEngine*) override { return 0; }
  void OnChordParams(CGtrEngine*) override {}
  void AdjustVelocity(CGtrEngine*, int8_t&) override {}
  void SetOwnerNote(CGtrEngine*, int8_t, int8_t) override {}
  TTICK TicksToNextEvent(CGtrEngine*) override { return kEighth; }
  CChord GetPrevChord(CGtrEngine*) override { return CChord::NoChord(); }
  const CLinkedEvent* GetNextEvents(CGtrEngine*) override { return m_oNext.First(); }

  CTrackBase m_oTrack{kTrack};
  CChnMsgList m_oNext;
};

CChord Major(int nRoot) {
  return CChord(static_cast<CChord::EChordType>(0), static_cast<BYTE>(nRoot), static_cast<BYTE>(nRoot));
}

void BM_GuitarDenseStrumPerTick(benchmark::State& state) {
  COneWheel oWheel;
  CBenchOwner oOwner;
  CChnMsgList::Append(oOwner.m_oNext.Tail(), EVSC_NOTEON, kTrack, 37, 100);  // a strum comes next
  CGtrEngine oEngine;
  oEngine.SetOwner(&oOwner);
  oEngine.SetDirectKeyLayout(1);
  const BYTE abyStrums[] = {25, 27, 24, 31};  // table indices of the four strums
  const CChord aoChords[] = {Major(0), Major(7), Major(9), Major(5)};
  TTICK tTick = 0;
  unsigned uStrum = 0, uChord = 0;
  std::size_t uBefore = 0;
  for (auto _ : state) {
    if (tTick % kBar == 0) {
      oEngine.SetPlayedChord(aoChords[uChord++ & 3]);
      oEngine.ScheduleSqueak();
    }
    if (tTick % kEighth == 0) {
      const BYTE byIndex = abyStrums[uStrum++ & 3];
      oEngine.SetLastScriptFamily(CGtrScript::familyStrum);
      oEngine.RunScript(CGtrScript::GetNoteOnScript(byIndex), static_cast<int8_t>(byIndex), 100, 0);
    }
    oWheel.m_oScheduler.ProcessTick();
    CChnMsgList::FreeList(oOwner.m_oTrack.TakePending());
    if (++tTick == 4 * kBar) uBefore = test::HeapAllocations();  // counted once warmed up
  }
  state.counters["allocs"] = tTick > 4 * kBar ? static_cast<double>(test::HeapAllocations() - uBefore) : 0.0;
  oEngine.SetOwner(nullptr);
  CChnMsgList::FreeList(oOwner.m_oTrack.TakePending());
}
BENCHMARK(BM_GuitarDenseStrumPerTick);

// A seek's chase: one strum run at once, waits ignored, then its strings damped.
void BM_GuitarStrumAtOnce(benchmark::State& state) {
  COneWheel oWheel;
  CBenchOwner oOwner;
  CGtrEngine oEngine;
  oEngine.SetOwner(&oOwner);
  oEngine.SetPlayedChord(Major(7));
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) {
    oEngine.RunScriptAtOnce(CGtrScript::GetNoteOnScript(31), 31, 100);
    oEngine.RunScriptAtOnce(CGtrScript::GetNoteOnScript(42), 42, 100);
    CChnMsgList::FreeList(oOwner.m_oTrack.TakePending());
  }
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
  oEngine.SetOwner(nullptr);
  CChnMsgList::FreeList(oOwner.m_oTrack.TakePending());
}
BENCHMARK(BM_GuitarStrumAtOnce);

}  // namespace
