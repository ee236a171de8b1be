/*
 * Plays a guitar pattern by turning its control notes into engine script runs instead of sending
 * them. Setting the owner must succeed first, as the engine's queries rely on the guitar decoder
 * checked there. In play, late notes enter through ProcessNoteDur and run with their lateness. In
 * a seek, ReplaySilently runs each control note at once and mirrors the engine's notes in the
 * shared extractor, from which TraceExtractedNotes then arranges what is still held into the
 * track's tracer.
 */
#include "Varix/Libs/ArrLib/PatGuitar.h"

#include <cstdio>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/NoteTracerExtractor.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"

const SRTClassInfo CPatGuitar::sm_oClassInfo = {CPatGuitar::kwClassId, &TRTClassFactory<CPatGuitar>::Create,
                                                &TRTClassFactory<CPatGuitar>::Destroy};

namespace {
const BOOL s_bRegistered = CDMSerial::RegisterClass(&CPatGuitar::sm_oClassInfo);
// Built before main, so that a running kernel's exit teardown finds the pool still there.
const bool s_bPoolBuiltBeforeMain = (CPatGuitar::Pool(), true);

// The release velocity serves as a marker here, so any value other than kbyLateNoteOn makes the
// note a late note-off.
bool IsLateNoteOn(const CEvent& rkoEvent) { return rkoEvent.GetVelocityOff() == CDecGtrAdvancer::kbyLateNoteOn; }
}  // namespace

CDecGtrAdvancer* CPatGuitar::GetGuitarDecoder() const {
  CDecBase* const poDecoder = GetDecoder();
  // The class id guards the static_cast below; it must match exactly, so a decoder derived under
  // another id is refused too.
  if (!poDecoder || poDecoder->GetClassInfo()->m_wClassId != CDecGtrAdvancer::kwClassId) return nullptr;
  return static_cast<CDecGtrAdvancer*>(poDecoder);
}

// ---- Owner and parameters

BOOL CPatGuitar::SetPatOwner(IPatOwnerBase* poOwner) {
  // The base goes first: the decoder check and the timing spread below read what it has set up.
  if (!CPatBase::SetPatOwner(poOwner)) return FALSE;
  if (!GetGuitarDecoder()) {
    CSystemApi::Print("CPatGuitar::SetPatOwner - Decoder %u of track %u is no guitar decoder\n",
                      static_cast<unsigned>(GetDecoderHandle()), static_cast<unsigned>(GetLogicalTrack()));
    return FALSE;
  }
  ApplyTimingSpread();
  return m_oArrangement.SetOwner(this);
}

void CPatGuitar::OnParamsChanged() {
  ApplyTimingSpread();
  m_oArrangement.RefreshParameters();
}

void CPatGuitar::ApplyTimingSpread() {
  CDecGtrAdvancer* const poDecoder = GetGuitarDecoder();
  if (!poDecoder || !GetPatOwner()) return;
  const BYTE bySpread = GetPatOwner()->GetTimingSpread(this);
  // Integer division rounds the late side down: a spread of 5 gives 5 and 2, a spread of 1 gives 1
  // and 0.
  poDecoder->GetAdvancer().SetJitter(bySpread, bySpread / 2);
}

// ---- What the engine asks

BYTE CPatGuitar::GetScriptTableId() {
  const CDecGtrAdvancer* const poDecoder = GetGuitarDecoder();
  VARIX_ASSERT(poDecoder);
  return poDecoder->GetScriptTableId();
}

TTICK CPatGuitar::TicksToNextEvent() {
  const CDecGtrAdvancer* const poDecoder = GetGuitarDecoder();
  VARIX_ASSERT(poDecoder);
  // Relative to the player's current tick: a head at 480 seen from tick 470 gives 10.
  return poDecoder->GetAdvancer().GetHeadTime() - GetCurrentTick();
}

const CLinkedEvent* CPatGuitar::GetNextEvents() {
  const CDecGtrAdvancer* const poDecoder = GetGuitarDecoder();
  VARIX_ASSERT(poDecoder);
  return poDecoder->GetAdvancer().GetHeadEvents();
}

