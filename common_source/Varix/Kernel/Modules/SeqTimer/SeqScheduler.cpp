/*
 * Runs sequences from a timing wheel: a ring of buckets, one per tick, where a slot waits in the
 * bucket of its due tick and counts laps for full turns. ProcessTicks catches up with the clock,
 * ProcessTick empties the current bucket, and each slot's state decides what coming due means. The
 * sequence's answer, a delta to its next event, is turned by AdvanceScheduledSlot into a new place
 * on the wheel. Bucket 0 is the MIDI clock boundary, on which starts and pauses "on clock" take
 * effect.
 */
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SlotPool.h"
#include "Varix/Kernel/Modules/SeqTimer/SyncPorts.h"
#include "Varix/Kernel/Modules/SeqTimer/WExtClk.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// Masking replaces a modulo, which holds only while NUM_BUCKETS is a power of two.
constexpr TTICK BUCKET_MASK = CSeqScheduler::NUM_BUCKETS - 1;
constexpr BYTE MIDI_CLOCK = 0xF8;
constexpr BYTE MIDI_START = 0xFA;
constexpr BYTE MIDI_CONTINUE = 0xFB;
constexpr BYTE MIDI_STOP = 0xFC;
// A link-waiting slot is woken this many ticks early, then starts on the clock boundary.
constexpr TTICK LINK_LEAD = 8;
}  // namespace

CSeqScheduler::CSeqScheduler() = default;

CSeqSlot& CSeqScheduler::SlotOf(HSEQSLOT hSlot) { return *CSlotPool::Instance().Slot(hSlot); }

HSEQSLOT CSeqScheduler::Register(CSeqBase* poSeq) {
  CSeqSlot* poSlot = CSlotPool::Instance().GetSlot();
  if (!poSlot) return NO_HSEQSLOT;
  poSlot->m_poSeq = poSeq;
  poSlot->m_poScheduler = this;
  poSlot->m_wOrder = poSeq->GetSlotOrder();
  poSlot->SetState(SlotStates::Locked());
  return poSlot->m_hSlot;
}

void CSeqScheduler::Unregister(HSEQSLOT hSlot) {
  CSeqSlot& roSlot = SlotOf(hSlot);
  const CSlotState* poState = roSlot.GetState();
  if (poState == &SlotStates::Free()) return;
  // Locked and suspended slots are in no bucket and can go back at once. Others are still chained
  // in a bucket through m_poNext, which PutSlot would overwrite, so they are only marked and freed
  // when they come due.
  if (poState == &SlotStates::Locked() || poState == &SlotStates::Suspended())
    CSlotPool::Instance().PutSlot(&roSlot);
  else
    roSlot.SetState(SlotStates::ToBeFreed());
}

HSEQSLOT CSeqScheduler::StartSlot(HSEQSLOT hSlot, TTICK tDelta) {
  CSeqSlot& roSlot = SlotOf(hSlot);
  return roSlot.GetState()->Start(roSlot, tDelta);
}

HSEQSLOT CSeqScheduler::StartSlotOnClock(HSEQSLOT hSlot) {
  CSeqSlot& roSlot = SlotOf(hSlot);
  return roSlot.GetState()->StartOnClock(roSlot);
}

HSEQSLOT CSeqScheduler::InsertOnLink(HSEQSLOT hSlot, int nLinkMode) {
  CSeqSlot& roSlot = SlotOf(hSlot);
  if (!roSlot.m_poScheduler) return hSlot;  // a free slot: nothing to link
  return roSlot.GetScheduler()->InsertOnLinkHere(roSlot, nLinkMode);
}

// Free mode, no slot to link to, or a master that is not running all fall back to a start on the
// next clock.
HSEQSLOT CSeqScheduler::InsertOnLinkHere(CSeqSlot& roSlot, int nLinkMode) {
  if (nLinkMode == linkModeFree) return roSlot.GetState()->StartOnClock(roSlot);
  const HSEQSLOT hMaster = FindLinkSlot(nLinkMode);
  if (hMaster == NO_HSEQSLOT) return roSlot.GetState()->StartOnClock(roSlot);
  CSeqSlot& roMaster = SlotOf(hMaster);
  if (roMaster.GetStateValue() == slotNotRunning) {
    CSystemApi::Print("CSeqScheduler::InsertOnLink - Invalid link-master reference\n");
    return roSlot.GetState()->StartOnClock(roSlot);
  }
  return roSlot.GetState()->InsertOnLink(roSlot, roMaster, nLinkMode);
}

