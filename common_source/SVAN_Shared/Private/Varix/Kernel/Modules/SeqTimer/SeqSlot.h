#pragma once
// A timer slot binds one sequence to one scheduler; a time slot (bucket) is the sorted
// list of slots that come due at one phase of the wheel.
#include "Varix/Kernel/SeqBase/SeqTypes.h"

class CSeqBase;
class CSeqScheduler;
class CSlotState;

class CSlotBase {
 public:
  CSlotBase* m_poNext = nullptr;
  WORD m_wOrder = 0;  // slots due at one tick run by ascending order key
};

class CSeqSlot : public CSlotBase {
 public:
  static constexpr WORD NO_BUCKET = 0xFFFF;

  // Back to the state of a slot in the pool.
  void Clear(HSEQSLOT hSlot);

  CSeqScheduler* GetScheduler() const;
  CSeqBase* GetSequence() const { return m_poSeq; }
  HSEQSLOT GetHandle() const { return m_hSlot; }
  const CSlotState* GetState() const { return m_poState; }
  void SetState(const CSlotState& roState) { m_poState = &roState; }
  int GetStateValue() const;

  WORD m_wBucket = NO_BUCKET;
  WORD m_wLaps = 0;
  // While pausing at a boundary: SEQ_TERMINATE none, SEQ_SUSPEND suspend after the pause,
  // else the ticks from the boundary to the sequence's next event.
  TTICK m_tPending = SEQ_TERMINATE;
  const CSlotState* m_poState = nullptr;
  HSEQSLOT m_hSlot = NO_HSEQSLOT;
  CSeqBase* m_poSeq = nullptr;
  CSeqScheduler* m_poScheduler = nullptr;
};

class CTimeSlot {
 public:
  bool IsEmpty() const { return m_poFirst == nullptr; }
  // Sorted by order key; among equal keys an appended slot comes last, one inserted in
  // the middle comes first.
  void Insert(CSeqSlot* poSlot);
  // Takes the whole list, leaving the bucket empty.
  CSeqSlot* DetachAll();
  // Moves every slot of roOther here (this list must be empty).
  void TakeFrom(CTimeSlot& roOther);
  // Unlinks every slot in state to-be-freed and hands it to fnFree; the others keep their order.
  template <class F>
  int RemoveToBeFreed(F fnFree);
  CSeqSlot* First() const { return static_cast<CSeqSlot*>(m_poFirst); }

 private:
  CSlotBase* m_poFirst = nullptr;
  CSlotBase* m_poLast = nullptr;
};

bool IsToBeFreed(const CSeqSlot& rkoSlot);

template <class F>
int CTimeSlot::RemoveToBeFreed(F fnFree) {
  int nCount = 0;
  CSlotBase* poPrevious = nullptr;
  for (CSlotBase** ppoLink = &m_poFirst; *ppoLink;) {
    CSeqSlot* poSlot = static_cast<CSeqSlot*>(*ppoLink);
    if (!IsToBeFreed(*poSlot)) {
      poPrevious = poSlot;
      ppoLink = &poSlot->m_poNext;
      continue;
    }
    *ppoLink = poSlot->m_poNext;
    if (m_poLast == poSlot) m_poLast = poPrevious;
    fnFree(poSlot);
    ++nCount;
  }
  return nCount;
}
