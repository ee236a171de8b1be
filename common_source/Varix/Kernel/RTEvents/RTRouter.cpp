/*
 * Carries channel events from one module's router to the routers connected to it. Events put by
 * the module go to their tracks, and Flush() sends what is pending there to the enabled outputs
 * that MaySendTo() admits. On the receiving side Exec() copies the routed events, translates their
 * track numbers through m_abyRemap and gives them to the channel events processor. The router-wide
 * track operations do not flush by themselves, whereas the four mute calls and
 * PutSingleSysExEvent() do. Routers share one static inhibit table, indexed by the numbers that
 * registration assigns.
 */
#include "Varix/Kernel/RTEvents/RTRouter.h"

#include <cstdio>
#include <cstring>

#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

const TInterfaceId ISysExDeliverer::sm_tIfcId = AllocInterfaceId();

TBitArray<CRTRouter::kMaxNumOfRouterIdx> CRTRouter::sm_aoInhibit[CRTRouter::kMaxNumOfRouterIdx];

// The table is static and outlives the routers. Clearing it also removes the entries by which
// constructors keep a router from sending to itself, so it belongs before the routers are built.
void CRTRouter::ResetInhibitions() {
  for (TBitArray<kMaxNumOfRouterIdx>& ro : sm_aoInhibit) ro = TBitArray<kMaxNumOfRouterIdx>();
}

CRTRouter::CRTRouter(CModule* poOwner, WORD wPeriod, int iSysExMode, unsigned uNumTracksOut, unsigned uNumTracksIn)
    : CTask(poOwner, "RTEventRouter", kiRouterLevel, wPeriod ? kTaskPeriodic : kTaskMessageOnly, kwRouterMsgId),
      m_kuNumTracksIn(uNumTracksIn),
      m_kuNumTracksOut(uNumTracksOut),
      m_oOutputs(uNumTracksOut),
      m_poProcessor(new CDefaultChannelEventsProcessor),
      m_byOwnsProcessor(1) {
  // Track numbers travel in 7-bit event fields.
  VARIX_ASSERT(uNumTracksOut <= 0x80 && uNumTracksIn <= 0x80);
  if (wPeriod) SetPeriod(wPeriod);
  // Assigns m_uRouterIdx, which the source index and the inhibit entry below depend on.
  CRTRouterApiInstance::Instance().RegisterRouter(*this);
  m_uSourceRouterIdx = m_uRouterIdx;
  if (iSysExMode == kSysExInput || iSysExMode == kSysExBoth) m_iSysExInput = 0;
  if (iSysExMode == kSysExOutput || iSysExMode == kSysExBoth) {
    m_pSysExDeliverer = new COutLinkIfc<ISysExDeliverer>(this, "OutToSysExDeliverer");
    Add(m_pSysExDeliverer);
    m_iSysExOutput = 0;
  }
  std::memset(m_abyRemap, UNASSIGNED_TRACK, sizeof(m_abyRemap));
  // The tracks start as null pointers and CreateOutputTracks() fills them later, so code that
  // walks the array has to allow for null.
  m_ppoTracks = new CTrackBase*[uNumTracksOut]();
  m_pdwActivityFlags = new uint32_t[uNumTracksOut]();
  // Events never return to the router they came from.
  SetInhibit(m_uRouterIdx, m_uRouterIdx, true);
}

CRTRouter::~CRTRouter() {
  // Leaves the router table before the tracks and the processor go, so look-ups through the API no
  // longer return a dying router.
  CRTRouterApiInstance::Instance().UnregisterRouter(*this);
  if (m_byOwnsProcessor) delete m_poProcessor;
  delete[] m_pdwActivityFlags;
  for (unsigned u = 0; u < m_kuNumTracksOut; ++u) delete m_ppoTracks[u];
  delete[] m_ppoTracks;
}

const char* CRTRouter::GetOwnerModuleName() const { return GetModule()->GetName(); }

// ---- Tracks

