/*
 * Drives a set of timing wheels from one periodic task and decides which clock each wheel follows.
 * Exec counts incoming MIDI clocks, lets the running wheels process their ticks, then passes
 * transport bytes to the master module. Wheels sit in a fixed table addressed by index, and the
 * running ones are also chained in a list that StartWheel and StopWheel maintain. When the input
 * or link mode changes, or a frozen wheel is released, SelectClocks assigns the clocks again.
 * Modules attach to a wheel by name, and the real sync output belongs to the master module's
 * wheel.
 */
#include "Varix/Kernel/Modules/SeqTimer/TmrEngine.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr BYTE MIDI_CLOCK = 0xF8;
constexpr BYTE MIDI_START = 0xFA;
constexpr BYTE MIDI_STOP = 0xFC;
}  // namespace

// Both sync pointers start on built-in dummies and go back to them when a null is set, so the
// other methods call through them without a null check.
CTimerEngine::CTimerEngine(CModule* poModule)
    : CTask(poModule, "Engine", LEVEL, kTaskPeriodic, MSG_ID), m_poSyncRX(&m_oDummyRX), m_poSyncTX(&m_oDummyTX) {}

CTimerEngine::~CTimerEngine() {
  CSeqApiInstance& roApi = CSeqApiInstance::Instance();
  // Another engine may have been set in the meantime, and its registration must survive this
  // destructor.
  if (roApi.GetEngine() == this) roApi.SetEngine(nullptr);
  for (int i = 0; i < MAX_WHEELS; ++i) DeleteWheel(i);
}

CWheel* CTimerEngine::GetWheel(int nWheel) const {
  return nWheel >= 0 && nWheel < MAX_WHEELS ? m_apoWheels[nWheel] : nullptr;
}

// The three steps keep the input stream in order. For F8 F8 FA F8, the first two clocks are
// counted, the wheels run, FA is forwarded, and the last F8 stays queued for the next run.
void CTimerEngine::Exec() {
  ReadClocks();
  for (CWheel* poWheel = m_poRunning; poWheel;) {
    // StopWheel clears m_poNext, so the successor is read first; otherwise a wheel stopped during
    // its own ticks would end the walk early.
    CWheel* poNext = poWheel->m_poNext;
    poWheel->ProcessTicks();
    poWheel = poNext;
  }
  ForwardTransport();
}

void CTimerEngine::ReadClocks() {
  BYTE byByte = 0;
  DWORD dwTime = 0;
  while (m_poSyncRX->GetSync(byByte, dwTime)) {
    if (byByte != MIDI_CLOCK) {
      // The byte goes back so that ForwardTransport finds it once the wheels have played up to
      // this point.
      m_poSyncRX->UngetSync();
      return;
    }
    m_oExtClock.F8Notify(dwTime);
  }
}

void CTimerEngine::ForwardTransport() {
  BYTE byByte = 0;
  DWORD dwTime = 0;
  while (m_poSyncRX->GetSync(byByte, dwTime)) {
    if (byByte == MIDI_CLOCK) {
      m_poSyncRX->UngetSync();  // for the next run
      return;
    }
    // The master receives 0 for start, 1 for continue (0xFB - 0xFA) and 2 for stop. Other bytes,
    // or transport bytes with no master set, are consumed and dropped.
    if (byByte >= MIDI_START && byByte <= MIDI_STOP && m_poMasterLink)
      m_poMasterLink->SendValue(CSeqTimerOut::codeSync, static_cast<DWORD>(byByte - MIDI_START));
  }
}

// Takes the lowest free index as the handle. A null name, a name already in use or a full table
// gives -1.
int CTimerEngine::CreateWheel(const char* pszName) {
  if (!pszName || FindWheel(pszName) >= 0) return -1;
  for (int i = 0; i < MAX_WHEELS; ++i) {
    if (m_apoWheels[i]) continue;
    m_apoWheels[i] = new CWheel(*this, pszName);
    m_apoWheels[i]->SetSyncOutput(&m_oDummyTX);
    return i;
  }
  return -1;
}

int CTimerEngine::FindWheel(const char* pszName) {
  for (int i = 0; pszName && i < MAX_WHEELS; ++i)
    if (m_apoWheels[i] && std::strcmp(m_apoWheels[i]->GetName(), pszName) == 0) return i;
  return -1;
}

void CTimerEngine::DeleteWheel(int nWheel) {
  CWheel* poWheel = GetWheel(nWheel);
  if (!poWheel) return;
  // Must come before the slot is cleared, because StopWheel finds the wheel by its index. A wheel
  // deleted while linked would leave a dangling pointer in the running list.
  StopWheel(nWheel);
  m_apoWheels[nWheel] = nullptr;
  delete poWheel;
}