HSEQSLOT CSeqScheduler::Move(HSEQSLOT hSlot, TTICK tDelta) {
  VARIX_ASSERT(tDelta != SEQ_TERMINATE);
  CSeqSlot& roSlot = SlotOf(hSlot);
  return roSlot.GetState()->Move(roSlot, tDelta);
}

TTICK CSeqScheduler::PauseSlot(HSEQSLOT hSlot) {
  CSeqSlot& roSlot = SlotOf(hSlot);
  return roSlot.GetState()->Pause(roSlot);
}

HSEQSLOT CSeqScheduler::PauseSlotOnClock(HSEQSLOT hSlot) {
  CSeqSlot& roSlot = SlotOf(hSlot);
  return roSlot.GetState()->PauseOnClock(roSlot);
}

TTICK CSeqScheduler::GetCurrentTick(HSEQSLOT hSlot) { return SlotOf(hSlot).GetScheduler()->GetCurrentTick(); }

int CSeqScheduler::GetSlotState(HSEQSLOT hSlot) { return SlotOf(hSlot).GetStateValue(); }

TTICK CSeqScheduler::TicksForSequenceHappen(HSEQSLOT hSlot) {
  CSeqSlot& roSlot = SlotOf(hSlot);
  return roSlot.GetState()->TicksUntilDue(roSlot);
}

void CSeqScheduler::SendSync(BYTE byByte) {
  if (m_poSyncTX) m_poSyncTX->SendSync(byByte);
}

void CSeqScheduler::ProcessTick() {
  // The clock byte goes out before the slots of this tick run. Noting the tick lets
  // IsOnProcessedBoundary tell a boundary being processed from one still to come.
  if (m_wBucketIndex == 0) {
    SendSync(MIDI_CLOCK);
    m_tLastClockTick = m_tCurrentTick;
  }
  CTimeSlot& roBucket = m_aoBuckets[m_wBucketIndex];
  m_poProcessing = &roBucket;
  // Repeats because a sequence may answer with delta 0, which puts its slot back in this bucket to
  // run again within the same tick.
  while (!roBucket.IsEmpty()) {
    bool bRan = false;
    // The list is detached first, so that slots inserted by running sequences do not disturb the
    // walk.
    CSeqSlot* poSlot = roBucket.DetachAll();
    while (poSlot) {
      CSeqSlot* poNext = static_cast<CSeqSlot*>(poSlot->m_poNext);
      poSlot->m_poNext = nullptr;
      if (poSlot->m_wLaps > 0) {
        --poSlot->m_wLaps;
        // A slot with laps left must not return to this bucket now, or the outer loop would count
        // down all its laps in one tick.
        m_oDeferred.Insert(poSlot);
      } else if (poSlot->GetState()->Happen(*poSlot)) {
        bRan = true;
      }
      poSlot = poNext;
    }
    if (bRan) NotifyModules();
  }
  m_poProcessing = nullptr;
  // The bucket is empty here, as TakeFrom asserts. The index and ticks move last because the
  // sequences above schedule relative to the current ones.
  roBucket.TakeFrom(m_oDeferred);
  m_wBucketIndex = static_cast<WORD>((m_wBucketIndex + 1) & BUCKET_MASK);
  ++m_wWheelTick;
  ++m_tCurrentTick;
}

void CSeqScheduler::ProcessTicks() {
  if (!m_poClock) return;
  // Both counters are WORDs compared for inequality, so the catch-up loop also works across their
  // wrap to 0.
  const WORD wTarget = m_poClock->Advance();
  while (m_wWheelTick != wTarget) ProcessTick();
}

