// Router programming: connections to receiving routers, outputs enabled and disabled,
// tracks linked and unlinked, track rows and monitors. Every wiring change keeps receivers
// consistent with what the tracks hold: a track that becomes visible sends its held state,
// one that stops being visible first sends what it had pending, then its release state.
#include <cstdio>

#include "Varix/Kernel/ModBase/ConnectionResult.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/OutLink.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

void CDefaultChannelEventsProcessor::ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent*) {
  CChnMsgList::FreeList(poFirst);
}

// ---- Sending to one output

bool CRTRouter::MaySendTo(const CProgrammableOutput& rkoOutput) const {
  // Reads the receiver's index at every send, so a receiver whose index is at or above
  // kMaxNumOfRouterIdx gets nothing. Otherwise the inhibit setting for the pair m_uSourceRouterIdx
  // and receiver decides.
  const unsigned uReceiverIdx = rkoOutput.GetReceiver()->GetRouterIdx();
  if (uReceiverIdx >= kMaxNumOfRouterIdx) return false;
  return !IsInhibited(m_uSourceRouterIdx, uReceiverIdx);
}

// The message is a small struct on this stack frame that points at the event list instead of
// holding it. It is valid only during the SendData call, and so is the list behind it, which
// callers cut apart or free straight afterwards.
void CRTRouter::SendRouted(const CProgrammableOutput& rkoOutput, const CLinkedEvent* pkoEvents) const {
  const SRoutedEvents oRouted{m_uFirstAbsTrack, m_uSourceRouterIdx, pkoEvents};
  rkoOutput.GetOutLink()->SendData(kbyRoutedEventsMsg, &oRouted, WORD{sizeof(oRouted)});
}

// The pending lists of the output's tracks linked into one terminated chain.
CLinkedEvent* CRTRouter::ChainPending(const CProgrammableOutput& rkoOutput) {
  // Example: one track has a1, a2 pending, the next has nothing, the third has c1. The empty track
  // is skipped, a2 is linked to c1, and the result is a1, a2, c1, null. With nothing pending on
  // any track the result is null. The tracks' own lists are altered by this, so each call has to
  // be paired with UnchainPending.
  CLinkedEvent* poHead = nullptr;
  CLinkedEvent* poTail = nullptr;
  for (CTrackBase* const* ppoTrack = rkoOutput.GetTracks(); *ppoTrack; ++ppoTrack) {
    CLinkedEvent* poFirst = (*ppoTrack)->GetPendingFirst();
    if (!poFirst) continue;
    if (poTail) {
      poTail->SetNext(poFirst);
    } else {
      poHead = poFirst;
    }
    poTail = (*ppoTrack)->GetPendingLast();
  }
  if (poTail) poTail->SetNext(nullptr);
  return poHead;
}

// Each pending list ends at its own tail again, so no track's list reaches into another's.
void CRTRouter::UnchainPending(const CProgrammableOutput& rkoOutput) {
  for (CTrackBase* const* ppoTrack = rkoOutput.GetTracks(); *ppoTrack; ++ppoTrack)
    if (CLinkedEvent* poLast = (*ppoTrack)->GetPendingLast()) poLast->SetNext(nullptr);
}

// The pending events are only lent to the receiver: they stay in their tracks' lists, so other
// outputs can still get them. Unchaining therefore has to follow the sending, whether or not there
// was anything to send.
void CRTRouter::SendPendingWithoutRelease(const CProgrammableOutput& rkoOutput) {
  if (!MaySendTo(rkoOutput)) return;
  const CLinkedEvent* pkoChain = ChainPending(rkoOutput);
  if (pkoChain) SendRouted(rkoOutput, pkoChain);
  UnchainPending(rkoOutput);
}

// Takes over the content of roList: the events are freed even when the receiver may not be sent
// to. An empty list sends no message at all.
void CRTRouter::SendDirectly(const CProgrammableOutput& rkoOutput, CChnMsgList& roList) {
  if (roList.IsEmpty()) return;
  if (MaySendTo(rkoOutput)) SendRouted(rkoOutput, roList.First());
  CChnMsgList::FreeList(roList.Take());
}

// Appends what a receiver needs to catch up with the track. Controllers are limited to those in
// sm_kabyMuteCtrls, and values that were not traced add no event. The caller checks muting.
void CRTRouter::AppendHeldState(const CTrackBase& rkoTrack, bool bNoteOns, CChnMsgList& roList) {
  if (bNoteOns) rkoTrack.GetAppendedNotes(EVSC_NOTEON, roList.Tail());
  const CControllerTracer& rkoCtrls = rkoTrack.GetCtrlTracer();
  rkoCtrls.AppendCtrls(roList.Tail(), CTrackBase::sm_kabyMuteCtrls);
  rkoCtrls.AppendChnPressure(roList.Tail());
  rkoCtrls.AppendPitchBend(roList.Tail());
}

