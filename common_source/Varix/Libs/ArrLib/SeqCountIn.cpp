/*
 * Sounds its notes directly on one output track, a note-on with its note-off, and tells the caller
 * how many ticks to wait for the next wake-up. A count-in wakes on each beat line until the
 * measure is over. A break plays its notes from StartBreak or OnStart, after which OnHappen only
 * waits for the measure end and sets the state back to idle.
 */
#include "Varix/Libs/ArrLib/SeqCountIn.h"

#include <cstring>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr BYTE kbyNoteOffVelocity = 64;
}  // namespace

// Fills every key and velocity with 255, which PlayNote rejects, so nothing sounds until real
// notes are filled in.
CSeqCountIn::CSeqCountIn() : CMetronome(nullptr) { std::memset(m_atNotes, 0xFF, sizeof(m_atNotes)); }

TTICK CSeqCountIn::GetDuration() { return GetTimeSign().GetMeasureLength(); }

BOOL CSeqCountIn::SetTrackOwner(ITrackOwner* poOwner) {
  // The track is looked up here once, so SetCountInTrack must come before this call to have an
  // effect.
  m_poTrack = poOwner ? poOwner->GetOutputTrack(static_cast<int>(m_dwCountInTrack)) : nullptr;
  return TRUE;
}

void CSeqCountIn::PlayNote(const SCountInNote& rkNote) {
  if (!m_poTrack || rkNote.m_byVelocity == 0 || rkNote.m_byKey >= 128 || rkNote.m_byVelocity >= 128) return;
  const BYTE byTrack = static_cast<BYTE>(m_poTrack->GetTrackNumber());
  CLinkedEvent* poOn = CEventPool::GetNewEvent();
  if (!poOn) return;
  poOn->SetChnMsg(EVSC_NOTEON, byTrack, rkNote.m_byKey, rkNote.m_byVelocity);
  m_poTrack->PutAndSend(poOn);
  // The click has no length: its note-off goes out with it.
  CLinkedEvent* poOff = CEventPool::GetNewEvent();
  if (!poOff) return;
  poOff->SetChnMsg(EVSC_NOTEOFF, byTrack, rkNote.m_byKey, kbyNoteOffVelocity);
  m_poTrack->PutAndSend(poOff);
}

void CSeqCountIn::PlayBreakNotes() {
  PlayNote(m_atNotes[noteBreak1]);
  PlayNote(m_atNotes[noteBreak2]);
}

TTICK CSeqCountIn::OnHappen() {
  const TTICK tTick = GetCurrentTick();
  const TTICK tMeasure = GetDuration();
  if (tTick >= tMeasure) {
    m_eBreakState = eBreakIdle;
    return SEQ_TERMINATE;
  }
  if (m_eBreakState != eBreakIdle) {
    VARIX_ASSERT(m_eBreakState == eBreakPlaying);
    return tMeasure - tTick;
  }
  PlayNote(m_atNotes[tTick == 0 ? noteFirstBeat : noteOtherBeat]);
  // The next beat line; a position carried over off a beat line lands on it too.
  const TTICK tBeat = GetTimeSign().GetBeatLength();
  // With a beat of 384 ticks, tick 500 gives 384 - 116 = 268, a wake-up at 768.
  return tBeat - tTick % tBeat;
}

void CSeqCountIn::OnStart() {
  CMetronome::OnStart();
  if (m_eBreakState != eBreakWaiting) return;
  m_eBreakState = eBreakPlaying;
  PlayBreakNotes();
}

void CSeqCountIn::StartBreak() {
  if (IsRegistered() && GetSlotState() == slotRunning) {
    m_eBreakState = eBreakPlaying;
    PlayBreakNotes();
    return;
  }
  m_eBreakState = eBreakWaiting;
}