// ---- Playing

BOOL CPatGuitar::ProcessNoteDur(CLinkedEvent& roEvent) {
  // Written by the guitar decoder: the velocity off tells note-on from note-off, the
  // duration holds the lateness.
  m_oArrangement.RunControlNote(IsLateNoteOn(roEvent), roEvent.GetData1(), roEvent.GetData2(),
                                roEvent.GetDuration());
  return FALSE;
}

void CPatGuitar::OnChordChanged() {
  if (IsRegistered() && GetSlotState() != knSlotIdle) m_oArrangement.GetEngine().ScheduleSqueak();
}

// ---- Seeking

void CPatGuitar::ChaseControlNote(bool bNoteOn, BYTE byKey, BYTE byVelocity) {
  m_oArrangement.RunControlNoteAtOnce(bNoteOn, byKey, byVelocity);
  // Read only after the script has run, since the extractor must hold the note the engine arrived
  // at, not the control note's key. A negative value leaves the extractor untouched.
  const int8_t cNote = m_oArrangement.GetEngineNote();
  if (cNote < 0) return;
  CNoteTracerExtractor& roExtractor = CNoteTracerExtractor::Shared();
  if (bNoteOn) {
    roExtractor.InsertNote(static_cast<BYTE>(cNote), byVelocity);
  } else {
    roExtractor.RemoveNote(static_cast<BYTE>(cNote));
  }
}

void CPatGuitar::ReplaySilently(CLinkedEvent* poList) {
  CTrackBase* const poTrack = GetTrack();
  const BYTE byTrack = static_cast<BYTE>(poTrack->GetTrackNumber());
  while (poList) {
    CLinkedEvent* const poEvent = poList;
    poList = poEvent->Next();
    // Unlinked before it is handed on or freed, or the rest of the list would go with it; the
    // successor is already saved in poList.
    poEvent->SetNext(nullptr);
    const BYTE byCode = poEvent->GetCode();
    if (IsControlCode(byCode)) {
      poEvent->ModifyTrack(byTrack);
      poTrack->PutAndSend(poEvent);  // the mute drops it; the tracers keep its effect
      continue;
    }
    if (byCode == EVSC_NOTEON || byCode == EVSC_NOTEOFF) {
      ChaseControlNote(byCode == EVSC_NOTEON, poEvent->GetData1(), poEvent->GetData2());
    } else if (byCode == EVSC_NOTE) {
      // A late control note: told apart by the marker the play path reads.
      ChaseControlNote(IsLateNoteOn(*poEvent), poEvent->GetData1(), poEvent->GetData2());
    }
    // Reached by notes and by codes not handled above, which are dropped without effect.
    // Controllers skip it because PutAndSend has taken them over.
    CLinkedEvent::FreeListChMsg(poEvent);
  }
}

void CPatGuitar::TraceExtractedNotes() {
  CNoteTracerExtractor& roExtractor = CNoteTracerExtractor::Shared();
  CTrackBase* const poTrack = GetTrack();
  CNoteTracerTransposer& roTracer = poTrack->GetNoteTransposer();
  const BYTE byTrack = static_cast<BYTE>(poTrack->GetTrackNumber());
  CAccompTrackArrangement& roAccomp = m_oArrangement.GetAccompaniment();
  for (CLinkedEvent* poNote = roExtractor.GetFirstNoteOn(byTrack); poNote; poNote = roExtractor.GetNextNoteOn()) {
    // Arranging may extend the note into a chain, so the loop below traces each link; a refused
    // note leaves no trace.
    if (roAccomp.ProcessNoteOn(*poNote)) {
      for (const CLinkedEvent* poEvent = poNote; poEvent; poEvent = poEvent->Next()) roTracer.TraceNoteOn(*poEvent);
    }
    // Freed whether arranged or refused, and only after tracing has read the whole chain.
    CLinkedEvent::FreeListChMsg(poNote);
  }
}
