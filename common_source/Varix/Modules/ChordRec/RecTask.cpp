/*
 * Joins the recogniser to the task system. Events, configuration messages and outside chords go in
 * through the public entry points, and the recogniser calls back through the private host methods
 * to send chords, post them to the user interface and play notes. Notes gather in a linked list in
 * PutNote and leave together in FlushNotes.
 */
#include "Varix/Modules/ChordRec/RecTask.h"

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Modules/ChordRec/ChordRecUi.h"

const TInterfaceId IChordExecutor::sm_tIfcId = AllocInterfaceId();

CRecTask::CRecTask(CModule* poModule, CRTRouter* poRouter)
    : CTask(poModule, "ChordRecTask", LEVEL, kTaskPeriodicSuspended, MSG_ID),
      m_poRouter(poRouter),
      m_poChordOut(new CChordOut(this, "ChordOut")),
      m_poChordOutAlways(new CChordOut(this, "ChrdOutAlways")),
      m_oRecognizer(*this) {
  Add(m_poChordOut);
  Add(m_poChordOutAlways);
  RegisterIfc(static_cast<IChordExecutor*>(this));
  // Init needs the level period from this host, so it waits for the constructor body, when the
  // task base and the output links are built.
  m_oRecognizer.Init();
}

CRecTask::~CRecTask() {
  // Notes put but not yet flushed still belong to the task.
  if (m_poNotesHead) CLinkedEvent::FreeListChMsg(m_poNotesHead);
}

void CRecTask::Exec() { m_oRecognizer.Analyse(); }

int CRecTask::Exec(CMessage& roMsg) {
  // Const is cast off because Configure takes a writable payload.
  BYTE* pbyData = static_cast<BYTE*>(const_cast<void*>(roMsg.GetData()));
  return m_oRecognizer.Configure(roMsg.GetCode(), pbyData, roMsg.m_wLength, roMsg.HasData());
}

void CRecTask::ExecuteChord(DWORD dwChord, BYTE byVelocity, int8_t cCallerTransposition) {
  m_oRecognizer.ExecuteChord(CChord(dwChord), byVelocity, cCallerTransposition);
}

void CRecTask::PutEvents(CLinkedEvent* poListHead, CLinkedEvent* poListTail) {
  VARIX_ASSERT(poListHead);
  if (m_oRecognizer.TakeEvents(poListHead, poListTail, CKernelHostPort::Instance().GetTime())) {
    // The recogniser has used up the key events but does not free them, so the list ends here and
    // is not routed.
    CLinkedEvent::FreeListChMsg(poListHead);
    return;
  }
  // Not key events: they pass on unchanged on the one output track.
  for (CLinkedEvent* po = poListHead; po; po = po->Next()) po->ModifyTrack(0);
  m_poRouter->PutChMsgEvents(poListHead);
  m_poRouter->Flush();
}

void CRecTask::SendChord(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) {
  m_poChordOut->SendChord(dwChord, byVelocity, cTransposition);
}

void CRecTask::SendChordKind1() { m_poChordOut->SendRelease(); }

void CRecTask::SendChordAlways(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) {
  m_poChordOutAlways->SendChord(dwChord, byVelocity, cTransposition);
}

void CRecTask::PostChord(const std::atomic<DWORD>* pkaChord) { PostChordToUi(pkaChord); }

void CRecTask::PutNote(BYTE byCode, BYTE byKey, BYTE byVelocity) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(byCode, 0, byKey, byVelocity);
  // The new event becomes the tail, so its link must be null for a walk over the list to end.
  poEvent->SetNext(nullptr);
  if (m_poNotesTail)
    m_poNotesTail->SetNext(poEvent);
  else
    m_poNotesHead = poEvent;
  m_poNotesTail = poEvent;
}

void CRecTask::FlushNotes() {
  if (!m_poNotesHead) return;
  CLinkedEvent* poList = m_poNotesHead;
  // Both pointers are cleared before the list is handed over, so the next PutNote starts a new
  // list instead of linking onto one already given to the router.
  m_poNotesHead = m_poNotesTail = nullptr;
  m_poRouter->PutChMsgEvents(poList);
  m_poRouter->Flush();
}

int32_t CRecTask::GetLevelPeriodMs() { return CSystemApi::Get().GetLevelPeriodMs(GetLevel()); }
