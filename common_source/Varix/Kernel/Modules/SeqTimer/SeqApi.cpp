/*
 * Forwards sequencer calls to two places. Calls about wheels, tempo, sync and modules go to the
 * engine in m_poEngine and fall back to a fixed answer while there is none. Calls about slots go
 * to CSeqScheduler's static functions, which find the slot, and through it the scheduler, from the
 * handle alone. A sequence is thus bound to a wheel once, in Register, and later calls need only
 * the handle, but some of them return a new handle that replaces the one passed in.
 */
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"

namespace {
// GetTempo reports this while no engine is attached, so callers get a usable tempo and not an
// error code.
constexpr DWORD INVALID_WHEEL_TEMPO = DEFAULT_TEMPO_US;
}  // namespace

namespace {
// A global object: constructed and registered before the kernel exists.
CSeqApiInstance g_oSeqApi;
}  // namespace

CSeqApiInstance& CSeqApiInstance::Instance() { return g_oSeqApi; }

int CSeqApiInstance::CreateWheel(const char* pszName) { return m_poEngine ? m_poEngine->CreateWheel(pszName) : -1; }

int CSeqApiInstance::FindWheel(const char* pszName) { return m_poEngine ? m_poEngine->FindWheel(pszName) : -1; }

void CSeqApiInstance::DeleteWheel(int nWheel) {
  if (m_poEngine) m_poEngine->DeleteWheel(nWheel);
}

BOOL CSeqApiInstance::StartWheel(int nWheel) { return m_poEngine ? m_poEngine->StartWheel(nWheel) : FALSE; }

void CSeqApiInstance::StopWheel(int nWheel) {
  if (m_poEngine) m_poEngine->StopWheel(nWheel);
}

BOOL CSeqApiInstance::SetSyncInput(ISyncRX* poSyncRX) { return m_poEngine ? m_poEngine->SetSyncInput(poSyncRX) : FALSE; }

BOOL CSeqApiInstance::SetSyncOutput(ISyncTX* poSyncTX) {
  return m_poEngine ? m_poEngine->SetSyncOutput(poSyncTX) : FALSE;
}

BOOL CSeqApiInstance::SetMasterModule(const char* pszModule) {
  return m_poEngine ? m_poEngine->SetMasterModule(pszModule) : FALSE;
}

// Without an engine the mode is free, so InsertOnMasterLink then asks for a plain start on the
// clock.
int CSeqApiInstance::GetLinkMode() { return m_poEngine ? m_poEngine->GetLinkMode() : linkModeFree; }

BOOL CSeqApiInstance::SetLinkMode(int nMode, int nWheel) {
  // The range is checked before the engine, so a bad mode is reported even when no engine is
  // attached.
  if (nMode < 0 || nMode >= numof_linkModes) {
    CSystemApi::Print("CSeqTimer::SetLinkMode - Invalid link mode.\n");
    return FALSE;
  }
  return m_poEngine ? m_poEngine->SetLinkMode(nMode, nWheel) : FALSE;
}

BOOL CSeqApiInstance::GetLinkMasterPosition(SSeqPositionInfo& roInfo) { return GetLinkMasterPosition(roInfo, -1); }

BOOL CSeqApiInstance::GetLinkMasterPosition(SSeqPositionInfo& roInfo, int nWheel) {
  return m_poEngine ? m_poEngine->GetLinkMasterPosition(roInfo, nWheel) : FALSE;
}

void CSeqApiInstance::SetTempoFollow(BOOL bFollow) {
  if (m_poEngine) m_poEngine->SetTempoFollow(bFollow);
}

BOOL CSeqApiInstance::GetTempoFollow() { return m_poEngine ? m_poEngine->GetTempoFollow() : FALSE; }

// Applies a tempo only while tempo follow is on; SetTempo applies it regardless. Without an engine
// GetTempoFollow is FALSE, so this fails too.
BOOL CSeqApiInstance::UpdateTempo(int nWheel, DWORD dwMicrosPerQuarter) {
  if (!GetTempoFollow()) return FALSE;
  return SetTempo(nWheel, dwMicrosPerQuarter);
}

BOOL CSeqApiInstance::SetTempo(int nWheel, DWORD dwMicrosPerQuarter) {
  return m_poEngine ? m_poEngine->SetTempo(nWheel, dwMicrosPerQuarter) : FALSE;
}

DWORD CSeqApiInstance::GetTempo(int nWheel) { return m_poEngine ? m_poEngine->GetTempo(nWheel) : INVALID_WHEEL_TEMPO; }

// SEQ_TERMINATE stands for "no such wheel" here, so test for it before doing arithmetic with the
// result.
TTICK CSeqApiInstance::GetWheelTick(int nWheel) {
  CSeqScheduler* poScheduler = m_poEngine ? m_poEngine->GetScheduler(nWheel) : nullptr;
  return poScheduler ? poScheduler->GetCurrentTick() : SEQ_TERMINATE;
}

