/*
 * Sends a track the events that bring its sound in line with a new chord or preset. The glue and
 * resend methods collect events in a list and queue it as a whole. The preset methods first turn
 * unusable bytes into none, then compare with what the controller tracer holds. Controller and
 * program events are shown to the track's own Put methods before they are sent, whether or not the
 * track is muted.
 */
#include "Varix/Libs/ArrLib/ArrTrackBase.h"

#include "Varix/Kernel/RTEvents/EventPool.h"

void CArrTrackBase::ApplyGlueNotes() {
  CGlueNotes::SListHeadAndTail tList;
  m_oGlueNotes.Execute(GetNoteTransposer(), 0, tList);
  if (tList.m_poHead) SendListIfNotMuted(tList.m_poHead, tList.m_poTail);
}

void CArrTrackBase::ResendNotesOn() {
  if (GetGlueMode() == CGlueNotes::modeOffsOnly) return;
  // A dummy head on the stack: appending needs no case for an empty list, and the real list starts
  // at its Next.
  CLinkedEvent oHead;
  CLinkedEvent* poTail = &oHead;
  if (GetAppendedNotes(EVSC_NOTEON, poTail) != 0) SendListIfNotMuted(oHead.Next(), poTail);
  // Detaches the queued events, so the head goes out of scope without pointing at them.
  oHead.SetNext(nullptr);
}

void CArrTrackBase::ResendSoundsOn() {
  if (GetGlueMode() == CGlueNotes::modeOffsOnly || !HasSounds()) return;
  CLinkedEvent oHead;
  CLinkedEvent* poTail = &oHead;
  if (GetSoundsTracer().AppendSoundOns(poTail) != 0) SendListIfNotMuted(oHead.Next(), poTail);
  oHead.SetNext(nullptr);
}

CArrTrackBase::STrackPreset CArrTrackBase::Sanitized(const STrackPreset& rkPreset) {
  // MIDI data bytes have 7 bits: 127 is kept, 128 and above become none.
  auto Byte = [](BYTE by) { return by < 0x80 ? by : kbyNone; };
  return {Byte(rkPreset.m_byExpression), Byte(rkPreset.m_byBankMSB), Byte(rkPreset.m_byBankLSB),
          Byte(rkPreset.m_byProgram)};
}

BYTE CArrTrackBase::GetTracedExpression() const {
  const BYTE byExpression = GetCtrlTracer().GetCtrl(kbyExpressionCtrl);
  // An expression never traced counts as 127, so a preset asking for 127 sends nothing on such a
  // track.
  return byExpression == kbyNone ? kbyUnknownExpression : byExpression;
}

void CArrTrackBase::SendCtrl(BYTE byController, BYTE byValue) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(EVSC_CTRL_CHANGE, static_cast<BYTE>(GetTrackNumber()), byController, byValue);
  PutControlChg(poEvent);
  SendIfNotMuted(poEvent);
}

void CArrTrackBase::SendProgramChange(BYTE byProgram) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(EVSC_PRG_CHANGE, static_cast<BYTE>(GetTrackNumber()), byProgram);
  PutProgramChg(poEvent);
  SendIfNotMuted(poEvent);
}

// The order matters: in MIDI a bank select takes effect with the next program change.
void CArrTrackBase::SendBankAndProgram(const STrackPreset& rkPreset) {
  if (rkPreset.m_byBankMSB != kbyNone) SendCtrl(kbyBankMSBCtrl, rkPreset.m_byBankMSB);
  if (rkPreset.m_byBankLSB != kbyNone) SendCtrl(kbyBankLSBCtrl, rkPreset.m_byBankLSB);
  if (rkPreset.m_byProgram != kbyNone) SendProgramChange(rkPreset.m_byProgram);
}

void CArrTrackBase::PutExpressionIfChanged(const STrackPreset& rkPreset) {
  const BYTE byExpression = Sanitized(rkPreset).m_byExpression;
  if (byExpression != kbyNone && byExpression != GetTracedExpression()) SendCtrl(kbyExpressionCtrl, byExpression);
}

void CArrTrackBase::PutPresetIfChanged(const STrackPreset& rkPreset) {
  const STrackPreset kPreset = Sanitized(rkPreset);
  PutExpressionIfChanged(kPreset);
  const CControllerTracer& rkTracer = GetCtrlTracer();
  // A bank byte of none matches only a traced none. Preset none/3 with program 10 against traced
  // 0/3 and 10 therefore differs, and LSB 3 and program 10 are sent again.
  const bool bSameBank = kPreset.m_byBankMSB == rkTracer.GetCtrl(kbyBankMSBCtrl) &&
                         kPreset.m_byBankLSB == rkTracer.GetCtrl(kbyBankLSBCtrl);
  if (!bSameBank) {
    SendBankAndProgram(kPreset);
    return;
  }
  const BYTE byTracedProgram = rkTracer.GetProgramRecord().m_byProgram;
  if (kPreset.m_byProgram == byTracedProgram) return;
  // With no program traced, the matching bank is sent again along with the program.
  if (byTracedProgram == kbyNone) {
    SendBankAndProgram(kPreset);
  } else if (kPreset.m_byProgram != kbyNone) {
    // A program of none cannot become a program change: the traced one stays.
    SendProgramChange(kPreset.m_byProgram);
  }
}

// Bank and program go out even when unchanged; only the expression is compared.
void CArrTrackBase::PutPreset(const STrackPreset& rkPreset) {
  const STrackPreset kPreset = Sanitized(rkPreset);
  PutExpressionIfChanged(kPreset);
  SendBankAndProgram(kPreset);
}

void CArrTrackBase::GetPreset(STrackPreset& rPreset) const {
  const CControllerTracer& rkTracer = GetCtrlTracer();
  rPreset = {GetTracedExpression(), rkTracer.GetCtrl(kbyBankMSBCtrl), rkTracer.GetCtrl(kbyBankLSBCtrl),
             rkTracer.GetProgramRecord().m_byProgram};
}

// Repeats the traced state without comparing. The expression is sent even if never traced, then as
// 127.
void CArrTrackBase::ResendTracedPreset() {
  STrackPreset tTraced;
  GetPreset(tTraced);
  SendBankAndProgram(tTraced);
  SendCtrl(kbyExpressionCtrl, tTraced.m_byExpression);
}
