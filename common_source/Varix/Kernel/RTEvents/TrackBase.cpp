/*
 * Keeps the running state of one track and filters what the track sends. An event enters through
 * PutAndSend, whose handler first updates the note, sound or controller tracers and rewrites note
 * keys to their transposed values; the event then joins the pending chain or is held back by mute.
 * Tracing happens before the mute test, so the state stays current on a muted track. The state
 * builders turn the traced state back into events, and configuration and transposition changes
 * work on the same tracers. TakePending hands the queued chain to its caller.
 */
#include "Varix/Kernel/RTEvents/TrackBase.h"

#include <cstdio>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/LocTranspEvaluator.h"
#include "Varix/Kernel/RTEvents/TransposeEvaluator.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

// Every handler takes one single event of its own code addressed to this track.
#define ASSERT_SINGLE_EVENT_OF(code)                                                  \
  VARIX_ASSERT((poSingleEvent->GetTrack() == m_kuTrackNumber) &&                     \
               (poSingleEvent->GetCode() == code) && (!poSingleEvent->Next()))

namespace {
CRTRouterApi::CTrackMonitor s_oDummyMonitor;

constexpr BYTE kSustain = 64;
constexpr BYTE kBendCentreMSB = 64;

// Centre is MSB 64 with LSB 0, that is 64 * 128 = 8192 in the 14-bit bend range.
bool IsBendCentred(const CControllerTracer& rkoCtrls) {
  return rkoCtrls.GetPitchBendMSB() == kBendCentreMSB && rkoCtrls.GetPitchBendLSB() == 0;
}
}  // namespace

// Controller lists end at the first byte of 0x80 or above, here 0xFF; a list without such an end
// would be read past its bounds.
const BYTE CTrackBase::sm_kabyMuteCtrls[] = {64, 66, 0xFF};
// Volume (7), pan (10) and the bank controllers (0 and 32) are not listed, so a reset leaves their
// traced values in place.
const BYTE CTrackBase::sm_kabyResetAllCtrls[] = {1, 11, 16, 64, 65, 66, 67, 100, 101, 0xFF};

CTrackBase::CTrackBase(unsigned uTrackNumber)
    : m_kuTrackNumber(uTrackNumber),
      m_poAppendedCtrls(new CControllerTracer),
      m_oNoteTransposer(uTrackNumber),
      m_oSoundsTracer(uTrackNumber),
      m_poMonitor(&s_oDummyMonitor),
      m_uPriority(uTrackNumber) {
  VARIX_ASSERT(m_poAppendedCtrls);
  // Events carry the track number in a 7-bit field.
  VARIX_ASSERT(uTrackNumber < 0x80);
  m_poAppendedCtrls->SetTrack(static_cast<BYTE>(uTrackNumber));
  // Note-offs caused by a transposition conflict thereby come back to this track and pass its own
  // send filter.
  m_oNoteTransposer.SetListener(this);
}

CTrackBase::~CTrackBase() {
  // Events still queued belong to the track and go back with it. The monitor is not owned and is
  // left alone.
  CChnMsgList::FreeList(TakePending());
  delete m_poAppendedCtrls;
}

// ---- Put handlers

void CTrackBase::PutNoteOn(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_NOTEON);
  // The hook runs before the key is rewritten and so sees the key as played.
  OnNoteOn(poSingleEvent);
  // If tracing meets a transposition conflict, the note-offs for the old sounding key are queued
  // during this call, ahead of the note-on that PutAndSend queues afterwards.
  poSingleEvent->ModifyData1(m_oNoteTransposer.TraceNoteOn(*poSingleEvent));
}

void CTrackBase::PutNoteOff(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_NOTEOFF);
  OnNoteOff(poSingleEvent);
  // The tracer supplies the key to release, because the current transposition may no longer be the
  // one the note was struck with.
  poSingleEvent->ModifyData1(m_oNoteTransposer.TraceNoteOff(poSingleEvent->GetData1()));
}

void CTrackBase::PutKeyPressure(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_KEY_PRESSURE);
}

void CTrackBase::PutControlChg(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_CTRL_CHANGE);
  TraceAndMirrorCtrl(poSingleEvent->GetData1(), poSingleEvent->GetData2());
}

void CTrackBase::PutProgramChg(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_PRG_CHANGE);
  HandleProgram(poSingleEvent->GetData1());
}

void CTrackBase::PutChPressure(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_CHN_PRESSURE);
  m_poAppendedCtrls->SetChnPressure(poSingleEvent->GetData1());
}

