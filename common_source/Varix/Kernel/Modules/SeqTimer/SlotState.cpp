/*
 * Decides what each slot operation does in each stage of a slot's life. The states hold no data of
 * their own: they read and change the slot, call its scheduler for the wheel work, and switch the
 * slot to another state. Slots that lie in a bucket cannot be pulled out of its singly linked
 * list, so the states either mark them for their next visit or replace them with a fresh slot.
 * That is why many operations return a handle, which the caller must use from then on.
 */
#include "Varix/Kernel/Modules/SeqTimer/SlotState.h"

#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"
#include "Varix/Kernel/Modules/SeqTimer/SlotPool.h"

// Defaults: an operation a state does not list changes nothing.
bool CSlotState::Happen(CSeqSlot&) const { return false; }
HSEQSLOT CSlotState::Start(CSeqSlot& roSlot, TTICK) const { return roSlot.m_hSlot; }
HSEQSLOT CSlotState::StartOnClock(CSeqSlot& roSlot) const { return roSlot.m_hSlot; }
HSEQSLOT CSlotState::InsertOnLink(CSeqSlot& roSlot, CSeqSlot&, int) const { return roSlot.m_hSlot; }
HSEQSLOT CSlotState::Move(CSeqSlot& roSlot, TTICK) const { return roSlot.m_hSlot; }
// SEQ_TERMINATE tells the caller that there is no wait to resume.
TTICK CSlotState::Pause(CSeqSlot&) const { return SEQ_TERMINATE; }
HSEQSLOT CSlotState::PauseOnClock(CSeqSlot& roSlot) const { return roSlot.m_hSlot; }
TTICK CSlotState::TicksUntilDue(const CSeqSlot&) const { return SEQ_TERMINATE; }
TTICK CSlotState::TicksUntilStart(const CSeqSlot&) const { return SEQ_TERMINATE; }