void CSeqScheduler::Schedule(CSeqSlot& roSlot, TTICK tDelta, const CSlotState& roState) {
  VARIX_ASSERT(tDelta < SEQ_LASTCODE);
  // A delta of 2 * NUM_BUCKETS + 3 becomes 2 laps in the bucket 3 ahead. A delta of exactly
  // NUM_BUCKETS gets 1 lap in the current bucket, whose coming visit uses it up.
  roSlot.m_wLaps = static_cast<WORD>(tDelta / NUM_BUCKETS);
  roSlot.m_wBucket = static_cast<WORD>((m_wBucketIndex + tDelta) & BUCKET_MASK);
  roSlot.SetState(roState);
  m_aoBuckets[roSlot.m_wBucket].Insert(&roSlot);
}

// Places a detached slot again after its sequence has run, keeping its state. SEQ_TERMINATE and
// SEQ_SUSPEND are codes, not distances, and leave the slot out of the buckets.
void CSeqScheduler::AdvanceScheduledSlot(CSeqSlot& roSlot, TTICK tDelta) {
  if (tDelta == SEQ_TERMINATE) {
    LinkMasterStop(roSlot);
    roSlot.SetState(SlotStates::Locked());
    return;
  }
  if (tDelta == SEQ_SUSPEND) {
    roSlot.SetState(SlotStates::Suspended());
    return;
  }
  if (!m_poProcessing) {
    Schedule(roSlot, tDelta, *roSlot.GetState());
    return;
  }
  roSlot.m_wBucket = static_cast<WORD>((m_wBucketIndex + tDelta) & BUCKET_MASK);
  if (tDelta == 0) {
    roSlot.m_wLaps = 0;
    m_poProcessing->Insert(&roSlot);
  } else if ((tDelta & BUCKET_MASK) == 0) {
    // The current bucket is already being visited, so the slot waits in the deferred list with one
    // lap less: 2 * NUM_BUCKETS gives 1 lap, used up one turn later, and it runs on the second.
    roSlot.m_wLaps = static_cast<WORD>(tDelta / NUM_BUCKETS - 1);
    m_oDeferred.Insert(&roSlot);
  } else {
    roSlot.m_wLaps = static_cast<WORD>(tDelta / NUM_BUCKETS);
    m_aoBuckets[roSlot.m_wBucket].Insert(&roSlot);
  }
}

TTICK CSeqScheduler::TicksLeft(const CSeqSlot& roSlot) const {
  // The mask handles the wrap of the ring. With 16 buckets, index 14, bucket 2 and one lap, this
  // gives 16 + 4 = 20.
  return static_cast<TTICK>(roSlot.m_wLaps) * NUM_BUCKETS + ((roSlot.m_wBucket - m_wBucketIndex) & BUCKET_MASK);
}

bool CSeqScheduler::IsOnProcessedBoundary() const {
  return m_wBucketIndex == 0 && m_tCurrentTick == m_tLastClockTick;
}

TTICK CSeqScheduler::GetTicksBeforeClock() const {
  // Once the boundary's clock byte is out, the next chance is a whole clock away. Before that, a
  // boundary tick still to be run gives 0. TicksToBoundary gives 0 in both cases.
  if (IsOnProcessedBoundary()) return TICKS_PER_CLOCK;
  return (0u - m_wBucketIndex) & BUCKET_MASK;
}

TTICK CSeqScheduler::TicksToBoundary() const { return (0u - m_wBucketIndex) & BUCKET_MASK; }

int CSeqScheduler::ReclaimToBeFreed() {
  CSlotPool& roPool = CSlotPool::Instance();
  auto fnFree = [&roPool](CSeqSlot* poSlot) { roPool.PutSlot(poSlot); };
  // Slots waiting in the deferred list are in no bucket, so that list needs its own sweep.
  int nCount = m_oDeferred.RemoveToBeFreed(fnFree);
  for (CTimeSlot& roBucket : m_aoBuckets) nCount += roBucket.RemoveToBeFreed(fnFree);
  return nCount;
}

CSeqSlot* CSeqScheduler::FreshSlot(CSeqSlot& roOld) {
  // Taken before the old slot is marked, as an exhausted pool reclaims marked slots and could wipe
  // the old one before its fields are copied.
  CSeqSlot* poFresh = CSlotPool::Instance().GetSlot();
  if (poFresh) {
    poFresh->m_poSeq = roOld.m_poSeq;
    poFresh->m_poScheduler = roOld.m_poScheduler;
    poFresh->m_wOrder = roOld.m_wOrder;
    poFresh->SetState(SlotStates::Locked());
  }
  roOld.SetState(SlotStates::ToBeFreed());
  // With no laps left, the old slot is freed at its bucket's next visit. It is given up even when
  // no fresh slot was found.
  roOld.m_wLaps = 0;
  return poFresh;
}