// Counterpart of AppendHeldState: note-offs for the held notes, then defaults for the same
// controllers, pressure and pitch bend, again only where a value was traced. Sound-offs are added
// only on request and if the track has sounds.
void CRTRouter::AppendReleaseState(const CTrackBase& rkoTrack, bool bSoundOffs, CChnMsgList& roList) {
  rkoTrack.GetAppendedNotes(EVSC_NOTEOFF, roList.Tail());
  if (bSoundOffs && rkoTrack.HasSounds()) rkoTrack.GetAppendedSounds(EVSC_SOUNDOFF, roList.Tail());
  const CControllerTracer& rkoCtrls = rkoTrack.GetCtrlTracer();
  rkoCtrls.AppendDefaultCtrls(roList.Tail(), CTrackBase::sm_kabyMuteCtrls);
  rkoCtrls.AppendDefaultChnPressure(roList.Tail());
  rkoCtrls.AppendDefaultPitchBend(roList.Tail());
}

// Gathers the state of the output's unmuted tracks in one list, so the receiver gets it as a
// single message. It does not look at whether the output is enabled; callers decide that.
void CRTRouter::SendHeldStateOfOutput(const CProgrammableOutput& rkoOutput) {
  if (m_bGlobalMute) return;
  CChnMsgList oList;
  for (CTrackBase* const* ppoTrack = rkoOutput.GetTracks(); *ppoTrack; ++ppoTrack)
    if (!(*ppoTrack)->IsTrackMuted()) AppendHeldState(**ppoTrack, true, oList);
  SendDirectly(rkoOutput, oList);
}

void CRTRouter::SendReleaseStateOfOutput(const CProgrammableOutput& rkoOutput) {
  if (m_bGlobalMute) return;
  CChnMsgList oList;
  for (CTrackBase* const* ppoTrack = rkoOutput.GetTracks(); *ppoTrack; ++ppoTrack)
    if (!(*ppoTrack)->IsTrackMuted()) AppendReleaseState(**ppoTrack, true, oList);
  SendDirectly(rkoOutput, oList);
}

// For callers that require a connection: an unknown receiver is an assertion failure here, whereas
// IsConnected and IsOutputEnabled answer FALSE for it.
CProgrammableOutput* CRTRouter::ExistingOutput(const CRTRouter* pkoReceiver) const {
  CProgrammableOutput* poProgOut = m_oOutputs.Find(pkoReceiver);
  VARIX_ASSERT(poProgOut);
  return poProgOut;
}

// ---- Connections and outputs

void CRTRouter::Connect(CRTRouter* poReceiver, BOOL bEnable) {
  VARIX_ASSERT(poReceiver);
  // A receiver has at most one output, because outputs are looked up by receiver and a second one
  // could not be told apart.
  const CProgrammableOutput* poExistingOut = m_oOutputs.Find(poReceiver);
  VARIX_ASSERT(!poExistingOut);
  COutLinkMono* poOutLink = new COutLinkMono(this, poReceiver->GetOwnerModuleName(), 0, kwRouterMsgId);
  const int eConnType = CSystemApi::Get().Connect(poOutLink, poReceiver, kConnectNormal);
  // The messages carry raw pointers to events that this router reclaims right after sending, so
  // the connection has to be a direct one.
  VARIX_ASSERT(eConnType == CON_DIRECT);
  Add(poOutLink);
  CProgrammableOutput* poOutput = m_oOutputs.Add(poReceiver, poOutLink, bEnable);
  if (bEnable) SendHeldStateOfOutput(*poOutput);
}

void CRTRouter::Disconnect(CRTRouter* poReceiver) {
  CProgrammableOutput* poProgOut = ExistingOutput(poReceiver);
  // A disabled output's receiver was released when it was disabled and has seen nothing since.
  if (!m_bGlobalMute && m_oOutputs.IsEnabled(poProgOut)) {
    // Pending before release matters: if a pending note-on for note 60 went out after the
    // note-offs, the receiver would be left with a sounding note that nobody ends.
    SendPendingWithoutRelease(*poProgOut);
    SendReleaseStateOfOutput(*poProgOut);
  }
  // Fetched before the output is removed, because the link is still needed for the last step,
  // after poProgOut has gone from m_oOutputs.
  COutLinkMono* poOutLink = poProgOut->GetOutLink();
  CSystemApi::Get().Disconnect(poOutLink, poReceiver, 0);
  m_oOutputs.Remove(poProgOut);
  Remove(poOutLink);
}