bool CTimerEngine::UsedByOtherRunningWheel(const CClockBase* poClock, const CWheel* poWheel) const {
  for (const CWheel* po = m_poRunning; po; po = po->m_poNext)
    if (po != poWheel && po->GetClock() == poClock) return true;
  return false;
}

BOOL CTimerEngine::StartWheel(int nWheel) {
  CWheel* poWheel = GetWheel(nWheel);
  if (!poWheel) return FALSE;
  if (poWheel->m_bRunning) return TRUE;
  // A clock that other running wheels follow keeps counting for them.
  if (!UsedByOtherRunningWheel(poWheel->GetClock(), poWheel)) poWheel->GetClock()->Reset();
  // Setting the same clock again still has an effect: SetClock realigns the wheel's tick with a
  // clock that was just reset, or that ran on while the wheel stood still.
  poWheel->SetClock(poWheel->GetClock());
  poWheel->ProcessTicks();
  poWheel->m_poPrev = nullptr;
  // Insertion at the head means that a wheel started while Exec walks the list is first visited by
  // Exec in the next run.
  poWheel->m_poNext = m_poRunning;
  if (m_poRunning) m_poRunning->m_poPrev = poWheel;
  m_poRunning = poWheel;
  poWheel->m_bRunning = true;
  return TRUE;
}

void CTimerEngine::StopWheel(int nWheel) {
  CWheel* poWheel = GetWheel(nWheel);
  if (!poWheel || !poWheel->m_bRunning) return;
  if (poWheel->m_poPrev) poWheel->m_poPrev->m_poNext = poWheel->m_poNext;
  else m_poRunning = poWheel->m_poNext;
  if (poWheel->m_poNext) poWheel->m_poNext->m_poPrev = poWheel->m_poPrev;
  poWheel->m_poPrev = poWheel->m_poNext = nullptr;
  poWheel->m_bRunning = false;
}

// A real sync input outranks the link mode: all wheels then follow the external clock. Without
// one, linked wheels share a clock and free wheels each use their own.
CClockBase* CTimerEngine::SelectedClock(CWheel& roWheel) {
  if (IsRealInput()) return &m_oExtClock;
  if (m_nLinkMode != linkModeFree) return &m_oSharedClock;
  return &roWheel.GetOwnClock();
}

void CTimerEngine::SelectClocks() {
  for (CWheel* poWheel : m_apoWheels)
    if (poWheel) poWheel->SetClock(SelectedClock(*poWheel));
}

BOOL CTimerEngine::SetSyncInput(ISyncRX* poSyncRX) {
  ISyncRX* poInput = poSyncRX ? poSyncRX : &m_oDummyRX;
  if (poInput == m_poSyncRX) return TRUE;
  if (poSyncRX) {
    // Bytes already waiting in the new input, and timing learned from the previous one, are
    // dropped before the wheels follow it.
    poSyncRX->FlushSync();
    m_oExtClock.Reset();
  }
  m_poSyncRX = poInput;
  SelectClocks();
  return TRUE;
}

BOOL CTimerEngine::SetSyncOutput(ISyncTX* poSyncTX) {
  ISyncTX* poOutput = poSyncTX ? poSyncTX : &m_oDummyTX;
  const bool bChanged = poOutput != m_poSyncTX;
  m_poSyncTX = poOutput;
  // Without a master the pointer is only stored; SetMasterModule hands it to the wheel later.
  if (bChanged && m_poMasterLink) {
    CWheel* poWheel = FindWheelOf(m_poMasterLink);
    VARIX_ASSERT(poWheel);
    poWheel->SetSyncOutput(m_poSyncTX);
  }
  return TRUE;
}

CWheel* CTimerEngine::FindWheelOf(const CSeqTimerOut* poLink) const {
  for (CWheel* poWheel : m_apoWheels)
    if (poWheel && poWheel->GetModules().Find(const_cast<CSeqTimerOut*>(poLink)) != VARIX_NOT_FOUND) return poWheel;
  return nullptr;
}

CSeqTimerOut* CTimerEngine::FindModuleLink(const char* pszModule, CWheel** ppoWheel) const {
  for (CWheel* poWheel : m_apoWheels) {
    if (!poWheel) continue;
    if (CSeqTimerOut* poLink = poWheel->GetModules().FindByName(pszModule)) {
      if (ppoWheel) *ppoWheel = poWheel;
      return poLink;
    }
  }
  return nullptr;
}