void CRTRouter::CreateOutputTracks() {
  for (unsigned uTrackNum = 0; uTrackNum < m_kuNumTracksOut; ++uTrackNum) {
    if (m_ppoTracks[uTrackNum]) continue;  // created by an earlier call
    m_ppoTracks[uTrackNum] = CreateTrack(uTrackNum);
    VARIX_ASSERT(m_ppoTracks[uTrackNum]);
  }
}

CTrackBase* CRTRouter::CreateTrack(unsigned uTrackNumber) { return new CTrackBase(uTrackNumber); }

// For use where the track must exist; GetOutputTrack() returns null for one that has not been
// created.
CTrackBase& CRTRouter::Track(unsigned uTrackNumber) const {
  VARIX_ASSERT(uTrackNumber < m_kuNumTracksOut);
  VARIX_ASSERT(m_ppoTracks[uTrackNumber]);
  return *m_ppoTracks[uTrackNumber];
}

CTrackBase* CRTRouter::GetOutputTrack(unsigned uTrackNumber) const {
  VARIX_ASSERT(uTrackNumber < m_kuNumTracksOut);
  return m_ppoTracks[uTrackNumber];
}

CTrackBase** CRTRouter::GetOutputTracks() const {
  VARIX_ASSERT(m_ppoTracks);
  return m_ppoTracks;
}

template <class F>
void CRTRouter::ForEachTrack(F fnDo) {
  for (unsigned u = 0; u < m_kuNumTracksOut; ++u)
    if (m_ppoTracks[u]) fnDo(*m_ppoTracks[u]);
}

void CRTRouter::SendThroughFilter(CTrackBase& roTrack, CChnMsgList& roList) {
  if (roList.IsEmpty()) return;
  // Last() is read in its own statement, because the evaluation order of arguments is unspecified
  // and Take() hands the list over.
  CLinkedEvent* poLast = roList.Last();
  roTrack.SendListIfNotMuted(roList.Take(), poLast);
}

// ---- The module's side

void CRTRouter::PutChMsgEvents(CLinkedEvent* poEventList) {
  VARIX_ASSERT(poEventList);
  while (poEventList) {
    CLinkedEvent* poEvent = poEventList;
    poEventList = poEvent->Next();
    // The successor is read before the link is cut, so one list may mix events for different
    // tracks and each is passed on singly.
    poEvent->SetNext(nullptr);
    VARIX_ASSERT(poEvent->GetClass() == EC_CHMSG);
    const BYTE byTrackNumber = poEvent->GetTrack();
    VARIX_ASSERT(byTrackNumber < m_kuNumTracksOut);
    Track(byTrackNumber).PutAndSend(poEvent);
  }
}

// The pending events stay with their tracks until the last output is served, since the outputs
// share them. A ChainPending() that returned events is paired with UnchainPending() before the
// next output builds its own chain.
void CRTRouter::Flush() {
  // Lets Exec() detect events that come back during the sends below.
  m_byFlushing = 1;
  for (unsigned u = 0; u < m_oOutputs.GetNumEnabled(); ++u) {
    const CProgrammableOutput& rkoOutput = m_oOutputs.GetAt(u);
    if (!MaySendTo(rkoOutput)) continue;
    const CLinkedEvent* pkoChain = ChainPending(rkoOutput);
    if (!pkoChain) continue;
    SendRouted(rkoOutput, pkoChain);
    UnchainPending(rkoOutput);
  }
  // Everything that was pending goes back to the pool in one step.
  CLinkedEvent* poRelease = nullptr;
  CLinkedEvent* poReleaseTail = nullptr;
  for (unsigned u = 0; u < m_kuNumTracksOut; ++u) {
    CTrackBase* poTrack = m_ppoTracks[u];
    if (!poTrack || !poTrack->GetPendingFirst()) continue;
    // The tail is fetched before TakePending(), while the list still belongs to the track.
    CLinkedEvent* poLast = poTrack->GetPendingLast();
    CLinkedEvent* poFirst = poTrack->TakePending();
    if (poReleaseTail) {
      poReleaseTail->SetNext(poFirst);
    } else {
      poRelease = poFirst;
    }
    poReleaseTail = poLast;
    // Marks a track that had events, even if no output accepted them.
    m_pdwActivityFlags[u] = 1;
  }
  if (poReleaseTail) poReleaseTail->SetNext(nullptr);
  CChnMsgList::FreeList(poRelease);
  m_byFlushing = 0;
}