void CRTRouter::EnableOutput(CRTRouter* poReceiver) {
  CProgrammableOutput* poProgOut = ExistingOutput(poReceiver);
  // An output that is already enabled has had its held state, and sending it again would repeat
  // the note-ons at the receiver.
  if (m_oOutputs.IsEnabled(poProgOut)) return;
  m_oOutputs.Enable(poProgOut);
  SendHeldStateOfOutput(*poProgOut);
}

void CRTRouter::DisableOutput(CRTRouter* poReceiver) {
  CProgrammableOutput* poProgOut = ExistingOutput(poReceiver);
  if (!m_oOutputs.IsEnabled(poProgOut)) return;
  // Under global mute no events are sent, but the output is still disabled below.
  if (!m_bGlobalMute) {
    SendPendingWithoutRelease(*poProgOut);
    SendReleaseStateOfOutput(*poProgOut);
  }
  m_oOutputs.Disable(poProgOut);
}

BOOL CRTRouter::IsOutputEnabled(const CRTRouter* pkoReceiver) const {
  const CProgrammableOutput* pkoOutput = m_oOutputs.Find(pkoReceiver);
  return pkoOutput && m_oOutputs.IsEnabled(pkoOutput) ? TRUE : FALSE;
}

BOOL CRTRouter::IsConnected(const CRTRouter* pkoReceiver) const {
  return m_oOutputs.Find(pkoReceiver) ? TRUE : FALSE;
}

// ---- Links

void CRTRouter::Link(BYTE byTrack, CRTRouter* poReceiver) {
  VARIX_ASSERT(byTrack < m_kuNumTracksOut);
  CProgrammableOutput* poPrgOutput = m_oOutputs.Find(poReceiver);
  VARIX_ASSERT(poPrgOutput);
  CTrackBase& roTrack = Track(byTrack);
  // When AddTrack refuses the track, nothing is sent, so no held state goes out for it.
  if (!poPrgOutput->AddTrack(&roTrack)) return;
  // The link itself is kept in all these cases; only the sending of held state is left out.
  // EnableOutput sends it later for an output that is disabled now.
  if (!m_oOutputs.IsEnabled(poPrgOutput) || m_bGlobalMute || roTrack.IsTrackMuted()) return;
  CChnMsgList oList;
  // m_bResendHeldNotes governs the note-ons only. Controllers, pressure and pitch bend are sent in
  // either case.
  AppendHeldState(roTrack, m_bResendHeldNotes != 0, oList);
  SendDirectly(*poPrgOutput, oList);
}

void CRTRouter::Unlink(BYTE byTrack, CRTRouter* poReceiver) {
  VARIX_ASSERT(byTrack < m_kuNumTracksOut);
  CProgrammableOutput* poPrgOutput = m_oOutputs.Find(poReceiver);
  VARIX_ASSERT(poPrgOutput);
  CTrackBase& roTrack = Track(byTrack);
  if (m_oOutputs.IsEnabled(poPrgOutput) && !m_bGlobalMute && !roTrack.IsTrackMuted()) {
    // The pending events go first and stay pending for the track's other outputs.
    CChnMsgList oRelease;
    // Sound-offs are left out here, unlike when a whole output is released.
    AppendReleaseState(roTrack, false, oRelease);
    // The release events are hung onto the pending list so that both go out as one message.
    // Example: pending p1, p2 and release r1 give p1, p2, r1; without pending events the message
    // starts at r1. If both are empty, poHead stays null and nothing is sent.
    CLinkedEvent* poHead = roTrack.GetPendingFirst();
    if (poHead) {
      roTrack.GetPendingLast()->SetNext(oRelease.First());
    } else {
      poHead = oRelease.First();
    }
    if (poHead && MaySendTo(*poPrgOutput)) SendRouted(*poPrgOutput, poHead);
    // The pending list ends at its own tail again before the appended events are freed.
    if (CLinkedEvent* poLast = roTrack.GetPendingLast()) poLast->SetNext(nullptr);
  }
  poPrgOutput->RemoveTrack(&roTrack);
}

// The array is indexed by track number and needs m_kuNumTracksOut entries. A missing track is
// skipped but still occupies its entry.
void CRTRouter::SetTracksPriority(const BYTE* pkabyPriorities) {
  VARIX_ASSERT(pkabyPriorities);
  for (unsigned u = 0; u < m_kuNumTracksOut; ++u)
    if (m_ppoTracks[u]) m_ppoTracks[u]->SetPriority(pkabyPriorities[u]);
}

