#pragma once
// The nine states of a timer slot. Each operation on a slot is decided by its state; an
// operation a state does not list answers the slot's own handle (or SEQ_TERMINATE for the
// pause and the tick queries) and changes nothing.
#include "Varix/Kernel/SeqBase/SeqTypes.h"

class CSeqSlot;

class CSlotState {
 public:
  CSlotState(const char* pszName, ESlotStateValue eValue) : m_pszName(pszName), m_eValue(eValue) {}
  CSlotState(const CSlotState&) = delete;
  CSlotState& operator=(const CSlotState&) = delete;

  const char* GetName() const { return m_pszName; }
  ESlotStateValue GetValue() const { return m_eValue; }

  // The slot came due; answers whether its sequence ran.
  virtual bool Happen(CSeqSlot& roSlot) const;
  virtual HSEQSLOT Start(CSeqSlot& roSlot, TTICK tDelta) const;
  virtual HSEQSLOT StartOnClock(CSeqSlot& roSlot) const;
  virtual HSEQSLOT InsertOnLink(CSeqSlot& roSlot, CSeqSlot& roMaster, int nLinkMode) const;
  virtual HSEQSLOT Move(CSeqSlot& roSlot, TTICK tDelta) const;
  // Answers the ticks that were left to the sequence's next event.
  virtual TTICK Pause(CSeqSlot& roSlot) const;
  virtual HSEQSLOT PauseOnClock(CSeqSlot& roSlot) const;
  virtual TTICK TicksUntilDue(const CSeqSlot& roSlot) const;
  virtual TTICK TicksUntilStart(const CSeqSlot& roSlot) const;

 protected:
  ~CSlotState() = default;

 private:
  const char* m_pszName;
  ESlotStateValue m_eValue;
};

// The singletons.
namespace SlotStates {
const CSlotState& Free();
const CSlotState& Locked();
const CSlotState& ToBeFreed();
const CSlotState& ToBeLocked();
const CSlotState& Scheduled();
const CSlotState& Suspended();
const CSlotState& ToBePaused();
const CSlotState& ToBeStarted();
const CSlotState& WaitForLink();
}  // namespace SlotStates