// A processor passed in stays the caller's property and must live as long as it is set; null
// brings back a default one, which the router owns and deletes.
void CRTRouter::SetChannelEventsProcessor(IChannelEventsProcessor* poProcessor) {
  if (m_byOwnsProcessor) delete m_poProcessor;
  m_byOwnsProcessor = poProcessor ? 0 : 1;
  m_poProcessor = poProcessor ? poProcessor : new CDefaultChannelEventsProcessor;
}

void CRTRouter::ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) {
  m_poProcessor->ProcessChannelEvents(poFirst, poLast);
}

// Reading clears the flag, so of two callers polling one track only the first sees the activity.
BOOL CRTRouter::TestAndResetActivityFlag(unsigned uTrack) {
  if (uTrack >= m_kuNumTracksOut) VARIX_ASSERT(FALSE);
  const BOOL bWas = m_pdwActivityFlags[uTrack] == 1 ? TRUE : FALSE;
  m_pdwActivityFlags[uTrack] = 0;
  return bWas;
}

// ---- Receiving

int CRTRouter::Exec(CMessage& roMsg) {
  if (m_byFlushing) {
    // Only a connection cycle leads back into a flushing router.
    CSystemApi::Print("CRTRouter::Exec - Routed events came back into module '%s' while it flushes\n",
                      GetOwnerModuleName());
    VARIX_ASSERT(!m_byFlushing);
  }
  if (roMsg.GetCode() != kbyRoutedEventsMsg) return 0;
  const SRoutedEvents* pkoRouted = reinterpret_cast<const SRoutedEvents*>(roMsg.m_uPayload);
  VARIX_ASSERT(pkoRouted);
  const CLinkedEvent* pkoSourceEvents = pkoRouted->m_pkoEvents;
  VARIX_ASSERT(pkoSourceEvents != NULL);
  VARIX_ASSERT(pkoSourceEvents->GetClass() == EC_CHMSG);
  VARIX_ASSERT(pkoRouted->m_uFirstAbsTrack < AbsMaxTracksNumber);
  CLinkedEvent* poFirst = nullptr;
  CLinkedEvent* poLast = nullptr;
  // The sender's tracks start at its first absolute track: if that is 16, its track 3 is looked up
  // in m_abyRemap[19].
  SelectAll(pkoSourceEvents, &m_abyRemap[pkoRouted->m_uFirstAbsTrack], poFirst, poLast);
  if (poFirst) {
    // The source index names the sender only while its events are processed and then returns to
    // this router's own index, the value set at construction.
    m_uSourceRouterIdx = pkoRouted->m_uSourceRouterIdx;
    ProcessChannelEvents(poFirst, poLast);
    m_uSourceRouterIdx = m_uRouterIdx;
  }
  return 0;
}

// A sender track whose events reach this router needs an entry made by TouchRemap(); an unassigned
// one asserts here.
inline BYTE CRTRouter::RemapChMsg(CLinkedEvent& roEvent, const BYTE* pkabyRemap, const BYTE* pkabyRemapEnd) {
  const BYTE byTrack = roEvent.GetTrack();
  VARIX_ASSERT(pkabyRemap + byTrack < pkabyRemapEnd);
  const BYTE byRemappedTrackNumber = pkabyRemap[byTrack];
  VARIX_ASSERT(byRemappedTrackNumber != UNASSIGNED_TRACK);
  VARIX_ASSERT(byRemappedTrackNumber < 0x80);
  roEvent.ModifyTrack(byRemappedTrackNumber);
  return byRemappedTrackNumber;
}

