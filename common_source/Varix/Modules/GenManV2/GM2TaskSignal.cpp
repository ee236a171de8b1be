/*
 * Encodes incoming messages as channel events and hands them to the router in one list. Exec picks
 * the encoder by the message id of the sender's out-link; the encoder calls back PutEvent to
 * append events and Flush to pass them on. The task owns the list from m_poHead to m_poTail until
 * Flush gives it away.
 */
#include "Varix/Modules/GenManV2/GM2TaskSignal.h"

#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/OutLink.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"

CGM2TaskSignal::CGM2TaskSignal(CModule* poModule, CRTRouter* poRouter)
    : CTask(poModule, "SignalsHandler", LEVEL, kTaskMessageOnly, kMsgIdAny), m_poRouter(poRouter) {}

CGM2TaskSignal::~CGM2TaskSignal() {
  // Events queued but not flushed still belong to this task.
  if (m_poHead) CLinkedEvent::FreeListChMsg(m_poHead);
}

int CGM2TaskSignal::Exec(CMessage& roMsg) {
  if (!roMsg.m_poLink || !roMsg.m_poLink->GetOutLink()) return 0;
  const WORD wMsgId = roMsg.m_poLink->GetOutLink()->GetMsgId();
  const BYTE byKind = roMsg.GetCode();
  switch (wMsgId) {
    case CGM2FeedbackEncoder::kwMsgIdSignals:
      // A signal that carries a data block has no plain value, so 0 is encoded.
      CGM2FeedbackEncoder::EncodeSignal(byKind, roMsg.HasData() ? 0 : roMsg.GetValue(), *this);
      break;
    case CGM2FeedbackEncoder::kwMsgIdMetro:
      if (byKind == CGM2FeedbackEncoder::kbyMetroPosition && roMsg.HasData() && roMsg.GetData() &&
          roMsg.m_wLength >= sizeof(CSeqBase::SPosition)) {
        const auto* pkoPos = static_cast<const CSeqBase::SPosition*>(roMsg.GetData());
        CGM2FeedbackEncoder::EncodePosition(pkoPos->m_wMeasure, pkoPos->m_wBeat, *this);
      }
      break;
    case CGM2FeedbackEncoder::kwMsgIdChord:
      if (byKind == CGM2FeedbackEncoder::kbyChordKind && roMsg.HasData()) {
        CGM2FeedbackEncoder::EncodeChord(static_cast<const BYTE*>(roMsg.GetData()), roMsg.m_wLength, *this);
      }
      break;
    default:
      break;
  }
  return 0;
}

void CGM2TaskSignal::PutEvent(BYTE byCode, BYTE byData1, BYTE byData2) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  // A program change has a single data byte; byData2 is ignored.
  if (byCode == EVSC_PRG_CHANGE)
    poEvent->SetChnMsg(byCode, 0, byData1);
  else
    poEvent->SetChnMsg(byCode, 0, byData1, byData2);
  poEvent->SetNext(nullptr);
  if (m_poTail)
    m_poTail->SetNext(poEvent);
  else
    m_poHead = poEvent;
  m_poTail = poEvent;
}

void CGM2TaskSignal::Flush() {
  if (!m_poHead) return;
  CLinkedEvent* poList = m_poHead;
  // Cleared before the hand-over, so that neither a later PutEvent nor the destructor touches
  // events the router now owns.
  m_poHead = m_poTail = nullptr;
  m_poRouter->PutChMsgEvents(poList);
  m_poRouter->Flush();
}
