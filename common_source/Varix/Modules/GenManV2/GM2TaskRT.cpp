/*
 * Turns the channel events of the router's input track into sequencer calls and messages on two
 * out-links. ProcessChannelEvents feeds the decoder one event at a time, and the decoder calls
 * back into the private sink methods here. The parameters are held by reference, so they must
 * outlive the router.
 */
#include "Varix/Modules/GenManV2/GM2TaskRT.h"

#include "Varix/Interfaces/TMI/MIDIRXDriver.h"
#include "Varix/Interfaces/TMI/MIDITXDriver.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"

namespace {
constexpr unsigned kuOutputTracks = 1;
constexpr unsigned kuInputTracks = 1;

bool IsNamed(const char* pszName) { return pszName && *pszName; }
}  // namespace

CGM2TaskRT::CGM2TaskRT(CModule* poModule, const SGenManParams& rkoParams)
    : CRTRouter(poModule, 0, kSysExNone, kuOutputTracks, kuInputTracks),
      m_rkoParams(rkoParams),
      m_poToArrRTCmd(new COutLinkArrCmdRT(this)),
      m_poConfigIfc(new COutLinkChoRecCfg(this)) {
  Add(m_poToArrRTCmd);
  Add(m_poConfigIfc);
  SetChannelEventsProcessor(this);
}

// The object registered itself as processor, so it has to be withdrawn before it is gone.
CGM2TaskRT::~CGM2TaskRT() { SetChannelEventsProcessor(nullptr); }

void CGM2TaskRT::ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) {
  if (!poFirst) return;
  for (CLinkedEvent* po = poFirst; po; po = po->Next()) {
    VARIX_ASSERT(po->GetClass() == EC_CHMSG);
    m_oDecoder.Decode(*po, *this);
    // With a null poLast the walk runs to the end of the list.
    if (po == poLast) break;
  }
  CLinkedEvent::FreeListChMsg(poFirst);
}

void CGM2TaskRT::SendArrValue(BYTE byKind, DWORD dwValue) { m_poToArrRTCmd->SendValue(byKind, dwValue); }

void CGM2TaskRT::SendArrData(BYTE byKind, const BYTE (&rkabyData)[4]) {
  // The link gets a local copy, so nothing downstream can write to the caller's array.
  BYTE abyBlock[4] = {rkabyData[0], rkabyData[1], rkabyData[2], rkabyData[3]};
  m_poToArrRTCmd->SendData(byKind, abyBlock, sizeof(abyBlock));
}

void CGM2TaskRT::SendChordRecConfig(BYTE byItem, const BYTE (&rkabyData)[2]) {
  BYTE abyBlock[2] = {rkabyData[0], rkabyData[1]};
  m_poConfigIfc->SendData(byItem, abyBlock, sizeof(abyBlock));
}

void CGM2TaskRT::SetTempo(DWORD dwMicrosPerQuarter) {
  CSeqApiInstance& roSeq = CSeqApiInstance::Instance();
  const int nWheel = roSeq.FindWheel(m_rkoParams.m_pszWheel);
  // A negative index means no wheel of that name; the tempo is then dropped.
  if (nWheel >= 0) roSeq.SetTempo(nWheel, dwMicrosPerQuarter);
}

void CGM2TaskRT::SetSyncOutput(bool bConfigured) {
  CSeqApiInstance& roSeq = CSeqApiInstance::Instance();
  // Unconfigured, null and empty all clear the output.
  if (!bConfigured || !IsNamed(m_rkoParams.m_pszSyncOutDriver)) {
    roSeq.SetSyncOutput(nullptr);
    return;
  }
  auto* poDriver = dynamic_cast<IMIDITXDriver*>(CSystemApi::Get().FindDriver(m_rkoParams.m_pszSyncOutDriver));
  if (poDriver) roSeq.SetSyncOutput(poDriver->GetSyncTX());  // an unknown name changes nothing
}

void CGM2TaskRT::SetSyncInput(bool bConfigured) {
  CSeqApiInstance& roSeq = CSeqApiInstance::Instance();
  if (!bConfigured || !IsNamed(m_rkoParams.m_pszSyncInDriver)) {
    roSeq.SetSyncInput(nullptr);
    return;
  }
  auto* poDriver = dynamic_cast<IMIDIRXDriver*>(CSystemApi::Get().FindDriver(m_rkoParams.m_pszSyncInDriver));
  // A driver that exists but cannot receive fails the cast and leaves the present input in place.
  if (poDriver) roSeq.SetSyncInput(poDriver->GetSyncRX());
}
