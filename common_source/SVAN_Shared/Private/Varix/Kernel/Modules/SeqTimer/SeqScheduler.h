#pragma once
// A 16-bucket timing wheel of sequence slots. Each processed tick visits one bucket; a
// slot waiting longer than one turn costs a lap decrement per turn. Slot operations go
// through the slot's state; this class holds the mechanics they share.
#include "Varix/Kernel/Modules/SeqTimer/SeqSlot.h"
#include "Varix/Kernel/Modules/SeqTimer/SlotState.h"

class CClockBase;
class ISyncTX;

class CSeqScheduler {
 public:
  static constexpr int NUM_BUCKETS = 16;

  CSeqScheduler();
  virtual ~CSeqScheduler() = default;
  CSeqScheduler(const CSeqScheduler&) = delete;
  CSeqScheduler& operator=(const CSeqScheduler&) = delete;

  // Registration: a locked slot for the sequence, or NO_HSEQSLOT when the pool is empty.
  HSEQSLOT Register(CSeqBase* poSeq);

  // Operations by handle; those that may move the sequence to another slot answer the
  // handle to use from then on.
  static void Unregister(HSEQSLOT hSlot);
  static HSEQSLOT StartSlot(HSEQSLOT hSlot, TTICK tDelta);
  static HSEQSLOT StartSlotOnClock(HSEQSLOT hSlot);
  static HSEQSLOT InsertOnLink(HSEQSLOT hSlot, int nLinkMode);
  static HSEQSLOT Move(HSEQSLOT hSlot, TTICK tDelta);
  static TTICK PauseSlot(HSEQSLOT hSlot);
  static HSEQSLOT PauseSlotOnClock(HSEQSLOT hSlot);
  static TTICK GetCurrentTick(HSEQSLOT hSlot);
  static int GetSlotState(HSEQSLOT hSlot);
  static TTICK TicksForSequenceHappen(HSEQSLOT hSlot);
  static CSeqSlot& SlotOf(HSEQSLOT hSlot);

  // One tick: clock boundary, the due bucket, advance.
  void ProcessTick();
  // Every tick up to the one the clock reports.
  void ProcessTicks();

  TTICK GetCurrentTick() const { return m_tCurrentTick; }
  WORD GetWheelTick() const { return m_wWheelTick; }
  void SetWheelTick(WORD wTick) { m_wWheelTick = wTick; }
  WORD GetBucketIndex() const { return m_wBucketIndex; }
  CClockBase* GetClock() const { return m_poClock; }
  void SetClockPointer(CClockBase* poClock) { m_poClock = poClock; }
  DWORD GetTempo() const { return m_dwTempo; }
  void StoreTempo(DWORD dwTempo) { m_dwTempo = dwTempo; }
  ISyncTX* GetSyncOutput() const { return m_poSyncTX; }
  void SetSyncOutput(ISyncTX* poSyncTX) { m_poSyncTX = poSyncTX; }

  // The mechanics the slot states share.
  void Schedule(CSeqSlot& roSlot, TTICK tDelta, const CSlotState& roState);
  void AdvanceScheduledSlot(CSeqSlot& roSlot, TTICK tDelta);
  TTICK TicksLeft(const CSeqSlot& roSlot) const;
  // Ticks to the next clock boundary: 16 while the boundary tick itself is processed.
  TTICK GetTicksBeforeClock() const;
  // Ticks to the boundary from inside the tick being processed (0 on the boundary).
  TTICK TicksToBoundary() const;
  bool IsOnProcessedBoundary() const;
  // A slot from the pool for the same sequence; the old one is freed when it comes due.
  CSeqSlot* FreshSlot(CSeqSlot& roOld);
  void LinkMasterStart(CSeqSlot& roSlot);
  void LinkMasterStop(CSeqSlot& roSlot);
  bool RunSequence(CSeqSlot& roSlot);
  bool StartSequence(CSeqSlot& roSlot);
  bool HappenToBePaused(CSeqSlot& roSlot);
  void CompletePause(CSeqSlot& roSlot);
  HSEQSLOT LinkInsert(CSeqSlot& roSlot, CSeqSlot& roMaster, int nLinkMode);
  HSEQSLOT ResumeToBePaused(CSeqSlot& roSlot);

  // Returns to the pool the slots of this scheduler that only wait in a bucket to be freed
  // (the list being processed is not touched); the number returned.
  int ReclaimToBeFreed();

  // What the wheel adds: telling its modules, and naming the link masters.
  virtual void NotifyModules() {}
  virtual HSEQSLOT GetLinkMaster() { return NO_HSEQSLOT; }
  virtual HSEQSLOT FindLinkSlot(int /*nLinkMode*/) { return NO_HSEQSLOT; }

 private:
  HSEQSLOT InsertOnLinkHere(CSeqSlot& roSlot, int nLinkMode);
  void SendSync(BYTE byByte);

  CTimeSlot m_aoBuckets[NUM_BUCKETS];
  WORD m_wBucketIndex = 0;
  TTICK m_tCurrentTick = 0;
  // No boundary processed yet: a start on clock at tick 0 starts at tick 0.
  TTICK m_tLastClockTick = 0 - TICKS_PER_CLOCK;
  CClockBase* m_poClock = nullptr;
  DWORD m_dwTempo = DEFAULT_TEMPO_US;
  WORD m_wWheelTick = 0;
  CTimeSlot m_oDeferred;
  CTimeSlot* m_poProcessing = nullptr;
  ISyncTX* m_poSyncTX = nullptr;
};