void CTrackBase::PutPitchBendChg(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_PITCH_B_CHANGE);
  // The event carries the LSB in data 1 and the MSB in data 2, while SetPitchBend takes the MSB
  // first.
  m_poAppendedCtrls->SetPitchBend(poSingleEvent->GetData2(), poSingleEvent->GetData1());
}

void CTrackBase::PutModeMsg(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_MODE_MSG);
  switch (poSingleEvent->GetData1()) {
    case 120:  // all sound off
    case 123:  // all notes off
      // No note-offs are built here: the mode message itself tells the receiver to release, and
      // the tracer only forgets the keys.
      m_oNoteTransposer.Clear();
      break;
    case 121:  // reset all controllers
      ResetAllControllers(sm_kabyResetAllCtrls);
      break;
    default:
      break;
  }
}

void CTrackBase::PutNoteRepitch(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_NOTE_REPITCH);
  OnNoteRepitch(poSingleEvent);
  // The old key is released in the tracer before the new one is entered. Both results are kept in
  // locals and written back last, since the event's original keys are the input to these two
  // calls.
  const BYTE byOld = m_oNoteTransposer.TraceNoteOff(poSingleEvent->GetKeyToRepitch());
  const BYTE byNew = m_oNoteTransposer.TraceRepitch(poSingleEvent->GetData1(), poSingleEvent->GetData2());
  poSingleEvent->ModifyKeyToRepitch(byOld);
  poSingleEvent->ModifyData1(byNew);
}

void CTrackBase::PutSoundOff(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_SOUNDOFF);
  // Sounds are traced by the key in the event, without transposition, and the event is left
  // unchanged.
  m_oSoundsTracer.RemoveNote(poSingleEvent->GetData1());
}

void CTrackBase::PutSoundOn(CLinkedEvent* poSingleEvent) {
  ASSERT_SINGLE_EVENT_OF(EVSC_SOUNDON);
  m_oSoundsTracer.InsertNote(poSingleEvent->GetData1(), poSingleEvent->GetData2());
}

// Takes over the event: on return it is either in the pending chain or back in the pool, so the
// caller must not use it again.
void CTrackBase::PutAndSend(CLinkedEvent* poSingleEvent) {
  switch (poSingleEvent->GetCode()) {
    case EVSC_NOTEOFF: PutNoteOff(poSingleEvent); break;
    case EVSC_NOTEON: PutNoteOn(poSingleEvent); break;
    case EVSC_KEY_PRESSURE: PutKeyPressure(poSingleEvent); break;
    case EVSC_CTRL_CHANGE: PutControlChg(poSingleEvent); break;
    case EVSC_PRG_CHANGE: PutProgramChg(poSingleEvent); break;
    case EVSC_CHN_PRESSURE: PutChPressure(poSingleEvent); break;
    case EVSC_PITCH_B_CHANGE: PutPitchBendChg(poSingleEvent); break;
    case EVSC_MODE_MSG: PutModeMsg(poSingleEvent); break;
    case EVSC_NOTE_REPITCH: PutNoteRepitch(poSingleEvent); break;
    case EVSC_SOUNDOFF: PutSoundOff(poSingleEvent); break;
    case EVSC_SOUNDON: PutSoundOn(poSingleEvent); break;
    default: VARIX_ASSERT(FALSE);  // notes and sounds with duration never reach a track
  }
  // The send filter's common case in place: a track without mute queues the event.
  if (!m_bGlobalMute && !m_bTrackMute) {
    VARIX_ASSERT(!poSingleEvent->Next());
    AppendPending(poSingleEvent, poSingleEvent);
    return;
  }
  SendIfNotMuted(poSingleEvent);
}

void CTrackBase::TraceAndMirrorCtrl(BYTE byController, BYTE byValue) {
  m_poAppendedCtrls->SetCtrl(byController, byValue);
  m_poMonitor->SetCtrl(byController, byValue);
}

// The order matters: the evaluation reads the program record just set, the transposition depends
// on the evaluation's result, and the hook runs once all of it is settled.
void CTrackBase::HandleProgram(BYTE byProgram) {
  m_poAppendedCtrls->SetProgram(byProgram);
  m_poMonitor->SetProgram(byProgram);
  EvaluateTransposability();
  RecomputeTransposition();
  OnProgramChanged();
}

// ---- Send filter