// Adds one entry per output, disabled ones included with FALSE, behind whatever roConnections
// already holds.
void CRTRouter::GetReceivers(CRouterConnections& roConnections) const {
  const HRouterHandle hSelf = CRTRouterApiInstance::Instance().FindRouter(GetOwnerModuleName());
  for (unsigned u = 0; u < m_oOutputs.GetNumOutputs(); ++u) {
    const CProgrammableOutput& rkoOutput = m_oOutputs.GetAt(u);
    roConnections.PushBack({hSelf, rkoOutput.GetReceiver(), m_oOutputs.IsEnabled(&rkoOutput) ? TRUE : FALSE});
  }
}

// Works backwards from the incoming links: the module owning each link is looked up by name as a
// router, and that router's own outputs supply the enabled flag.
void CRTRouter::GetSenders(CRouterConnections& roConnections) const {
  CRTRouterApiInstance& roApi = CRTRouterApiInstance::Instance();
  const HRouterHandle hSelf = roApi.FindRouter(GetOwnerModuleName());
  // The cast is needed because GetInLinks is called on a non-const router; the links are only read
  // here.
  TNamedPtrArray<COutLink>& raoInLinks = const_cast<CRTRouter*>(this)->GetInLinks();
  for (int32_t i = 0; i < raoInLinks.GetCount(); ++i) {
    const COutLink* pkoLink = raoInLinks.GetAt(i);
    const HRouterHandle hSender = roApi.FindRouter(pkoLink->GetOwner()->GetModule()->GetName());
    // Incoming links may come from modules that are not registered as routers; these are passed
    // over.
    if (!hSender || !hSelf) continue;
    const CProgrammableOutput* pkoOutput = hSender->m_oOutputs.Find(hSelf);
    if (!pkoOutput) continue;
    roConnections.PushBack({hSender, hSelf, hSender->m_oOutputs.IsEnabled(pkoOutput) ? TRUE : FALSE});
  }
}

// ---- Rows, controllers, monitors

void CRTRouter::ConfigTracks(const CRTRouterApi::STrackConfig* pkaoRows, unsigned uCount) {
  // A row with a track number out of range is reported and skipped, and the remaining rows still
  // take effect. With 16 tracks, for instance, 15 is the last number accepted.
  for (unsigned u = 0; u < uCount; ++u) {
    if (pkaoRows[u].m_byTrack >= m_kuNumTracksOut) {
      CSystemApi::Print("CRTRouter::ConfigTracks - Row %u: track %u of %u in module '%s', ignored\n", u,
                        unsigned{pkaoRows[u].m_byTrack}, m_kuNumTracksOut, GetOwnerModuleName());
      continue;
    }
    Track(pkaoRows[u].m_byTrack).ConfigTrack(pkaoRows[u], CTrackBase::sm_kabyMuteCtrls);
  }
}

// Same row checks as ConfigTracks, but each valid row goes to ConfigTrackNoOutput.
void CRTRouter::ConfigTracksNoOutput(const CRTRouterApi::STrackConfig* pkaoRows, unsigned uCount) {
  for (unsigned u = 0; u < uCount; ++u) {
    if (pkaoRows[u].m_byTrack >= m_kuNumTracksOut) {
      CSystemApi::Print("CRTRouter::ConfigTracksNoOutput - Row %u: track %u of %u in module '%s', ignored\n", u,
                        unsigned{pkaoRows[u].m_byTrack}, m_kuNumTracksOut, GetOwnerModuleName());
      continue;
    }
    Track(pkaoRows[u].m_byTrack).ConfigTrackNoOutput(pkaoRows[u], CTrackBase::sm_kabyMuteCtrls);
  }
}

BYTE CRTRouter::GetCtrlValueDefOpt(BYTE byTrack, BYTE byController) const {
  if (byTrack >= m_kuNumTracksOut) VARIX_ASSERT(false);
  return Track(byTrack).GetCtrlValueDefOpt(byController);
}

// Tracks count from 0, so uTrack must be below m_kuNumTracksOut; the same holds for GetMonitorPtr.
void CRTRouter::SetMonitor(unsigned uTrack, CRTRouterApi::CTrackMonitor* poMonitor) {
  if (uTrack >= m_kuNumTracksOut) VARIX_ASSERT(FALSE);
  Track(uTrack).SetMonitor(poMonitor);
}

CRTRouterApi::CTrackMonitor* CRTRouter::GetMonitorPtr(unsigned uTrack) const {
  if (uTrack >= m_kuNumTracksOut) VARIX_ASSERT(FALSE);
  return Track(uTrack).GetMonitorPtr();
}
