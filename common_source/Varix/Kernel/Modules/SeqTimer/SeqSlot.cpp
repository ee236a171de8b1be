/*
 * Holds a sequence's place on the wheel, and the list that a bucket keeps of such slots in rising
 * m_wOrder, so that slots due in one tick run in that order.
 */
#include "Varix/Kernel/Modules/SeqTimer/SeqSlot.h"

#include "Varix/Kernel/Modules/SeqTimer/SlotState.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

void CSeqSlot::Clear(HSEQSLOT hSlot) {
  m_poNext = nullptr;
  m_wOrder = 0;
  m_wBucket = NO_BUCKET;
  m_wLaps = 0;
  // SEQ_TERMINATE here means that no wait is pending.
  m_tPending = SEQ_TERMINATE;
  m_poState = &SlotStates::Free();
  m_hSlot = hSlot;
  m_poSeq = nullptr;
  m_poScheduler = nullptr;
}

CSeqScheduler* CSeqSlot::GetScheduler() const {
  VARIX_ASSERT(m_poScheduler);
  return m_poScheduler;
}

int CSeqSlot::GetStateValue() const { return m_poState->GetValue(); }

bool IsToBeFreed(const CSeqSlot& rkoSlot) { return rkoSlot.GetState() == &SlotStates::ToBeFreed(); }

void CTimeSlot::Insert(CSeqSlot* poSlot) {
  if (!m_poFirst) {
    poSlot->m_poNext = nullptr;
    m_poFirst = m_poLast = poSlot;
    return;
  }
  // Equal orders append at the end, so they run in order of insertion.
  if (poSlot->m_wOrder >= m_poLast->m_wOrder) {
    poSlot->m_poNext = nullptr;
    m_poLast->m_poNext = poSlot;
    m_poLast = poSlot;
    return;
  }
  // The last slot has a higher order here, so the walk stops before the end and m_poLast stays
  // right.
  CSlotBase** ppoLink = &m_poFirst;
  while ((*ppoLink)->m_wOrder < poSlot->m_wOrder) ppoLink = &(*ppoLink)->m_poNext;
  poSlot->m_poNext = *ppoLink;
  *ppoLink = poSlot;
}

CSeqSlot* CTimeSlot::DetachAll() {
  CSlotBase* poFirst = m_poFirst;
  m_poFirst = m_poLast = nullptr;
  return static_cast<CSeqSlot*>(poFirst);
}

void CTimeSlot::TakeFrom(CTimeSlot& roOther) {
  VARIX_ASSERT(IsEmpty());
  m_poFirst = roOther.m_poFirst;
  m_poLast = roOther.m_poLast;
  roOther.m_poFirst = roOther.m_poLast = nullptr;
}
