/*
 * Ties a sequence to a slot of the sequence timer and keeps its position and meter. A wheel
 * provider must be set first, because Start and Pause need a registered slot. Seek stores the
 * position and the delay to the next event; Start passes that delay to the timer, and Pause stores
 * what is left of it. The timer calls hand back a slot handle that replaces m_hSlot, so an old
 * copy of the handle must not be kept.
 */
#include "Varix/Kernel/SeqBase/SeqBase.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
CSeqApi& Api() { return CSeqApiInstance::Instance(); }
}  // namespace

CSeqBase::~CSeqBase() { Unregister(); }

void CSeqBase::Unregister() {
  if (!IsRegistered()) return;
  Api().Unregister(m_hSlot);
  m_hSlot = NO_HSEQSLOT;
}

BOOL CSeqBase::SetWheelProvider(IWheelProvider* poProvider) {
  m_poWheelProvider = poProvider;
  // The old slot is given up first, even when the new provider is null, which is how a sequence is
  // detached.
  Unregister();
  if (!poProvider) return TRUE;
  m_hSlot = Api().Register(poProvider->GetWheel(), this);
  if (m_hSlot == NO_HSEQSLOT) {
    CSystemApi::Print("CSeqBase::SetOwner - Sequence registration failed\n");
    m_poWheelProvider = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CSeqBase::SetTransportListener(ITransportListener* poListener) {
  m_poListener = poListener;
  return TRUE;
}

int CSeqBase::GetSlotState() const { return IsRegistered() ? Api().GetSlotState(m_hSlot) : slotNotRunning; }

bool CSeqBase::IsPlaying() const { return GetSlotState() != slotNotRunning; }

TTICK CSeqBase::GetCurrentTick() const {
  // m_tPosition belongs to timer tick m_tStartTick: with position 100, start tick 1000 and the
  // timer at 1030, the result is 130. In any other slot state the stored position stands still.
  if (IsRegistered() && Api().GetSlotState(m_hSlot) == slotRunning)
    return m_tPosition + Api().GetCurrentTick(m_hSlot) - m_tStartTick;
  return m_tPosition;
}

void CSeqBase::NotifyStarted() {
  if (m_poListener) m_poListener->OnStarted(this);
}

void CSeqBase::NotifyPaused() {
  if (m_poListener) m_poListener->OnPaused(this);
}

BOOL CSeqBase::Start(int nMode) {
  if (!IsRegistered()) {
    CSystemApi::Print("CSeqBase::Start - Sequence not registered\n");
    return FALSE;
  }
  switch (nMode) {
    case startNow:
      // Starting a slot that is running or already waiting changes nothing and counts as success.
      if (Api().GetSlotState(m_hSlot) != slotNotRunning) return TRUE;
      m_hSlot = Api().StartSlot(m_hSlot, m_tPendingDelta);
      m_tPendingDelta = 0;
      // Read after the start, as the base from which GetCurrentTick measures progress.
      if (IsRegistered()) m_tStartTick = Api().GetCurrentTick(m_hSlot);
      OnStart();
      NotifyStarted();
      return TRUE;
    // This and the modes below only queue the slot; OnStart and the listener are not called from
    // here.
    case startOnClock:
      m_hSlot = Api().StartSlotOnClock(m_hSlot);
      return TRUE;
    case startOnMasterLink:
      m_hSlot = Api().InsertOnMasterLink(m_hSlot);
      return TRUE;
    case startOnBeat:
      m_hSlot = Api().InsertOnLink(m_hSlot, linkModeBeat);
      return TRUE;
    default:
      m_hSlot = Api().InsertOnLink(m_hSlot, linkModeBar);
      return TRUE;
  }
}

BOOL CSeqBase::Pause(int nMode) {
  if (!IsRegistered()) {
    CSystemApi::Print("CSeqBase::Pause() - Sequence not registered\n");
    return FALSE;
  }
  if (nMode != 0) {
    m_hSlot = Api().PauseSlotOnClock(m_hSlot);
    return TRUE;
  }
  // Must come before PauseSlot, since GetCurrentTick counts the elapsed ticks only while the slot
  // is running.
  m_tPosition = GetCurrentTick();
  const TTICK tLeft = Api().PauseSlot(m_hSlot);
  if (tLeft == SEQ_TERMINATE) return TRUE;
  // Keeps the rest of the delay, so that the next immediate start resumes at the same distance
  // from the next event.
  m_tPendingDelta = tLeft;
  m_tStartTick = 0;
  OnPause();
  NotifyPaused();
  return TRUE;
}

TTICK CSeqBase::Seek(TTICK tTick, ESeekMode eMode) {
  // OnSeek takes the tick by reference and may change it; the listener and m_tPosition get the
  // changed value. With SEQ_TERMINATE the listener is still told, but position and delay stay as
  // they were.
  const TTICK tDelta = OnSeek(tTick, eMode);
  if (m_poListener) m_poListener->OnSought(this, tTick);
  if (tDelta != SEQ_TERMINATE) {
    m_tPendingDelta = tDelta;
    m_tPosition = tTick;
  }
  return tDelta;
}

// Call after a successful Seek: it reschedules the running slot with the new delay and rebases
// m_tStartTick, so that GetCurrentTick continues from the position sought.
void CSeqBase::MoveRunningSlot() {
  if (!IsRegistered() || Api().GetSlotState(m_hSlot) != slotRunning) return;
  m_hSlot = Api().Move(m_hSlot, m_tPendingDelta);
  if (IsRegistered()) m_tStartTick = Api().GetCurrentTick(m_hSlot);
}

BOOL CSeqBase::SetTimeSign(DWORD dwSignWord, TTICK tSignTick) {
  // A meter without beat or measure length would stall the metronome and divide by zero.
  const CTimeSign oSign = CLocator::SignOfWord(dwSignWord);
  if (!oSign.IsValid()) {
    CSystemApi::Print("CSeqBase::SetTimeSign - Invalid time signature %u/2^%u refused\n", oSign.m_byNum, oSign.m_byDenomExp);
    return FALSE;
  }
  m_dwSignWord = dwSignWord;
  m_tSignTick = tSignTick;
  // Comes after the members are set, so a provider that queries the sequence sees the new meter.
  if (m_poWheelProvider) m_poWheelProvider->OnTimeSignChanged(this, dwSignWord, tSignTick);
  return TRUE;
}

// The signature is anchored at tick 0, measure 0. Callers must pass ticks relative to m_tSignTick
// and add the measure held in the sign word themselves.
CLocator CSeqBase::MeterAtZero() const {
  CLocator oLocator;
  oLocator.ChangeTimeSign(GetTimeSign(), 0);
  return oLocator;
}

BOOL CSeqBase::ChangeTimeSign(BYTE byNumerator, BYTE byDenomExp, TTICK tTick) {
  const CTimeSign oSign(byNumerator, byDenomExp);
  // A change at tick 0 restarts the measure count at 0.
  if (tTick == 0) return CLocator().ChangeTimeSign(oSign, 0) && SetTimeSign(CLocator::MakeSignWord(oSign, 0), 0);
  VARIX_ASSERT(tTick >= m_tSignTick);
  CLocator oLocator = MeterAtZero();
  if (!oLocator.ChangeTimeSign(oSign, tTick - m_tSignTick)) return FALSE;
  // With the old sign at tick 400 in measure 4 and 96-tick measures, a change at 592 lies 192
  // ticks or 2 measures later, so measure 6 is stored.
  const WORD wMeasure = static_cast<WORD>(CLocator::MeasureOfWord(m_dwSignWord) + oLocator.GetSignMeasure());
  return SetTimeSign(CLocator::MakeSignWord(oSign, wMeasure), tTick);
}

void CSeqBase::GetPosition(SPosition& roPosition, TTICK tCurrAbsTick) const {
  VARIX_ASSERT(tCurrAbsTick >= m_tSignTick);
  MeterAtZero().GetPosition(roPosition, tCurrAbsTick - m_tSignTick);
  roPosition.m_wMeasure = static_cast<WORD>(roPosition.m_wMeasure + CLocator::MeasureOfWord(m_dwSignWord));
}

TTICK CSeqBase::CalcInMeasTick(TTICK tAbsTick) const {
  if (tAbsTick >= m_tSignTick) return MeterAtZero().CalcInMeasTick(tAbsTick - m_tSignTick);
  // Before the sign tick: count backwards from it.
  CSystemApi::Print("CLocator::CalcInMeasTick(TTICK) - CAUTION: returned value is unsafe\n");
  const TTICK tMeasure = GetTimeSign().GetMeasureLength();
  const TTICK tBack = (m_tSignTick - tAbsTick) % tMeasure;
  return tBack == 0 ? 0 : tMeasure - tBack;
}

BOOL CSeqBase::GetPositionInfo(SSeqPositionInfo& roInfo) {
  roInfo.m_tCurrentTick = GetCurrentTick();
  roInfo.m_tSignTick = m_tSignTick;
  roInfo.m_byNumerator = GetTimeSign().m_byNum;
  roInfo.m_byDenomExp = GetTimeSign().m_byDenomExp;
  return TRUE;
}

TTICK CSeqBase::EndSchedule() {
  if (m_poListener) {
    // The listener can keep the sequence alive by returning a delay instead of SEQ_TERMINATE;
    // nothing is reset then.
    const TTICK tContinue = m_poListener->OnSequenceEnded(this);
    if (tContinue != SEQ_TERMINATE) return tContinue;
  }
  // Taken before m_tStartTick is cleared, because GetCurrentTick subtracts it.
  m_tPosition = GetCurrentTick();
  m_tStartTick = 0;
  return SEQ_TERMINATE;
}

BOOL CSeqBase::ArmLoopRecord() {
  if (m_dwRecordState != 0) return FALSE;
  m_dwReady = 0;
  m_dwRecordState = 1;
  return TRUE;
}

bool CSeqBase::IsReadyForDisarm() {
  if (m_dwRecordState != 1) return false;
  if (m_dwReady == 0) return true;
  const bool bReady = IsLoopRecordReady() != 0;
  m_dwReady = bReady ? 0 : 1;
  return bReady;
}

// Returns state 1 to 0, after which ArmLoopRecord can succeed again; a refusal leaves the state
// alone.
BOOL CSeqBase::DisarmLoopRecordWhenReady() {
  if (!IsReadyForDisarm()) return FALSE;
  m_dwRecordState = 0;
  return TRUE;
}

BOOL CSeqBase::UndoLoopRecord() {
  if (m_dwRecordState == 3) return TRUE;
  CSystemApi::Print("CSeqBase::UndoLoopRecord - Loop record is not running.\n");
  return FALSE;
}