// Copies the list instead of relinking it, because the source events still belong to the sender,
// which passes the same ones to its other outputs. Both result pointers must come in as null,
// since a null tail marks the first copy.
void CRTRouter::SelectAll(const CLinkedEvent* pkoSource, const BYTE* pkabyRemap, CLinkedEvent*& rpoFirst,
                          CLinkedEvent*& rpoLast) {
  VARIX_ASSERT(pkoSource && pkoSource->GetClass() == EC_CHMSG);
  VARIX_ASSERT(!rpoFirst);
  VARIX_ASSERT(!rpoLast);
  const BYTE* pkabyRemapEnd = m_abyRemap + AbsMaxTracksNumber;
  for (; pkoSource; pkoSource = pkoSource->Next()) {
    CLinkedEvent* poCopy = CEventPool::GetNewEvent();
    poCopy->CopyChnMsgFrom(*pkoSource);
    RemapChMsg(*poCopy, pkabyRemap, pkabyRemapEnd);
    if (rpoLast) {
      rpoLast->SetNext(poCopy);
    } else {
      rpoFirst = poCopy;
    }
    rpoLast = poCopy;
  }
}

// ---- SysEx

void CRTRouter::PutSysExEvent(const CEvent*, int) {
  // The default only reports the event; it is not forwarded.
  CSystemApi::Print("Uncatched SysEx Event '%s' sent by Module '%s' in Module '%s'\n", "(unnamed)", "(unnamed)",
                    GetOwnerModuleName());
}

// Delivers at once instead of queueing. The router must have been constructed with a SysEx output,
// since m_pSysExDeliverer is created only then. Under global mute the event is dropped and the
// result, if wanted, is null.
void CRTRouter::PutSingleSysExEvent(const CEvent* pEvent, const void** ppkvResult) {
  VARIX_ASSERT(pEvent != NULL);
  VARIX_ASSERT(m_pSysExDeliverer != NULL);
  if (m_bGlobalMute) {
    if (ppkvResult) *ppkvResult = nullptr;
    return;
  }
  // Channel events put before the SysEx leave before it.
  Flush();
  // Stays in scope until the function returns, so it spans the whole delivery.
  COutLinkIfcBase::CLevelLocker oLocker;
  const void* pkvResult = m_pSysExDeliverer->Target(oLocker).DeliverSysEx(this, m_iSysExOutput, pEvent);
  if (ppkvResult) *ppkvResult = pkvResult;
}

// ---- Router-wide track operations

void CRTRouter::ResendNotesOn() {
  // The track's notes are appended to a local list, which SendThroughFilter() offers to
  // SendListIfNotMuted(); callers flush afterwards.
  ForEachTrack([](CTrackBase& roTrack) {
    CChnMsgList oList;
    roTrack.GetAppendedNotes(EVSC_NOTEON, oList.Tail());
    SendThroughFilter(roTrack, oList);
  });
}

void CRTRouter::AllNotesOff() {
  ForEachTrack([](CTrackBase& roTrack) {
    CChnMsgList oList;
    roTrack.GetAppendedNotes(EVSC_NOTEOFF, oList.Tail());
    SendThroughFilter(roTrack, oList);
  });
}

void CRTRouter::ResendSoundsOn() {
  ForEachTrack([](CTrackBase& roTrack) {
    if (!roTrack.HasSounds()) return;
    CChnMsgList oList;
    roTrack.GetAppendedSounds(EVSC_SOUNDON, oList.Tail());
    SendThroughFilter(roTrack, oList);
  });
}

void CRTRouter::AllSoundsOff() {
  ForEachTrack([](CTrackBase& roTrack) {
    if (!roTrack.HasSounds()) return;
    CChnMsgList oList;
    roTrack.GetAppendedSounds(EVSC_SOUNDOFF, oList.Tail());
    SendThroughFilter(roTrack, oList);
  });
}

void CRTRouter::ResetControllers(const BYTE* pkbyCtrlList) {
  ForEachTrack([pkbyCtrlList](CTrackBase& roTrack) {
    roTrack.SendCtrlValues(pkbyCtrlList, CControllerTracer::GetDefaultTable());
  });
}