// A null name just removes the current master. The old master is dismissed before the new name is
// looked up, so an unknown name returns FALSE and leaves no master.
BOOL CTimerEngine::SetMasterModule(const char* pszModule) {
  if (m_poMasterLink) {
    if (pszModule && std::strcmp(m_poMasterLink->GetName(), pszModule) == 0) {
      CSystemApi::Print("CTimerEngine::SetMasterModule - <%s> was already registered\n", pszModule);
      return TRUE;
    }
    CWheel* poWheel = FindWheelOf(m_poMasterLink);
    VARIX_ASSERT(poWheel);
    CSeqTimerOut* poOld = m_poMasterLink;
    // Cleared before the message goes out, so that code reached through SendValue no longer sees
    // the old master.
    m_poMasterLink = nullptr;
    poOld->SendValue(CSeqTimerOut::codeMaster, 0);
    poWheel->SetSyncOutput(&m_oDummyTX);
  }
  if (!pszModule) return TRUE;
  CWheel* poWheel = nullptr;
  CSeqTimerOut* poLink = FindModuleLink(pszModule, &poWheel);
  if (!poLink) {
    CSystemApi::Print("CTimerEngine::SetMasterModule - <%s> is not registered\n", pszModule);
    return FALSE;
  }
  poWheel->SetSyncOutput(m_poSyncTX);
  m_poMasterLink = poLink;
  poLink->SendValue(CSeqTimerOut::codeMaster, 1);
  return TRUE;
}

BOOL CTimerEngine::SetLinkMode(int nMode, int nWheel) {
  if (nMode == m_nLinkMode) return TRUE;
  const bool bWasLinked = m_nLinkMode != linkModeFree;
  m_nLinkMode = nMode;
  // From one linked mode to another the wheels already share a clock, so only the stored mode
  // changes.
  if (bWasLinked && nMode != linkModeFree) return TRUE;
  if (IsRealInput()) return TRUE;
  if (nMode != linkModeFree) {
    CWheel* poWheel = GetWheel(nWheel);
    if (!poWheel) {
      CSystemApi::Print("CTimerEngine::SetLinkMode - Invalid wheel handle.\n");
      return FALSE;
    }
    // The shared clock takes over the tempo of the given wheel, which sets the pace for all wheels
    // once they are linked.
    m_oSharedClock.SetTempo(poWheel->GetClock()->GetTempo());
  } else {
    // Each own clock inherits the shared tempo, so unlinking causes no tempo jump.
    for (CWheel* po : m_apoWheels)
      if (po) po->GetOwnClock().SetTempo(m_oSharedClock.GetTempo());
  }
  SelectClocks();
  return TRUE;
}

// The preferred wheel is asked first, whether or not it runs; then the running wheels in list
// order, without asking it twice. The first valid slot wins.
HSEQSLOT CTimerEngine::FindLinkSlot(CWheel* poFirst, int nLinkMode) {
  if (poFirst) {
    const HSEQSLOT h = poFirst->AskModulesForLink(nLinkMode);
    if (h != NO_HSEQSLOT) return h;
  }
  for (CWheel* po = m_poRunning; po; po = po->m_poNext) {
    if (po == poFirst) continue;
    const HSEQSLOT h = po->AskModulesForLink(nLinkMode);
    if (h != NO_HSEQSLOT) return h;
  }
  return NO_HSEQSLOT;
}

BOOL CTimerEngine::GetLinkMasterPosition(SSeqPositionInfo& roInfo, int nFirstWheel) {
  CWheel* poFirst = GetWheel(nFirstWheel);
  // A stopped wheel gets no preference, so the position comes from a running wheel.
  if (poFirst && !poFirst->m_bRunning) poFirst = nullptr;
  const HSEQSLOT h = FindLinkSlot(poFirst, m_nLinkMode);
  if (h == NO_HSEQSLOT) return FALSE;
  return CSeqScheduler::SlotOf(h).GetSequence()->GetPositionInfo(roInfo);
}

BOOL CTimerEngine::SetTempo(int nWheel, DWORD dwMicrosPerQuarter) {
  CWheel* poWheel = GetWheel(nWheel);
  if (!poWheel) return FALSE;
  if (dwMicrosPerQuarter == 0) {
    CSystemApi::Print("CTimerEngine::SetTempo - A tempo of 0 is refused\n");
    return FALSE;
  }
  // The wheel is given the tempo in every case, but the clock only if it has a tempo of its own;
  // an external clock derives its tempo from the input. On the shared clock the change reaches
  // every wheel that follows it.
  poWheel->StoreTempo(dwMicrosPerQuarter);
  CClockBase* poClock = poWheel->GetClock();
  if (poClock->HasOwnTempo() && poClock->GetTempo() != dwMicrosPerQuarter) poClock->SetTempo(dwMicrosPerQuarter);
  return TRUE;
}

