#include "Varix/Kernel/Modules/SeqTimer/SlotPool.h"

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"
#include "Varix/Kernel/Modules/SeqTimer/SlotState.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// A global object: its array is made when a kernel is created.
CSlotPool g_oSlotPool;
}  // namespace

CSlotPool& CSlotPool::Instance() { return g_oSlotPool; }

CSlotPool::~CSlotPool() { VARIX_ASSERT(!m_paoPool); }

int CSlotPool::OnKernelCreate(int) {
  Create();
  return 0;
}

int CSlotPool::OnKernelDestroyed(int) {
  Destroy();
  return 0;
}

void CSlotPool::Create() {
  if (m_paoPool) return;
  m_paoPool = new CSeqSlot[CAPACITY];
  m_poFree = nullptr;
  for (int i = CAPACITY - 1; i >= 0; --i) {
    m_paoPool[i].Clear(static_cast<HSEQSLOT>(i));
    m_paoPool[i].m_poNext = m_poFree;
    m_poFree = &m_paoPool[i];
  }
}

void CSlotPool::Destroy() {
  delete[] m_paoPool;
  m_paoPool = nullptr;
  m_poFree = nullptr;
}

// Sequences that are re-aimed often (a style selected or a chord changed at MIDI rate) leave
// their old slots in the buckets until those come due. Before the pool gives up, such slots
// are taken back from their schedulers' buckets.
void CSlotPool::ReclaimToBeFreed() {
  CSeqScheduler* apoDone[8] = {};
  int nDone = 0;
  for (int i = 0; i < CAPACITY; ++i) {
    CSeqScheduler* poScheduler = m_paoPool[i].m_poScheduler;
    if (!poScheduler || !IsToBeFreed(m_paoPool[i])) continue;
    bool bSeen = false;
    for (int j = 0; j < nDone; ++j) bSeen = bSeen || apoDone[j] == poScheduler;
    if (bSeen) continue;
    poScheduler->ReclaimToBeFreed();
    if (nDone < 8) apoDone[nDone++] = poScheduler;
  }
}

CSeqSlot* CSlotPool::GetSlot() {
  if (!m_poFree && m_paoPool) ReclaimToBeFreed();
  if (!m_poFree) {
    CSystemApi::Print("CSlotPool::GetSlot - Pool exhausted\n");
    return nullptr;
  }
  CSeqSlot* poSlot = static_cast<CSeqSlot*>(m_poFree);
  m_poFree = poSlot->m_poNext;
  poSlot->m_poNext = nullptr;
  return poSlot;
}

void CSlotPool::PutSlot(CSeqSlot* poSlot) {
  poSlot->Clear(poSlot->m_hSlot);
  poSlot->m_poNext = m_poFree;
  m_poFree = poSlot;
}

CSeqSlot* CSlotPool::Slot(HSEQSLOT hSlot) {
  VARIX_ASSERT(hSlot != NO_HSEQSLOT);
  VARIX_ASSERT(m_paoPool && hSlot < CAPACITY);
  return &m_paoPool[hSlot];
}

int CSlotPool::CountFree() const {
  int nCount = 0;
  for (const CSlotBase* po = m_poFree; po; po = po->m_poNext) ++nCount;
  return nCount;
}
