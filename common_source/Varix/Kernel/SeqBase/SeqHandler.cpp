/*
 * Links sequences to a timer wheel, an output router and a metronome output. Mount must come
 * before any tempo call, since it yields the wheel number those calls use. Exec answers the
 * timer's messages, while metronome events and song positions leave through m_poMetroOut. The
 * engine hooks are also told of tempo and position.
 */
#include "Varix/Kernel/SeqBase/SeqHandler.h"


#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/SeqBase/Tempo.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
CSeqApi& Api() { return CSeqApiInstance::Instance(); }

// The timer's questions are answered during the send: the message must not be queued.
bool IsDeliveredAtOnce(const CMessage& roMessage) { return (roMessage.m_wType & kMsgBuffered) == 0; }
}  // namespace

CSeqHandler::CSeqHandler(CModule* poModule, WORD wPeriod, CRTRouter* poRouter)
    : CTask(poModule, "SequenceHandler", LEVEL, kTaskPeriodic, kMsgIdAny),
      m_poMetroOut(new COutLinkMetro(this)),
      m_poRouter(poRouter) {
  SetPeriod(wPeriod);
  Add(m_poMetroOut);
}

CSeqHandler::~CSeqHandler() {
  // A negative number means no wheel was mounted, so there is nothing to unregister.
  if (m_nWheel < 0) return;
  Api().UnregisterModule(GetModule()->GetName(), GetName());
  m_nWheel = -1;
}

BOOL CSeqHandler::Mount(const char* pszWheel) {
  m_nWheel = Api().RegisterModuleOnWheel(GetModule()->GetName(), GetName(), pszWheel);
  if (m_nWheel == -1) CSystemApi::Print("%s::CSeqHandler::Init - FATAL ERROR: invalid wheel selection\n", GetModule()->GetName());
  VARIX_ASSERT(m_nWheel != -1);
  return TRUE;
}

void CSeqHandler::SetTempo(DWORD dwBpm) {
  DWORD dwMicros = 0;
  // Tempo 0 is refused by the conversion and leaves both timer and engine at the old tempo. The
  // timer gets microseconds per quarter, the engine the BPM value.
  if (!BPM::ToMicrosPerQuarter(dwBpm, dwMicros)) return;
  Api().SetTempo(m_nWheel, dwMicros);
  CEngineHooks::Get().songSequencerSetTempo(static_cast<int>(dwBpm));
}

// The value is already in microseconds per quarter and is passed on unconverted.
void CSeqHandler::OnTempoChanged(CSeqBase*, DWORD dwMicrosPerQuarter) { Api().UpdateTempo(m_nWheel, dwMicrosPerQuarter); }

CTrackBase* CSeqHandler::GetOutputTrack(int nIndex) {
  VARIX_ASSERT(m_poRouter && nIndex >= 0 && nIndex < m_poRouter->GetOutputTrackCount());
  return m_poRouter->GetOutputTrack(nIndex);
}

// Without a given position, the sequence's current one is worked out.
void CSeqHandler::SendPosition(CSeqBase* poSeq, const SSeqPosition* poPosition) {
  SSeqPosition oPosition{};
  if (poPosition)
    oPosition = *poPosition;
  else
    poSeq->GetPosition(oPosition, poSeq->GetCurrentTick());
  // Sent as data: a queued copy travels with the message.
  m_poMetroOut->SendData(COutLinkMetro::kindPosition, &oPosition, sizeof(oPosition));
  CEngineHooks::Get().notifySongPosition(oPosition.m_wMeasure, oPosition.m_wBeat, oPosition.m_wTick,
                                         oPosition.m_byNumerator, oPosition.m_byDenomExp);
}

void CSeqHandler::OnMetroStart(CSeqBase* poSeq) {
  // The payload is the pointer itself, not the sequence, so the sequence must outlive the
  // receiver's use of it.
  m_poMetroOut->SendData(COutLinkMetro::kindMetroStart, &poSeq, sizeof(poSeq));
}

void CSeqHandler::OnMetroPause(CSeqBase* poSeq) {
  m_poMetroOut->SendData(COutLinkMetro::kindMetroPause, &poSeq, sizeof(poSeq));
}

void CSeqHandler::FlushRouter() {
  if (m_poRouter) m_poRouter->Flush();
}

// Returns 0 for codes 0 to 4 and -1 for others.
int CSeqHandler::Exec(CMessage& roMessage) {
  switch (roMessage.GetCode()) {
    case 0:
      FlushRouter();
      return 0;
    case 1:
      VARIX_ASSERT(IsDeliveredAtOnce(roMessage));
      SetMaster(roMessage.GetValue() != 0);
      return 0;
    case 2: {
      VARIX_ASSERT(IsDeliveredAtOnce(roMessage));
      // The answer is written into the sender's own buffer, hence the cast. Without a master
      // sequence the word keeps the value the sender put there.
      WORD* pwHandle = static_cast<WORD*>(const_cast<void*>(roMessage.GetData()));
      if (CSeqBase* poSeq = GetMasterSequence()) pwHandle[0] = poSeq->GetSlot();
      return 0;
    }
    case 3: {
      VARIX_ASSERT(IsDeliveredAtOnce(roMessage));
      WORD* pwHandleAndMode = static_cast<WORD*>(const_cast<void*>(roMessage.GetData()));
      // Word 1 brings the link mode in, word 0 takes the slot handle out; it stays unchanged if no
      // sequence is linked for that mode.
      VARIX_ASSERT(pwHandleAndMode[1] < numof_linkModes);
      if (CSeqBase* poSeq = GetLinkSequence(pwHandleAndMode[1])) pwHandleAndMode[0] = poSeq->GetSlot();
      return 0;
    }
    case 4:
      VARIX_ASSERT(IsDeliveredAtOnce(roMessage));
      // 0 starts, 1 continues and 2 stops; other values are ignored but still return 0.
      if (roMessage.GetValue() == 0) OnSyncStart();
      if (roMessage.GetValue() == 1) OnSyncContinue();
      if (roMessage.GetValue() == 2) OnSyncStop();
      return 0;
    default:
      return -1;
  }
}