void CSeqScheduler::LinkMasterStart(CSeqSlot& roSlot) {
  if (GetLinkMaster() != roSlot.m_hSlot) return;
  // A sequence at tick 0 starts from the top; any other position sends a continue.
  SendSync(roSlot.m_poSeq->GetCurrentTick() == 0 ? MIDI_START : MIDI_CONTINUE);
}

void CSeqScheduler::LinkMasterStop(CSeqSlot& roSlot) {
  if (GetLinkMaster() == roSlot.m_hSlot) SendSync(MIDI_STOP);
}

bool CSeqScheduler::RunSequence(CSeqSlot& roSlot) {
  TTICK tDelta = roSlot.m_poSeq->OnHappen();
  // The sequence gets a last word at its end: EndSchedule may give a delta that keeps it going.
  if (tDelta == SEQ_TERMINATE) tDelta = roSlot.m_poSeq->EndSchedule();
  AdvanceScheduledSlot(roSlot, tDelta);
  return true;
}

bool CSeqScheduler::StartSequence(CSeqSlot& roSlot) {
  VARIX_ASSERT(GetTicksBeforeClock() == (1L << RES_F8_SHL));
  CSeqBase* poSeq = roSlot.m_poSeq;
  poSeq->SetStartTick(m_tCurrentTick);
  poSeq->OnStart();
  poSeq->NotifyStarted();
  roSlot.SetState(SlotStates::Scheduled());
  // A delta kept by CompletePause is the rest of the wait that the pause cut short. It is waited
  // out before the next event, and cleared so that it serves one start only.
  const TTICK tPending = poSeq->GetPendingDelta();
  if (tPending != 0) {
    poSeq->SetPendingDelta(0);
    AdvanceScheduledSlot(roSlot, tPending);
    return true;
  }
  return RunSequence(roSlot);
}

// While m_tPending is SEQ_TERMINATE the sequence still plays; otherwise it holds the wait left
// beyond the boundary. At 5 ticks before the boundary, a delta of 3 is played as usual, while 8
// leaves 3 pending and the slot waits 5 ticks to complete the pause.
bool CSeqScheduler::HappenToBePaused(CSeqSlot& roSlot) {
  const TTICK tToBoundary = TicksToBoundary();
  bool bRan = false;
  if (roSlot.m_tPending == SEQ_TERMINATE) {
    // Still running up to the boundary.
    bRan = true;
    TTICK tDelta = roSlot.m_poSeq->OnHappen();
    if (tDelta == SEQ_TERMINATE) tDelta = roSlot.m_poSeq->EndSchedule();
    if (tDelta == SEQ_TERMINATE) {
      // No MIDI stop is sent here, since PauseOnClock sent it when the pause was asked for.
      roSlot.SetState(SlotStates::Locked());
      return true;
    }
    if (tDelta == SEQ_SUSPEND) {
      roSlot.m_tPending = SEQ_SUSPEND;
    } else if (tToBoundary > 0 && tDelta < tToBoundary) {
      AdvanceScheduledSlot(roSlot, tDelta);
      return true;
    } else {
      roSlot.m_tPending = tDelta - tToBoundary;
    }
  }
  if (tToBoundary > 0) {
    AdvanceScheduledSlot(roSlot, tToBoundary);
    return bRan;
  }
  CompletePause(roSlot);
  return true;
}

void CSeqScheduler::CompletePause(CSeqSlot& roSlot) {
  roSlot.SetState(SlotStates::Locked());
  VARIX_ASSERT(roSlot.m_tPending != SEQ_TERMINATE);
  CSeqBase* poSeq = roSlot.m_poSeq;
  poSeq->SetPendingDelta(roSlot.m_tPending);
  // Adds the ticks played since the start to the position: start 100, position 40 and now 196 give
  // 136. This must come before the start tick is cleared.
  poSeq->SetPositionTick(m_tCurrentTick + poSeq->GetPositionTick() - poSeq->GetStartTick());
  poSeq->SetStartTick(0);
  poSeq->OnPause();
  poSeq->NotifyPaused();
}