void CTrackBase::AppendPending(CLinkedEvent* poFirst, CLinkedEvent* poLast) {
  // Splices a whole chain in constant time. poLast must be the true end of the chain, or the next
  // append would cut off what follows it.
  if (m_poPendingLast) {
    m_poPendingLast->SetNext(poFirst);
  } else {
    m_poPendingFirst = poFirst;
  }
  m_poPendingLast = poLast;
}

// Passes ownership of the chain to the caller, or returns null when nothing is queued. Both ends
// are reset so that the next append starts a new chain.
CLinkedEvent* CTrackBase::TakePending() {
  CLinkedEvent* poFirst = m_poPendingFirst;
  m_poPendingFirst = m_poPendingLast = nullptr;
  return poFirst;
}

void CTrackBase::SendIfNotMuted(CLinkedEvent* poSingleEvent) {
  VARIX_ASSERT(!poSingleEvent->Next());
  SendListIfNotMuted(poSingleEvent, poSingleEvent);
}

// Consumes the chain whichever way it goes. Global mute outranks AcceptWhenMuted, which only lifts
// the track's own mute.
void CTrackBase::SendListIfNotMuted(CLinkedEvent* poFirst, CLinkedEvent* poLast) {
  VARIX_ASSERT(poFirst && poLast && !poLast->Next());
  if (m_bGlobalMute) {
    CChnMsgList::FreeList(poFirst);
    return;
  }
  if (!m_bTrackMute || AcceptWhenMuted()) {
    AppendPending(poFirst, poLast);
    return;
  }
  // A muted track still passes what sets the receiver up (programs, controllers), but
  // nothing that sounds or holds sound: notes, sustain, bend, pressure.
  CChnMsgList oPassed;
  CChnMsgList oDropped;
  for (CLinkedEvent* poEvent = poFirst; poEvent;) {
    // The successor is saved first because the event is unlinked before it moves to its new list.
    // Order is kept within each list: from program, controller 7, sustain and note-on, the first
    // two pass in that order.
    CLinkedEvent* poNext = poEvent->Next();
    poEvent->SetNext(nullptr);
    const BYTE byCode = poEvent->GetCode();
    const bool bPasses = byCode == EVSC_PRG_CHANGE ||
                         (byCode == EVSC_CTRL_CHANGE && poEvent->GetData1() != kSustain);
    CLinkedEvent*& rpoTail = bPasses ? oPassed.Tail() : oDropped.Tail();
    rpoTail->SetNext(poEvent);
    rpoTail = poEvent;
    poEvent = poNext;
  }
  if (!oPassed.IsEmpty()) {
    CLinkedEvent* poPassedLast = oPassed.Last();
    AppendPending(oPassed.Take(), poPassedLast);
  }
  // oDropped returns its events to the pool as it goes out of scope.
}

void CTrackBase::SendBuilt(CChnMsgList& roList) {
  // The filter asserts a non-empty chain, so a builder that found nothing to send ends here.
  if (roList.IsEmpty()) return;
  CLinkedEvent* poLast = roList.Last();
  SendListIfNotMuted(roList.Take(), poLast);
}

void CTrackBase::OnRejectNotesForTransposeConflict(CNoteTracerTransposer&, CLinkedEvent* ap_rejectedBegin,
                                                   CLinkedEvent* poLast, BYTE) {
  VARIX_ASSERT(ap_rejectedBegin);
  // The chain is queued at once, while the event that caused the conflict is still in its handler,
  // so the release precedes the new note.
  SendListIfNotMuted(ap_rejectedBegin, poLast);
}

// ---- State builders

unsigned CTrackBase::GetAppendedNotes(EEventShortCode eCodeOnOff, CLinkedEvent*& rpoTail) const {
  // Builds from the tracer without changing it; a caller that releases the notes for good has to
  // clear the tracer itself.
  VARIX_ASSERT((eCodeOnOff == EVSC_NOTEON) || (eCodeOnOff == EVSC_NOTEOFF));
  return eCodeOnOff == EVSC_NOTEON ? m_oNoteTransposer.AppendNoteOns(rpoTail)
                                   : m_oNoteTransposer.AppendNoteOffs(rpoTail);
}

unsigned CTrackBase::GetAppendedSounds(EEventShortCode eCodeOnOff, CLinkedEvent*& rpoTail) const {
  VARIX_ASSERT((eCodeOnOff == EVSC_SOUNDON) || (eCodeOnOff == EVSC_SOUNDOFF));
  return eCodeOnOff == EVSC_SOUNDON ? m_oSoundsTracer.AppendSoundOns(rpoTail)
                                    : m_oSoundsTracer.AppendSoundOffs(rpoTail);
}

