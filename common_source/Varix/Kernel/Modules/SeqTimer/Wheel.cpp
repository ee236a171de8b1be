/*
 * Connects a wheel to its clock and to the modules registered on it. Slot queries go out through
 * the module links, while the engine widens a link search to other wheels.
 */
#include "Varix/Kernel/Modules/SeqTimer/Wheel.h"

#include <cstring>

#include "Varix/Kernel/Modules/SeqTimer/TmrEngine.h"

HSEQSLOT CSeqTimerOut::AskSlot(BYTE byCode, WORD wLinkMode) {
  // The receiver answers by overwriting the first word, so no reply reads as no slot.
  WORD awData[2] = {NO_HSEQSLOT, wLinkMode};
  SendData(byCode, awData, sizeof(awData));
  return awData[0];
}

CWheel::CWheel(CTimerEngine& roEngine, const char* pszName) : m_roEngine(roEngine) {
  const size_t nLength = std::strlen(pszName);
  m_pszName = new char[nLength + 1];
  std::memcpy(m_pszName, pszName, nLength + 1);
  SetClockPointer(&m_oOwnClock);
}

CWheel::~CWheel() { delete[] m_pszName; }

void CWheel::SetClock(CClockBase* poClock) {
  if (!poClock) poClock = &m_oOwnClock;
  SetClockPointer(poClock);
  const WORD wClockTick = poClock->Advance();
  // Keeps the current bucket, so queued events stay in place, and takes the upper bits from the
  // clock. With 256 buckets, clock 1000 and bucket 250 give 1018, which is ahead, so the wheel
  // steps back to 762.
  WORD wTick = static_cast<WORD>((wClockTick & ~(NUM_BUCKETS - 1)) | GetBucketIndex());
  if (static_cast<int16_t>(wTick - wClockTick) > 0) wTick = static_cast<WORD>(wTick - NUM_BUCKETS);
  SetWheelTick(wTick);
}

void CWheel::NotifyModules() {
  for (int32_t i = 0; i < m_aModules.GetCount(); ++i) m_aModules.GetAt(i)->SendValue(CSeqTimerOut::codeFlush, 0);
}

HSEQSLOT CWheel::GetLinkMaster() {
  CSeqTimerOut* poMaster = m_roEngine.GetMasterLink();
  return poMaster ? poMaster->AskSlot(CSeqTimerOut::codeMasterSlot, 0) : NO_HSEQSLOT;
}

HSEQSLOT CWheel::AskModulesForLink(int nLinkMode) {
  for (int32_t i = 0; i < m_aModules.GetCount(); ++i) {
    const HSEQSLOT h = m_aModules.GetAt(i)->AskSlot(CSeqTimerOut::codeLinkSlot, static_cast<WORD>(nLinkMode));
    if (h != NO_HSEQSLOT) return h;
  }
  return NO_HSEQSLOT;
}

HSEQSLOT CWheel::FindLinkSlot(int nLinkMode) { return m_roEngine.FindLinkSlot(this, nLinkMode); }