HSEQSLOT CSeqScheduler::ResumeToBePaused(CSeqSlot& roSlot) {
  LinkMasterStart(roSlot);
  if (roSlot.m_tPending == SEQ_TERMINATE) {
    roSlot.SetState(SlotStates::Scheduled());
    return roSlot.m_hSlot;
  }
  const TTICK tPending = roSlot.m_tPending;
  // Read before FreshSlot, which zeroes the old slot's laps. With 8 pending and 5 left to the
  // visit, the next event falls 13 ticks from now, as if no pause had been asked for.
  const TTICK tLeft = TicksLeft(roSlot);
  CSeqSlot* poFresh = FreshSlot(roSlot);
  if (!poFresh) return NO_HSEQSLOT;
  if (tPending == SEQ_SUSPEND)
    poFresh->SetState(SlotStates::Suspended());
  else
    Schedule(*poFresh, tPending + tLeft, SlotStates::Scheduled());
  return poFresh->m_hSlot;
}

namespace {
// Ticks of one beat, or of one bar, under a position's signature; 0 when it has none.
TTICK LinkUnit(const SSeqPositionInfo& roInfo, int nLinkMode) {
  // Shifting 1536 by more than 10 would give a unit of 0, and the caller divides by it. An
  // exponent of 2 gives a beat of 384 ticks, and a bar of 1536 with numerator 4.
  if (roInfo.m_byDenomExp > 10) return 0;
  const TTICK tBeat = 1536u >> roInfo.m_byDenomExp;
  return nLinkMode == linkModeBar ? tBeat * roInfo.m_byNumerator : tBeat;
}
}  // namespace

// Picks a start at which both sequences reach a beat or bar line together. With bars of 1536, a
// master 1000 ticks into its bar has its line in 536.
HSEQSLOT CSeqScheduler::LinkInsert(CSeqSlot& roSlot, CSeqSlot& roMaster, int nLinkMode) {
  TTICK tMasterStart = 0;
  // A master not yet started stands still until then, so its line is counted from its start.
  if (roMaster.GetStateValue() == slotWaitingToStart) tMasterStart = roMaster.GetState()->TicksUntilStart(roMaster);

  SSeqPositionInfo oMaster{};
  roMaster.m_poSeq->GetPositionInfo(oMaster);
  TTICK tToLine = tMasterStart;
  if (const TTICK tUnit = LinkUnit(oMaster, nLinkMode)) {
    const TTICK tPast = (oMaster.m_tCurrentTick - oMaster.m_tSignTick) % tUnit;
    if (tPast != 0) tToLine = tMasterStart + tUnit - tPast;
  }

  SSeqPositionInfo oOwn{};
  roSlot.m_poSeq->GetPositionInfo(oOwn);
  TTICK tLink = tToLine;
  if (const TTICK tOwnUnit = LinkUnit(oOwn, nLinkMode)) {
    const TTICK tOwnPast = (oOwn.m_tCurrentTick - oOwn.m_tSignTick) % tOwnUnit;
    if (tOwnPast != 0) {
      const TTICK tOwnToLine = tOwnUnit - tOwnPast;
      // The slot may resume in mid-bar. At 384 into its own bar it has 1152 to its line: a master
      // line in 1200 means starting in 48, while one in 536 is too near, so it starts in 920,
      // level with the master's position.
      tLink = tToLine < tOwnToLine ? tToLine + tOwnPast : tToLine - tOwnToLine;
    }
  }

  const TTICK tClock = GetTicksBeforeClock();
  // A link beyond the next clock sleeps first and sends its MIDI start on waking. A nearer one
  // starts on that clock, so the MIDI start goes out now.
  if (tClock < tLink) {
    // A link closer than the lead wakes at once and starts on the next boundary.
    const TTICK tWake = tLink > LINK_LEAD ? tLink - LINK_LEAD : 0;
    Schedule(roSlot, tWake, SlotStates::WaitForLink());
  } else {
    LinkMasterStart(roSlot);
    Schedule(roSlot, tClock, SlotStates::ToBeStarted());
  }
  return roSlot.m_hSlot;
}