int CSeqApiInstance::RegisterModuleOnWheel(const char* pszModule, const char* pszTask, const char* pszWheel) {
  // The result of FindWheel is passed on unchecked; without an engine both steps give -1.
  return RegisterModule(pszModule, pszTask, FindWheel(pszWheel));
}

int CSeqApiInstance::RegisterModule(const char* pszModule, const char* pszTask, int nWheel) {
  return m_poEngine ? m_poEngine->RegisterModule(pszModule, pszTask, nWheel) : -1;
}

BOOL CSeqApiInstance::UnregisterModule(const char* pszModule, const char* pszTask) {
  return m_poEngine ? m_poEngine->UnregisterModule(pszModule, pszTask) : FALSE;
}

BOOL CSeqApiInstance::AdvanceWheelNow(int nWheel, TTICK tTicks) {
  // The wheel must be frozen before it is advanced by hand and released after, so keep the three
  // calls in this order. Each returns TRUE even without an engine, so the result does not tell
  // whether the wheel moved.
  FreezeWheel(nWheel);
  AdvanceFrozenWheel(nWheel, tTicks);
  ReleaseWheel(nWheel);
  return TRUE;
}

BOOL CSeqApiInstance::FreezeWheel(int nWheel) {
  if (m_poEngine) m_poEngine->FreezeWheel(nWheel);
  return TRUE;
}

BOOL CSeqApiInstance::AdvanceFrozenWheel(int nWheel, TTICK tTicks) {
  if (m_poEngine) m_poEngine->AdvanceFrozenWheel(nWheel, tTicks);
  return TRUE;
}

BOOL CSeqApiInstance::ReleaseWheel(int nWheel) {
  if (m_poEngine) m_poEngine->ReleaseWheel(nWheel);
  return TRUE;
}

void CSeqApiInstance::StopSlotSync(HSEQSLOT hSlot) {
  CSeqSlot& roSlot = CSeqScheduler::SlotOf(hSlot);
  // Sends the MIDI stop only if this slot is the link master; the slot's own state is not changed.
  // The slot must belong to a scheduler, as GetScheduler asserts it.
  roSlot.GetScheduler()->LinkMasterStop(roSlot);
}

// Gives NO_HSEQSLOT for an unknown wheel and also when the slot pool is exhausted. The new slot is
// locked and does nothing until it is started.
HSEQSLOT CSeqApiInstance::Register(int nWheel, CSeqBase* poSeq) {
  CSeqScheduler* poScheduler = m_poEngine ? m_poEngine->GetScheduler(nWheel) : nullptr;
  if (!poScheduler) {
    CSystemApi::Print("CTimerEngine::Register - Invalid wheel handle\n");
    return NO_HSEQSLOT;
  }
  return poScheduler->Register(poSeq);
}

void CSeqApiInstance::Unregister(HSEQSLOT hSlot) { CSeqScheduler::Unregister(hSlot); }

// Keep the returned handle: a slot still lying in a bucket after a pause is replaced by a fresh
// one, and the old handle goes dead. NO_HSEQSLOT means the pool had no slot left.
HSEQSLOT CSeqApiInstance::StartSlot(HSEQSLOT hSlot, TTICK tDelta) { return CSeqScheduler::StartSlot(hSlot, tDelta); }

HSEQSLOT CSeqApiInstance::StartSlotOnClock(HSEQSLOT hSlot) { return CSeqScheduler::StartSlotOnClock(hSlot); }

HSEQSLOT CSeqApiInstance::InsertOnMasterLink(HSEQSLOT hSlot) { return InsertOnLink(hSlot, GetLinkMode()); }

HSEQSLOT CSeqApiInstance::InsertOnLink(HSEQSLOT hSlot, int nLinkMode) {
  return CSeqScheduler::InsertOnLink(hSlot, nLinkMode);
}

HSEQSLOT CSeqApiInstance::Move(HSEQSLOT hSlot, TTICK tDelta) { return CSeqScheduler::Move(hSlot, tDelta); }

// Returns the ticks that were left to the next event, or SEQ_SUSPEND or SEQ_TERMINATE. A tick
// count or SEQ_SUSPEND can be given to StartSlot to go on from there.
TTICK CSeqApiInstance::PauseSlot(HSEQSLOT hSlot) { return CSeqScheduler::PauseSlot(hSlot); }

HSEQSLOT CSeqApiInstance::PauseSlotOnClock(HSEQSLOT hSlot) { return CSeqScheduler::PauseSlotOnClock(hSlot); }

TTICK CSeqApiInstance::GetCurrentTick(HSEQSLOT hSlot) { return CSeqScheduler::GetCurrentTick(hSlot); }

int CSeqApiInstance::GetSlotState(HSEQSLOT hSlot) { return CSeqScheduler::GetSlotState(hSlot); }

TTICK CSeqApiInstance::TicksForSequenceHappen(HSEQSLOT hSlot) { return CSeqScheduler::TicksForSequenceHappen(hSlot); }