// Moves listed controllers from their traced values to those in the table, and pressure and bend
// to rest. The tracer keeps the old values, so callers erase them when the change is meant to
// last.
void CTrackBase::SendCtrlValues(const BYTE* pkbyCtrlList, const BYTE* pkabyValueTable) {
  VARIX_ASSERT(pkbyCtrlList && pkabyValueTable);
  const CControllerTracer& rkoCtrls = *m_poAppendedCtrls;
  const BYTE byTrack = static_cast<BYTE>(m_kuTrackNumber);
  CChnMsgList oList;
  for (; *pkbyCtrlList < 0x80; ++pkbyCtrlList) {
    const BYTE byCtrl = *pkbyCtrlList;
    const BYTE byTraced = rkoCtrls.GetCtrl(byCtrl);
    const BYTE byTarget = pkabyValueTable[byCtrl];
    // An untraced controller was never set through this track and needs no change, and a table
    // entry of 0x80 or above means there is no target. Traced 127 with target 0 sends a 0; traced
    // 0 with target 0 sends nothing.
    if (byTraced == CControllerTracer::kNotTraced || byTarget >= 0x80 || byTraced == byTarget) continue;
    CChnMsgList::Append(oList.Tail(), EVSC_CTRL_CHANGE, byTrack, byCtrl, byTarget);
    m_poMonitor->SetCtrl(byCtrl, byTarget);
  }
  const BYTE byPressure = rkoCtrls.GetChnPressure();
  if (byPressure != CControllerTracer::kNotTraced && byPressure != 0) {
    CChnMsgList::Append(oList.Tail(), EVSC_CHN_PRESSURE, byTrack, 0, 0);
  }
  if (rkoCtrls.IsPitchBendTraced() && !IsBendCentred(rkoCtrls)) {
    CChnMsgList::Append(oList.Tail(), EVSC_PITCH_B_CHANGE, byTrack, 0, kBendCentreMSB);
  }
  SendBuilt(oList);
}

// The counterpart of SendCtrlValues: it sends the traced values that differ from the defaults,
// which brings a receiver standing at its defaults to the track's state.
void CTrackBase::SendNonDefaultCtrls(const BYTE* pkbyCtrlList) {
  VARIX_ASSERT(pkbyCtrlList);
  const CControllerTracer& rkoCtrls = *m_poAppendedCtrls;
  const BYTE byTrack = static_cast<BYTE>(m_kuTrackNumber);
  CChnMsgList oList;
  for (; *pkbyCtrlList < 0x80; ++pkbyCtrlList) {
    const BYTE byCtrl = *pkbyCtrlList;
    const BYTE byTraced = rkoCtrls.GetCtrl(byCtrl);
    if (byTraced == CControllerTracer::kNotTraced || byTraced == CControllerTracer::GetDefaultValue(byCtrl)) {
      continue;
    }
    CChnMsgList::Append(oList.Tail(), EVSC_CTRL_CHANGE, byTrack, byCtrl, byTraced);
    m_poMonitor->SetCtrl(byCtrl, byTraced);
  }
  const BYTE byPressure = rkoCtrls.GetChnPressure();
  if (byPressure != CControllerTracer::kNotTraced && byPressure != 0) {
    CChnMsgList::Append(oList.Tail(), EVSC_CHN_PRESSURE, byTrack, byPressure, 0);
  }
  if (rkoCtrls.IsPitchBendTraced() && !IsBendCentred(rkoCtrls)) {
    CChnMsgList::Append(oList.Tail(), EVSC_PITCH_B_CHANGE, byTrack, rkoCtrls.GetPitchBendLSB(),
                        rkoCtrls.GetPitchBendMSB());
  }
  SendBuilt(oList);
}

void CTrackBase::SendProgram() {
  CChnMsgList oList;
  m_poAppendedCtrls->AppendFullProgram(oList.Tail());
  SendBuilt(oList);
}

// The notes are released before the controllers change. The note tracer still lists them
// afterwards, so ApplyConfig clears it next.
void CTrackBase::SendNotesOffAndDefaults(const BYTE* pkbyCtrlList) {
  CChnMsgList oOffs;
  GetAppendedNotes(EVSC_NOTEOFF, oOffs.Tail());
  SendBuilt(oOffs);
  SendCtrlValues(pkbyCtrlList, CControllerTracer::GetDefaultTable());
}