void CRTRouter::SendNonDefaultCtrls(const BYTE* pkbyCtrlList) {
  ForEachTrack([pkbyCtrlList](CTrackBase& roTrack) { roTrack.SendNonDefaultCtrls(pkbyCtrlList); });
}

void CRTRouter::SendPrograms() {
  ForEachTrack([](CTrackBase& roTrack) { roTrack.SendProgram(); });
}

void CRTRouter::ClearNotes() {
  ForEachTrack([](CTrackBase& roTrack) { roTrack.ClearNotes(); });
}

void CRTRouter::ResetAllControllers(const BYTE* pkbyCtrlList) {
  ForEachTrack([pkbyCtrlList](CTrackBase& roTrack) { roTrack.ResetAllControllers(pkbyCtrlList); });
}

void CRTRouter::ResetNRPN() {
  ForEachTrack([](CTrackBase& roTrack) { roTrack.OnResetNRPN(); });
}

// Changes flags only: no note is released and nothing is flushed. PanicReset() relies on that. The
// old state is returned so that a caller can restore it.
BOOL CRTRouter::SetGlobalMuteFlag(BOOL bMute) {
  const BOOL bWas = m_bGlobalMute;
  m_bGlobalMute = bMute ? TRUE : FALSE;
  ForEachTrack([bMute](CTrackBase& roTrack) { roTrack.SetGlobalMuteFlag(bMute); });
  return bWas;
}

// ---- Mute, reset, programs

void CRTRouter::SetGlobalMute() {
  // Released while the send filters still let it out, then everything put is dropped.
  AllNotesOff();
  ResetControllers(CTrackBase::sm_kabyMuteCtrls);
  SetGlobalMuteFlag(TRUE);
  Flush();
}

void CRTRouter::ResetGlobalMute() {
  // The flag goes first, or the restored controllers, programs and notes would be dropped by the
  // very mute they follow.
  SetGlobalMuteFlag(FALSE);
  SendNonDefaultCtrls(CTrackBase::sm_kabyMuteCtrls);
  SendPrograms();
  // Held notes come last, so they sound with controllers and program already restored.
  if (m_bResendHeldNotes) ResendNotesOn();
  Flush();
}

void CRTRouter::SetTrackMute(unsigned uTrack) {
  CTrackBase& roTrack = Track(uTrack);
  // Queued before the flag is set, as the muted track would drop it.
  roTrack.SendNotesOffAndDefaults(CTrackBase::sm_kabyMuteCtrls);
  roTrack.SetTrackMuteFlag(TRUE);
  Flush();
}

void CRTRouter::ResetTrackMute(unsigned uTrack) {
  CTrackBase& roTrack = Track(uTrack);
  roTrack.SetTrackMuteFlag(FALSE);
  roTrack.SendNonDefaultCtrls(CTrackBase::sm_kabyMuteCtrls);
  roTrack.SendProgram();
  if (m_bResendHeldNotes) {
    CChnMsgList oList;
    roTrack.GetAppendedNotes(EVSC_NOTEON, oList.Tail());
    SendThroughFilter(roTrack, oList);
  }
  Flush();
}

void CRTRouter::GlobalSendDefAndReset(const BYTE* pkbyCtrlList) {
  const BOOL bGlobalMute = m_bGlobalMute;
  ForEachTrack([bGlobalMute, pkbyCtrlList](CTrackBase& roTrack) {
    if (!bGlobalMute && !roTrack.IsTrackMuted()) {
      CChnMsgList oList;
      roTrack.GetAppendedNotes(EVSC_NOTEOFF, oList.Tail());
      if (roTrack.HasSounds()) roTrack.GetAppendedSounds(EVSC_SOUNDOFF, oList.Tail());
      SendThroughFilter(roTrack, oList);
      roTrack.SendCtrlValues(pkbyCtrlList, CControllerTracer::GetDefaultTable());
    }
    // Runs for muted tracks too, which skip only the sending. It comes last, because the note-offs
    // above are built from the state the track still holds.
    roTrack.ResetTrack(pkbyCtrlList);
  });
}