DWORD CTimerEngine::GetTempo(int nWheel) {
  CWheel* poWheel = GetWheel(nWheel);
  return poWheel ? poWheel->GetClock()->GetTempo() : DEFAULT_TEMPO_US;
}

// Module names are unique across all wheels, not just within one. Returns the wheel index on
// success and -1 on failure.
int CTimerEngine::RegisterModule(const char* pszModule, const char* pszTask, int nWheel) {
  CWheel* poWheel = GetWheel(nWheel);
  if (!poWheel) {
    CSystemApi::Print("CTimerEngine::RegisterModule - <%s> requests an invalid wheel\n", pszModule ? pszModule : "");
    return -1;
  }
  if (!pszModule || FindModuleLink(pszModule, nullptr)) {
    CSystemApi::Print("CTimerEngine::RegisterModule - <%s> was already registered\n", pszModule ? pszModule : "");
    return -1;
  }
  CSeqTimerOut* poLink = new CSeqTimerOut(this, pszModule);
  Add(poLink);
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  if (roSys.Connect(poLink, roSys.FindTask(pszModule, pszTask), 0) <= 0) {
    CSystemApi::Print("CTimerEngine::RegisterModule - Invalid connection for module <%s>\n", pszModule);
    Remove(poLink);
    return -1;
  }
  // The wheel learns of the link only after the connection succeeded, so the failure path has just
  // the engine's own entry to undo.
  poWheel->GetModules().Add(poLink);
  return nWheel;
}

BOOL CTimerEngine::UnregisterModule(const char* pszModule, const char* pszTask) {
  (void)pszTask;
  CWheel* poWheel = nullptr;
  CSeqTimerOut* poLink = pszModule ? FindModuleLink(pszModule, &poWheel) : nullptr;
  if (!poLink) {
    CSystemApi::Print("CTimerEngine::UnregisterModule - <%s> was already unregistered\n", pszModule ? pszModule : "");
    return FALSE;
  }
  poWheel->GetModules().Remove(poLink);
  // The master pointer must not outlive its link, and the wheel must stop sending clock for a
  // module that is gone.
  if (poLink == m_poMasterLink) {
    m_poMasterLink = nullptr;
    poWheel->SetSyncOutput(&m_oDummyTX);
  }
  Remove(poLink);
  return TRUE;
}

// Detaches the wheel from real time so that AdvanceFrozenWheel can step it by hand, with sync
// output muted. There is one virtual clock, so only one wheel can be frozen at a time.
void CTimerEngine::FreezeWheel(int nWheel) {
  CWheel* poWheel = GetWheel(nWheel);
  if (!poWheel) return;
  poWheel->SetSyncOutput(&m_oDummyTX);
  // The virtual clock starts where the wheel stands, so an advance of n is exactly n ticks.
  m_oVirtualClock.Set(poWheel->GetWheelTick(), poWheel->GetWheelTick(), poWheel->GetClock()->GetTempo());
  poWheel->SetClock(&m_oVirtualClock);
}

void CTimerEngine::AdvanceFrozenWheel(int nWheel, TTICK tTicks) {
  CWheel* poWheel = GetWheel(nWheel);
  // Only a wheel that currently follows the virtual clock may be stepped; a call without a prior
  // FreezeWheel does nothing.
  if (!poWheel || poWheel->GetClock() != &m_oVirtualClock) return;
  m_oVirtualClock.SetTarget(m_oVirtualClock.GetPosition() + tTicks);
  for (TTICK t = 0; t < tTicks; ++t) poWheel->ProcessTicks();
}

void CTimerEngine::ReleaseWheel(int nWheel) {
  CWheel* poWheel = GetWheel(nWheel);
  if (!poWheel) return;
  // Puts the wheel back on the clock that the present input and link mode call for, even if these
  // changed during the freeze.
  SelectClocks();
  // Only the master module's wheel sends MIDI clock.
  const bool bMasterWheel = m_poMasterLink && FindWheelOf(m_poMasterLink) == poWheel;
  poWheel->SetSyncOutput(bMasterWheel ? m_poSyncTX : &m_oDummyTX);
}

void CSeqTimer::Init() {
  CTimerEngine* poEngine = new CTimerEngine(this);
  AddTask(poEngine);
  CSeqApiInstance::Instance().SetEngine(poEngine);
}

void MMainSeqTimer() {
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  roSys.RegisterApi("SeqApi", &CSeqApiInstance::Instance());
  roSys.AddModule(new CSeqTimer());
}