// Forgets traced values without sending anything; a reset at the receiver has to come from the
// event being handled or from SendCtrlValues.
void CTrackBase::ResetAllControllers(const BYTE* pkbyCtrlList) {
  m_poAppendedCtrls->EraseCtrls(pkbyCtrlList);
  m_poAppendedCtrls->EraseBendAndPressure();
}

void CTrackBase::ResetTrack(const BYTE* pkbyCtrlList) {
  m_oNoteTransposer.Clear();
  m_oSoundsTracer.Clear();
  ResetAllControllers(pkbyCtrlList);
}

BYTE CTrackBase::GetCtrlValueDefOpt(BYTE byController) const {
  const BYTE byTraced = m_poAppendedCtrls->GetCtrl(byController);
  return byTraced != CControllerTracer::kNotTraced ? byTraced : CControllerTracer::GetDefaultValue(byController);
}

// ---- Track settings

void CTrackBase::ConfigTrack(const CRTRouterApi::STrackConfig& rkoRow, const BYTE* pkbyCtrlList) {
  ApplyConfig(rkoRow, pkbyCtrlList, true);
}

// Updates the traced state and settings just as ConfigTrack does, but queues no events for the
// row.
void CTrackBase::ConfigTrackNoOutput(const CRTRouterApi::STrackConfig& rkoRow, const BYTE* pkbyCtrlList) {
  ApplyConfig(rkoRow, pkbyCtrlList, false);
}

void CTrackBase::ApplyConfig(const CRTRouterApi::STrackConfig& rkoRow, const BYTE* pkbyCtrlList, bool bOutput) {
  using SRow = CRTRouterApi::STrackConfig;
  if (rkoRow.m_byMute != SRow::kMuteUnchanged) {
    // Only the step from audible to muted needs a release. Under either mute the filter would hold
    // the note-offs back.
    if (rkoRow.m_byMute != 0 && !m_bTrackMute && !m_bGlobalMute) {
      // Release at the receiver what the track leaves behind, then forget it.
      if (bOutput) SendNotesOffAndDefaults(pkbyCtrlList);
      m_oNoteTransposer.Clear();
      ResetAllControllers(pkbyCtrlList);
    }
    // The flag changes only after the release above, since a track already marked as muted would
    // drop its own note-offs.
    m_bTrackMute = rkoRow.m_byMute != 0 ? TRUE : FALSE;
  }
  if (rkoRow.m_chTranspose != SRow::kTransposeUnchanged) SetTrackTranspose(rkoRow.m_chTranspose);

  const BYTE byTrack = static_cast<BYTE>(m_kuTrackNumber);
  CChnMsgList oList;
  if (rkoRow.m_byNumCtrls != 0 && !rkoRow.m_pkwCtrls) {
    CSystemApi::Print("CTrackBase::ConfigTrack - Track %u: %u controllers without a table, ignored\n",
                      m_kuTrackNumber, unsigned{rkoRow.m_byNumCtrls});
  } else {
    for (unsigned u = 0; u < rkoRow.m_byNumCtrls; ++u) {
      // An entry packs the controller in the low byte and the value in the high byte: 0x6407 is
      // controller 7 with value 100.
      const BYTE byCtrl = static_cast<BYTE>(rkoRow.m_pkwCtrls[u]);
      const BYTE byValue = static_cast<BYTE>(rkoRow.m_pkwCtrls[u] >> 8);
      if (byCtrl >= 0x80 || byValue >= 0x80) {
        CSystemApi::Print("CTrackBase::ConfigTrack - Track %u: controller %u value %u out of range, ignored\n",
                          m_kuTrackNumber, unsigned{byCtrl}, unsigned{byValue});
        continue;
      }
      if (bOutput) CChnMsgList::Append(oList.Tail(), EVSC_CTRL_CHANGE, byTrack, byCtrl, byValue);
      TraceAndMirrorCtrl(byCtrl, byValue);
    }
  }
  // The program follows the controllers so that bank values from the same row reach both the
  // receiver and the tracer first; a bank select takes effect with the next program change, and
  // HandleProgram evaluates the traced bank.
  if (rkoRow.m_byProgram < 0x80) {
    if (bOutput) CChnMsgList::Append(oList.Tail(), EVSC_PRG_CHANGE, byTrack, rkoRow.m_byProgram, 0);
    HandleProgram(rkoRow.m_byProgram);
  } else if (rkoRow.m_byProgram == SRow::kResendProgram && bOutput &&
             m_poAppendedCtrls->GetProgramRecord().m_byProgram != CControllerTracer::kNotTraced) {
    // An untraced bank controller has no value to send: it is left out.
    static const BYTE s_kabyBankCtrls[] = {0, 32, 0xFF};
    // The bank goes out ahead of the stored program number. HandleProgram is not called, as the
    // traced state does not change.
    m_poAppendedCtrls->AppendCtrls(oList.Tail(), s_kabyBankCtrls);
    CChnMsgList::Append(oList.Tail(), EVSC_PRG_CHANGE, byTrack,
                        m_poAppendedCtrls->GetProgramRecord().m_byProgram, 0);
  }
  // The filter applies the mute state this row has just set: on a track it mutes, programs and
  // controllers other than sustain still go out.
  SendBuilt(oList);
}