namespace {

HSEQSLOT HandleOf(const CSeqSlot* poSlot) { return poSlot ? poSlot->m_hSlot : NO_HSEQSLOT; }

// A start, or a stop's delta of SEQ_SUSPEND, on a slot that is in no bucket.
void ScheduleOrSuspend(CSeqSlot& roSlot, TTICK tDelta) {
  // SEQ_SUSPEND is a code and not a distance, and Schedule asserts against such values.
  if (tDelta == SEQ_SUSPEND)
    roSlot.SetState(SlotStates::Suspended());
  else
    roSlot.GetScheduler()->Schedule(roSlot, tDelta, SlotStates::Scheduled());
}

// A fresh slot started after tDelta; the old one is freed when it comes due.
HSEQSLOT ScheduleFresh(CSeqSlot& roSlot, TTICK tDelta) {
  // When the pool is exhausted no slot is started and NO_HSEQSLOT is returned, with the old slot
  // given up as well.
  CSeqSlot* poFresh = roSlot.GetScheduler()->FreshSlot(roSlot);
  if (poFresh) ScheduleOrSuspend(*poFresh, tDelta);
  return HandleOf(poFresh);
}

// Overrides nothing, so an operation that reaches a free slot has no effect.
class CSlotStateFree final : public CSlotState {
 public:
  CSlotStateFree() : CSlotState("Free", slotNotRunning) {}
};

// Idle and in no bucket, so the slot itself can be scheduled and its handle stays the same.
class CSlotStateLocked final : public CSlotState {
 public:
  CSlotStateLocked() : CSlotState("Locked", slotNotRunning) {}
  HSEQSLOT Start(CSeqSlot& roSlot, TTICK tDelta) const override {
    ScheduleOrSuspend(roSlot, tDelta);
    return roSlot.m_hSlot;
  }
  HSEQSLOT StartOnClock(CSeqSlot& roSlot) const override {
    CSeqScheduler* poScheduler = roSlot.GetScheduler();
    // Sent at once, so the MIDI start goes out ahead of the clock byte of the boundary on which
    // the sequence begins.
    poScheduler->LinkMasterStart(roSlot);
    poScheduler->Schedule(roSlot, poScheduler->GetTicksBeforeClock(), SlotStates::ToBeStarted());
    return roSlot.m_hSlot;
  }
  HSEQSLOT InsertOnLink(CSeqSlot& roSlot, CSeqSlot& roMaster, int nLinkMode) const override {
    return roSlot.GetScheduler()->LinkInsert(roSlot, roMaster, nLinkMode);
  }
};

class CSlotStateToBeFreed final : public CSlotState {
 public:
  CSlotStateToBeFreed() : CSlotState("ToBeFreed", slotNotRunning) {}
  bool Happen(CSeqSlot& roSlot) const override {
    // PutSlot overwrites m_poNext, which works because ProcessTick has already read the next slot.
    // False means that no sequence ran.
    CSlotPool::Instance().PutSlot(&roSlot);
    return false;
  }
};

// Paused, but still lying in a bucket until its next visit. A restart before that cannot reuse the
// slot and takes a fresh one.
class CSlotStateToBeLocked final : public CSlotState {
 public:
  CSlotStateToBeLocked() : CSlotState("ToBeLocked", slotNotRunning) {}
  bool Happen(CSeqSlot& roSlot) const override {
    roSlot.SetState(SlotStates::Locked());
    return false;
  }
  HSEQSLOT Start(CSeqSlot& roSlot, TTICK tDelta) const override { return ScheduleFresh(roSlot, tDelta); }
  HSEQSLOT StartOnClock(CSeqSlot& roSlot) const override {
    CSeqScheduler* poScheduler = roSlot.GetScheduler();
    poScheduler->LinkMasterStart(roSlot);
    CSeqSlot* poFresh = poScheduler->FreshSlot(roSlot);
    if (poFresh) poScheduler->Schedule(*poFresh, poScheduler->GetTicksBeforeClock(), SlotStates::ToBeStarted());
    return HandleOf(poFresh);
  }
  HSEQSLOT InsertOnLink(CSeqSlot& roSlot, CSeqSlot& roMaster, int nLinkMode) const override {
    CSeqScheduler* poScheduler = roSlot.GetScheduler();
    CSeqSlot* poFresh = poScheduler->FreshSlot(roSlot);
    return poFresh ? poScheduler->LinkInsert(*poFresh, roMaster, nLinkMode) : NO_HSEQSLOT;
  }
};

class CSlotStateScheduled final : public CSlotState {
 public:
  CSlotStateScheduled() : CSlotState("Scheduled", slotRunning) {}
  bool Happen(CSeqSlot& roSlot) const override { return roSlot.GetScheduler()->RunSequence(roSlot); }
  HSEQSLOT Move(CSeqSlot& roSlot, TTICK tDelta) const override { return ScheduleFresh(roSlot, tDelta); }
  TTICK Pause(CSeqSlot& roSlot) const override {
    // Read before the laps are cleared. Start takes this value to resume with the same wait.
    const TTICK tLeft = roSlot.GetScheduler()->TicksLeft(roSlot);
    roSlot.SetState(SlotStates::ToBeLocked());
    // Without this the slot would stay in its bucket for all its remaining turns before it is
    // locked.
    roSlot.m_wLaps = 0;
    return tLeft;
  }
  HSEQSLOT PauseOnClock(CSeqSlot& roSlot) const override {
    CSeqScheduler* poScheduler = roSlot.GetScheduler();
    poScheduler->LinkMasterStop(roSlot);
    const TTICK tLeft = poScheduler->TicksLeft(roSlot);
    const TTICK tClock = poScheduler->GetTicksBeforeClock();
    // With 5 ticks left and 12 to the clock, an event still falls before the boundary, so the slot
    // keeps its place and plays on. With 20 left, a fresh slot comes due at the clock with 8
    // pending.
    if (tLeft < tClock) {
      // It keeps running up to the boundary.
      roSlot.m_tPending = SEQ_TERMINATE;
      roSlot.SetState(SlotStates::ToBePaused());
      return roSlot.m_hSlot;
    }
    CSeqSlot* poFresh = poScheduler->FreshSlot(roSlot);
    if (!poFresh) return NO_HSEQSLOT;
    poFresh->m_tPending = tLeft - tClock;
    poScheduler->Schedule(*poFresh, tClock, SlotStates::ToBePaused());
    return poFresh->m_hSlot;
  }
  TTICK TicksUntilDue(const CSeqSlot& roSlot) const override { return roSlot.GetScheduler()->TicksLeft(roSlot); }
};

// Counts as running but waits in no bucket; a Move with a real delta wakes it.
class CSlotStateSuspended final : public CSlotState {
 public:
  CSlotStateSuspended() : CSlotState("Suspended", slotRunning) {}
  HSEQSLOT Move(CSeqSlot& roSlot, TTICK tDelta) const override {
    if (tDelta != SEQ_SUSPEND) roSlot.GetScheduler()->Schedule(roSlot, tDelta, SlotStates::Scheduled());
    return roSlot.m_hSlot;
  }
  TTICK Pause(CSeqSlot& roSlot) const override {
    roSlot.SetState(SlotStates::Locked());
    // Giving this back to Start makes the slot suspended again.
    return SEQ_SUSPEND;
  }
  HSEQSLOT PauseOnClock(CSeqSlot& roSlot) const override {
    CSeqScheduler* poScheduler = roSlot.GetScheduler();
    poScheduler->LinkMasterStop(roSlot);
    // No event is due, yet the pause must still complete on the boundary, so the slot is put on
    // the wheel just for that.
    roSlot.m_tPending = SEQ_SUSPEND;
    poScheduler->Schedule(roSlot, poScheduler->GetTicksBeforeClock(), SlotStates::ToBePaused());
    return roSlot.m_hSlot;
  }
  TTICK TicksUntilDue(const CSeqSlot&) const override { return SEQ_SUSPEND; }
};

class CSlotStateToBePaused final : public CSlotState {
 public:
  CSlotStateToBePaused() : CSlotState("ToBePaused", slotRunning) {}
  bool Happen(CSeqSlot& roSlot) const override { return roSlot.GetScheduler()->HappenToBePaused(roSlot); }
  // A start during a pending pause cancels the pause, and does not begin the sequence anew.
  HSEQSLOT StartOnClock(CSeqSlot& roSlot) const override { return roSlot.GetScheduler()->ResumeToBePaused(roSlot); }
  HSEQSLOT InsertOnLink(CSeqSlot& roSlot, CSeqSlot&, int) const override {
    return roSlot.GetScheduler()->ResumeToBePaused(roSlot);
  }
  HSEQSLOT Move(CSeqSlot& roSlot, TTICK tDelta) const override {
    if (tDelta == SEQ_SUSPEND) {
      // The slot stays in its bucket, since its visit there is still needed to complete the pause.
      roSlot.m_tPending = SEQ_SUSPEND;
      return roSlot.m_hSlot;
    }
    CSeqScheduler* poScheduler = roSlot.GetScheduler();
    const TTICK tLeft = poScheduler->TicksLeft(roSlot);
    if (tDelta >= tLeft) {
      roSlot.m_tPending = tDelta - tLeft;
      return roSlot.m_hSlot;
    }
    CSeqSlot* poFresh = poScheduler->FreshSlot(roSlot);
    if (!poFresh) return NO_HSEQSLOT;
    // The event now comes before the slot's visit, so a fresh slot is needed, marked as still
    // playing so that HappenToBePaused runs the sequence.
    poFresh->m_tPending = SEQ_TERMINATE;
    poScheduler->Schedule(*poFresh, tDelta, SlotStates::ToBePaused());
    return poFresh->m_hSlot;
  }
  TTICK Pause(CSeqSlot& roSlot) const override {
    const TTICK tLeft = TicksUntilDue(roSlot);
    roSlot.SetState(SlotStates::ToBeLocked());
    return tLeft;
  }
  // The pause query: the ticks that were left to the sequence's next event.
  TTICK TicksUntilDue(const CSeqSlot& roSlot) const override {
    // The wait is what lies before the visit plus what is pending after it: 12 left and 8 pending
    // give 20. While the sequence still plays, the visit is the event itself.
    if (roSlot.m_tPending == SEQ_SUSPEND) return SEQ_SUSPEND;
    const TTICK tLeft = roSlot.GetScheduler()->TicksLeft(roSlot);
    return roSlot.m_tPending == SEQ_TERMINATE ? tLeft : roSlot.m_tPending + tLeft;
  }
};

class CSlotStateToBeStarted final : public CSlotState {
 public:
  CSlotStateToBeStarted() : CSlotState("ToBeStarted", slotWaitingToStart) {}
  bool Happen(CSeqSlot& roSlot) const override { return roSlot.GetScheduler()->StartSequence(roSlot); }
  TTICK Pause(CSeqSlot& roSlot) const override {
    roSlot.SetState(SlotStates::ToBeLocked());
    // Nothing has been played yet, so there is no remaining wait to report.
    return SEQ_TERMINATE;
  }
  HSEQSLOT PauseOnClock(CSeqSlot& roSlot) const override {
    // The MIDI start went out when this state was entered, so a stop has to follow it.
    roSlot.GetScheduler()->LinkMasterStop(roSlot);
    roSlot.SetState(SlotStates::ToBeLocked());
    return roSlot.m_hSlot;
  }
  TTICK TicksUntilStart(const CSeqSlot& roSlot) const override { return roSlot.GetScheduler()->TicksLeft(roSlot); }
};

class CSlotStateWaitForLink final : public CSlotState {
 public:
  // Woken this many ticks before the link line, then started on the clock boundary.
  static constexpr TTICK LEAD = 8;
  CSlotStateWaitForLink() : CSlotState("WaitForLink", slotWaitingToStart) {}
  bool Happen(CSeqSlot& roSlot) const override {
    CSeqScheduler* poScheduler = roSlot.GetScheduler();
    // The MIDI start was held back until this wake-up, a short lead before the sequence begins.
    poScheduler->LinkMasterStart(roSlot);
    roSlot.SetState(SlotStates::ToBeStarted());
    // The state is set first because AdvanceScheduledSlot keeps it. This runs within a tick, so if
    // that tick is itself a boundary, the start falls one whole clock later.
    poScheduler->AdvanceScheduledSlot(roSlot, poScheduler->GetTicksBeforeClock());
    return false;
  }
  TTICK Pause(CSeqSlot& roSlot) const override {
    roSlot.SetState(SlotStates::ToBeLocked());
    roSlot.m_wLaps = 0;
    return SEQ_TERMINATE;
  }
  HSEQSLOT PauseOnClock(CSeqSlot& roSlot) const override {
    // No MIDI stop is sent, as the start is sent only on waking.
    roSlot.SetState(SlotStates::ToBeLocked());
    roSlot.m_wLaps = 0;
    return roSlot.m_hSlot;
  }
  TTICK TicksUntilStart(const CSeqSlot& roSlot) const override {
    // The slot's place on the wheel is its wake-up, not its start: a link 100 ticks away wakes
    // after 92 and reports 92 + 8. LEAD must therefore equal LINK_LEAD in SeqScheduler.cpp.
    return roSlot.GetScheduler()->TicksLeft(roSlot) + LEAD;
  }
};

}  // namespace

namespace SlotStates {
// States are compared by address, so there must be one object of each. As function statics they
// are built on first use, whatever the order in which global objects are constructed.
const CSlotState& Free() { static const CSlotStateFree s_o; return s_o; }
const CSlotState& Locked() { static const CSlotStateLocked s_o; return s_o; }
const CSlotState& ToBeFreed() { static const CSlotStateToBeFreed s_o; return s_o; }
const CSlotState& ToBeLocked() { static const CSlotStateToBeLocked s_o; return s_o; }
const CSlotState& Scheduled() { static const CSlotStateScheduled s_o; return s_o; }
const CSlotState& Suspended() { static const CSlotStateSuspended s_o; return s_o; }
const CSlotState& ToBePaused() { static const CSlotStateToBePaused s_o; return s_o; }
const CSlotState& ToBeStarted() { static const CSlotStateToBeStarted s_o; return s_o; }
const CSlotState& WaitForLink() { static const CSlotStateWaitForLink s_o; return s_o; }
}  // namespace SlotStates