void CRTRouter::GlobalSendPrograms() {
  if (m_bGlobalMute) return;
  ForEachTrack([](CTrackBase& roTrack) {
    if (!roTrack.IsTrackMuted()) roTrack.SendProgram();
  });
}

// ---- Transposition

void CRTRouter::SetGlobalTranspose(int8_t chValue) {
  m_chGlobalTranspose = chValue;
  ForEachTrack([chValue](CTrackBase& roTrack) { roTrack.SetMasterTranspose(chValue); });
}

void CRTRouter::SetMasterTranspose(unsigned uTrack, int8_t chValue) { Track(uTrack).SetMasterTranspose(chValue); }
int8_t CRTRouter::GetMasterTranspose(unsigned uTrack) const { return Track(uTrack).GetMasterTranspose(); }
void CRTRouter::SetTrackTranspose(unsigned uTrack, int8_t chValue) { Track(uTrack).SetTrackTranspose(chValue); }
int8_t CRTRouter::GetTrackTranspose(unsigned uTrack) const { return Track(uTrack).GetTrackTranspose(); }
void CRTRouter::EnableTranspose(unsigned uTrack) { Track(uTrack).SetTransposeEnable(true); }
void CRTRouter::DisableTranspose(unsigned uTrack) { Track(uTrack).SetTransposeEnable(false); }
bool CRTRouter::IsTransposeEnabled(unsigned uTrack) const { return Track(uTrack).IsTransposeEnabled(); }

// ---- Remap table

void CRTRouter::TouchRemap(unsigned uAbsoluteTrack, BYTE byLocalTrack) {
  VARIX_ASSERT(byLocalTrack < m_kuNumTracksIn);
  VARIX_ASSERT(uAbsoluteTrack < AbsMaxTracksNumber);
  // An existing entry is replaced, so a sender track has at most one local track here.
  m_abyRemap[uAbsoluteTrack] = byLocalTrack;
}

void CRTRouter::ClearRemap(unsigned uAbsoluteTrack, unsigned uRangeToClear) {
  VARIX_ASSERT((uAbsoluteTrack + uRangeToClear) <= AbsMaxTracksNumber);
  std::memset(m_abyRemap + uAbsoluteTrack, UNASSIGNED_TRACK, uRangeToClear);
}

void CRTRouter::ClearRemapEntry(unsigned uAbsoluteTrack) {
  VARIX_ASSERT(uAbsoluteTrack < AbsMaxTracksNumber);
  VARIX_ASSERT(m_abyRemap[uAbsoluteTrack] != 0xff);
  m_abyRemap[uAbsoluteTrack] = UNASSIGNED_TRACK;
}

BYTE CRTRouter::GetRemap(unsigned uAbsoluteTrack) const {
  // Numbers outside the table read as unassigned instead of asserting, so queries need no range
  // check of their own.
  return uAbsoluteTrack < AbsMaxTracksNumber ? m_abyRemap[uAbsoluteTrack] : UNASSIGNED_TRACK;
}

// ---- Connection-inhibit table

bool CRTRouter::SetInhibit(unsigned uSourceIdx, unsigned uReceiverIdx, bool bInhibit) {
  // An entry works one way: inhibiting 2 to 5 leaves 5 to 2 as it was.
  VARIX_ASSERT(uSourceIdx < kMaxNumOfRouterIdx);
  return sm_aoInhibit[uSourceIdx].Set(static_cast<int>(uReceiverIdx), bInhibit);
}

bool CRTRouter::IsInhibited(unsigned uSourceIdx, unsigned uReceiverIdx) {
  // Indexes outside the table count as not inhibited.
  if (uSourceIdx >= kMaxNumOfRouterIdx || uReceiverIdx >= kMaxNumOfRouterIdx) return false;
  return sm_aoInhibit[uSourceIdx].Test(static_cast<int>(uReceiverIdx));
}