// ---- Transposition

void CTrackBase::EvaluateTransposability() {
  const bool bDrum = IsDrumMode();
  const SProgramRecord& rkoProgram = m_poAppendedCtrls->GetProgramRecord();
  // The answer depends on the protocol and bank in the program record and on drum mode, so a
  // change to any of these calls for a new evaluation.
  const bool bTransposable =
      g_poTransposeEvaluator->Evaluate(rkoProgram.m_byMIDIProtocol, rkoProgram.m_byBankMSB, bDrum);
  m_byTransposable = bTransposable ? 1 : 0;
  m_poAppendedCtrls->SetTransposable(m_byTransposable);
  OnMasterTranspChanged();
}

void CTrackBase::RecomputeTransposition() {
  // With master 2 and own 3, a transposable track that accepts its own share sounds at 5. If it is
  // not transposable the master counts as 0, and the own share still depends on the second
  // evaluator.
  const int iMaster = m_byTransposable ? m_chMasterTranspose : 0;
  const bool bOwnApplies = g_poLocTranspEvaluator->Evaluate(IsDrumMode(), m_byTransposable != 0);
  const int iSounding = bOwnApplies ? iMaster + m_chOwnTranspose : iMaster;
  // Held notes keep the offset they sounded with; this applies to notes struck from now on.
  m_oNoteTransposer.SetTransposition(static_cast<int8_t>(static_cast<uint8_t>(iSounding)));
}

void CTrackBase::SetMasterTranspose(int8_t chSemitones) {
  m_chMasterTranspose = chSemitones;
  RecomputeTransposition();
  OnMasterTranspChanged();
}

void CTrackBase::SetTrackTranspose(int8_t chSemitones) {
  m_chOwnTranspose = chSemitones;
  RecomputeTransposition();
  OnTrackTranspChanged();
}

void CTrackBase::SetTransposeEnable(bool bEnable) {
  // Enabling is skipped only if the track is also transposable already; when the flag is set but
  // the bank prevented transposition, the reset below still runs.
  const bool bUnchanged = bEnable ? (m_byTransposeEnabled && m_byTransposable) : !m_byTransposeEnabled;
  if (bUnchanged) return;
  // The bank decides transposability: forget it, so the next program sets it afresh.
  m_poAppendedCtrls->EraseCtrl(0);
  m_poAppendedCtrls->EraseCtrl(32);
  m_poAppendedCtrls->EraseProgram();
  // 0xFF lies outside the controller value range and marks the bank as having no value, matching
  // the erased tracer entries.
  m_poMonitor->SetCtrl(0, 0xFF);
  m_poMonitor->SetCtrl(32, 0xFF);
  m_byTransposeEnabled = bEnable ? 1 : 0;
  EvaluateTransposability();
  RecomputeTransposition();
}

void CTrackBase::SetMIDIProtocol(BYTE byProtocol) {
  // The protocol is part of the program record that the evaluator reads, so it must be stored
  // before the evaluation.
  m_poAppendedCtrls->SetMIDIProtocol(byProtocol);
  EvaluateTransposability();
  RecomputeTransposition();
}

// ---- Monitor

void CTrackBase::SetMonitor(CRTRouterApi::CTrackMonitor* poMonitor) {
  // Null detaches the monitor by going back to the shared dummy, which GetMonitorPtr reports as
  // null again.
  m_poMonitor = poMonitor ? poMonitor : &s_oDummyMonitor;
}

CRTRouterApi::CTrackMonitor* CTrackBase::GetMonitorPtr() const {
  return m_poMonitor == &s_oDummyMonitor ? nullptr : m_poMonitor;
}
