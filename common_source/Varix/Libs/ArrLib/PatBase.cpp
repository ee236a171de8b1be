/*
 * Drives one pattern from its decoder to its router track. OnHappen pulls event lists until time
 * has to pass; meta lists may loop the pattern, while channel messages go through OutEvents to the
 * arrangement's Process methods and on to the track. OnSeek runs the same stream with the track
 * muted, gathers held notes in the shared note extractor and has them arranged only at the target.
 * Read supplies the track and decoder handle, and SetPatOwner must then succeed before a player
 * can play or seek.
 */
#include "Varix/Libs/ArrLib/PatBase.h"

#include <cstdio>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/NoteTracerExtractor.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "Varix/Libs/ArrLib/PatSeekPoints.h"

const SRTClassInfo CPatMappedInstr::sm_oClassInfo = {
    CPatMappedInstr::kwClassId, &TRTClassFactory<CPatMappedInstr>::Create, &TRTClassFactory<CPatMappedInstr>::Destroy};
const SRTClassInfo CPatBass::sm_oClassInfo = {CPatBass::kwClassId, &TRTClassFactory<CPatBass>::Create,
                                              &TRTClassFactory<CPatBass>::Destroy};
const SRTClassInfo CPatAccomp::sm_oClassInfo = {CPatAccomp::kwClassId, &TRTClassFactory<CPatAccomp>::Create,
                                                &TRTClassFactory<CPatAccomp>::Destroy};

namespace {
// The chain stops at the first class that fails to register, so the later ones are then not
// registered either.
const BOOL s_bRegistered = CDMSerial::RegisterClass(&CPatMappedInstr::sm_oClassInfo) &&
                           CDMSerial::RegisterClass(&CPatBass::sm_oClassInfo) &&
                           CDMSerial::RegisterClass(&CPatAccomp::sm_oClassInfo);

void SpuriousEvents(const char* pszCaller) { CSystemApi::Print("%s - Spurious event(s) found\n", pszCaller); }

// The list must not be empty. The event leaves with its link cleared, so whatever is linked behind
// it later cannot mix with the rest of the list.
CLinkedEvent* TakeFirst(CLinkedEvent*& rpoList) {
  CLinkedEvent* poEvent = rpoList;
  rpoList = poEvent->Next();
  poEvent->SetNext(nullptr);
  return poEvent;
}
}  // namespace

bool CPatBase::IsControlCode(BYTE byCode) {
  switch (byCode) {
    case EVSC_KEY_PRESSURE:
    case EVSC_CTRL_CHANGE:
    case EVSC_PRG_CHANGE:
    case EVSC_CHN_PRESSURE:
    case EVSC_PITCH_B_CHANGE:
    case EVSC_MODE_MSG:
      return true;
    default:
      return false;
  }
}

CPatBase::~CPatBase() { DestroyDecoder(); }

void CPatBase::DestroyDecoder() {
  delete m_poDecObject;  // pooled decoders go back to their pool
  m_poDecObject = nullptr;
}

// ---- serialisation

BOOL CPatBase::Read(CMStream& roStream) {
  // The decoder belongs to the old handle, so it goes first; a new one arrives with the next
  // SetPatOwner. The values are read into locals, so data that ends early leaves the stored track
  // and handle as they were.
  DestroyDecoder();
  uint8_t byTrack = 0;
  uint16_t hDecoder = 0;
  roStream.GetUInt8(byTrack);
  roStream.GetUInt16(hDecoder);
  if (roStream.GetError() != 0) {
    CSystemApi::Print("CPatBase::Read - Data ends inside the pattern\n");
    return FALSE;
  }
  m_byLogicalTrack = byTrack;
  m_hDecoder = hDecoder;
  return TRUE;
}

BOOL CPatBase::Write(CMStream& roStream) {
  roStream.PutUInt8(m_byLogicalTrack);
  roStream.PutUInt16(m_hDecoder);
  return roStream.GetError() == 0 ? TRUE : FALSE;
}

// Passes over a body without loading it. With 10 bytes left it skips 6, with 4 left it skips those
// 4, and with fewer than 3 it fails because the body itself is incomplete.
BOOL CPatBase::SkipBody(CMStream& roStream) {
  const uint64_t qwRemaining = roStream.GetRemaining();
  if (qwRemaining < kdwBodySize) return FALSE;
  // The last object of a block may end without its fill.
  roStream.Skip(qwRemaining < kdwBodyStep ? static_cast<DWORD>(qwRemaining) : kdwBodyStep);
  return TRUE;
}

BOOL CPatBase::ReadHeader(CMStream& roStream) {
  if (!CDMSerial::ReadHeader(roStream)) return FALSE;
  return SkipBody(roStream);
}

// ---- owner and arrangement

BOOL CPatBase::SetPatOwner(IPatOwnerBase* poOwner) {
  // Everything from the previous owner is dropped before the new one is asked, so a null owner
  // simply detaches the player. Track and decoder are kept as a pair: if either is missing, both
  // are cleared and the answer is FALSE.
  DestroyDecoder();
  m_poTrack = nullptr;
  m_poOwner = poOwner;
  if (poOwner == nullptr) return FALSE;
  poOwner->GetInOutObjects(this, m_poTrack, m_poDecObject);
  if (m_poTrack == nullptr || m_poDecObject == nullptr) {
    CSystemApi::Print("CPatBase::SetPatOwner - No track or no decoder %u for track %u\n", static_cast<unsigned>(m_hDecoder),
                      static_cast<unsigned>(m_byLogicalTrack));
    DestroyDecoder();
    m_poTrack = nullptr;
    return FALSE;
  }
  return TRUE;
}

CChord CPatBase::GetOrigChord() {
  // The reference chord is stored with the stream, so this needs a decoder that offers a chord
  // decoder.
  CDecPropChord* poDecoder = m_poDecObject ? m_poDecObject->GetChordDecoder() : nullptr;
  VARIX_ASSERT(poDecoder);
  return CChord(poDecoder->GetChord());
}

// Only a player that overrides this may be asked for a script table.
BYTE CPatBase::GetScriptTableId() {
  VARIX_ASSERT(false);
  return 0;
}

int CPatBase::GetWheel() { return GetWheelProvider() ? GetWheelProvider()->GetWheel() : -1; }

TTICK CPatBase::TicksToNextEvent() {
  VARIX_ASSERT(m_poDecObject);
  // TTICK_MAX means that no event follows and must not enter the sum. Otherwise the next event's
  // tick is taken relative to the player: decoder at 480, delta 120 and player at 500 give 100.
  if (m_poDecObject->GetNextDelta() == TTICK_MAX) return TTICK_MAX;
  return m_poDecObject->GetCurrentTick() + m_poDecObject->GetNextDelta() - GetCurrentTick();
}

TTICK CPatBase::GetDuration() { return m_poDecObject ? m_poDecObject->GetLength() : TTICK_MAX; }

void CPatBase::OnStart() { VARIX_ASSERT(m_poDecObject); }

// The extractor is shared between players, so notes left by an earlier seek have to go before a
// new replay.
void CPatBase::PrepareSeek() { CNoteTracerExtractor::Shared().Clear(); }

// ---- playing

TTICK CPatBase::OnHappen() {
  // A pattern whose end lies at its start would loop without time passing.
  int nLoops = 0;
  // Lists with a zero delta belong to the same moment and are played in one call; the first
  // non-zero delta is returned as the wait. Each branch hands its list on or frees it.
  for (;;) {
    CLinkedEvent* poList = nullptr;
    TTICK tDelta = m_poDecObject->ExtractEvents(poList);
    if (poList == nullptr) {
      CSystemApi::Print("CPatBase::OnHappen() - Error extracting event\n");
      return SEQ_TERMINATE;
    }
    switch (poList->GetClass()) {
      case EC_META: {
        bool bLooped = false;
        tDelta = ExecuteMetaEvents(poList, tDelta, bLooped);
        // One loop with a zero delta is normal, since the events at tick 0 sound at the moment the
        // pattern ends. A second within the same call shows that no time passes between start and
        // end.
        if (bLooped && ++nLoops > 1 && tDelta == 0) {
          CSystemApi::Print("CPatBase::OnHappen() - Pattern loops without time passing; stopped\n");
          return SEQ_TERMINATE;
        }
        break;
      }
      case EC_CHMSG:
        OutEvents(poList);
        break;
      default:  // SysEx has no way out of a style track
        SpuriousEvents("CPatBase::OnHappen()");
        CLinkedEvent::FreeList(poList);
        break;
    }
    if (tDelta != 0) return tDelta;
  }
}

TTICK CPatBase::ExecuteMetaEvents(CLinkedEvent* poList, TTICK tDelta, bool& rbLooped) {
  // Other meta events are reported and passed over. The first end of track ends the walk, and the
  // whole list is freed below on either outcome.
  for (const CLinkedEvent* poEvent = poList; poEvent; poEvent = poEvent->Next()) {
    VARIX_ASSERT(poEvent->GetClass() == EC_META && !poEvent->IsLocked());
    if (poEvent->GetMetaEvType() != META_END_OF_TRACK) {
      CSystemApi::Print("CPatBase::ExecuteMetaEvents - Spurious meta event found !\n");
      continue;
    }
    // Every loop leaves this text; it goes to the trace ring, which takes it without
    // blocking, as the steady play path must.
    char szText[64];
    std::snprintf(szText, sizeof szText, "CPatBase::ExecuteMetaEvents - Loop at tick %ld",
                  static_cast<long>(GetCurrentTick()));
    CSystemApi::Get().Trace(szText);
    const TTICK tAbsTick = Seek(0, seekModeNormal);
    if (tAbsTick == TTICK_MAX) {  // the stream no longer gives its start: the run ends
      tDelta = SEQ_TERMINATE;
      break;
    }
    // The start moves to the timer's present tick, so the new round counts from the moment of the
    // loop. The delta that came with the end of track is replaced by the one pending after the
    // seek.
    if (IsRegistered()) SetStartTick(CSeqApiInstance::Instance().GetCurrentTick(GetSlot()));
    tDelta = GetPendingDelta();
    rbLooped = true;
    break;
  }
  CLinkedEvent::FreeList(poList);
  return tDelta;
}

// The put comes before the send because the event passes to the track with the send and is not
// touched or freed here afterwards. The whole chain uses one put method, chosen by its first
// event's code.
void CPatBase::SendChain(CLinkedEvent* poChain, void (CTrackBase::*pfnPut)(CLinkedEvent*)) {
  while (poChain) {
    CLinkedEvent* poEvent = TakeFirst(poChain);
    (m_poTrack->*pfnPut)(poEvent);
    m_poTrack->SendIfNotMuted(poEvent);
  }
}

void CPatBase::OutEvents(CLinkedEvent* poList) {
  VARIX_ASSERT(poList->GetClass() == EC_CHMSG);
  const unsigned uTrack = m_poTrack->GetTrackNumber();
  VARIX_ASSERT(uTrack < 0x80);
  while (poList) {
    // The event is detached before it is arranged: a Process method may link further events behind
    // it, and those alone must be sent or freed with it.
    CLinkedEvent* poEvent = TakeFirst(poList);
    poEvent->ModifyTrack(static_cast<BYTE>(uTrack));
    const BYTE byCode = poEvent->GetCode();
    BOOL bSend = FALSE;
    void (CTrackBase::*pfnPut)(CLinkedEvent*) = nullptr;
    switch (byCode) {
      case EVSC_NOTEON:
        bSend = ProcessNoteOn(*poEvent);
        pfnPut = &CTrackBase::PutNoteOn;
        break;
      case EVSC_NOTEOFF:
        bSend = ProcessNoteOff(*poEvent);
        pfnPut = &CTrackBase::PutNoteOff;
        break;
      case EVSC_SOUNDON:
        bSend = ProcessSoundOn(*poEvent);
        pfnPut = &CTrackBase::PutSoundOn;
        break;
      case EVSC_SOUNDOFF:
        bSend = ProcessSoundOff(*poEvent);
        pfnPut = &CTrackBase::PutSoundOff;
        break;
      case EVSC_NOTE: {
        // A note with duration is the arrangement's to split; it never sends one itself.
        const bool bSent = ProcessNoteDur(*poEvent);
        VARIX_ASSERT(!bSent);
        break;
      }
      default:
        if (IsControlCode(byCode)) {
          // The track takes the event over, so the continue must skip the release below.
          m_poTrack->PutAndSend(poEvent);
          continue;
        }
        // A sound with duration: no player but the guitar's can play it.
        SpuriousEvents("CPatBase::OnHappen()");
        break;
    }
    if (bSend) {
      SendChain(poEvent, pfnPut);
    } else {
      CLinkedEvent::FreeListChMsg(poEvent);
    }
  }
}

// ---- seeking

TTICK CPatBase::OnSeek(TTICK& rtTick, ESeekMode) {
  VARIX_ASSERT(m_poDecObject && m_poTrack);
  const TTICK tLength = GetDuration();
  VARIX_ASSERT(tLength != 0);
  // The reduced target goes back to the caller through the reference: with a length of 1920, tick
  // 2000 becomes 80. A zero length would divide by zero, hence the assertion above.
  rtTick %= tLength;
  const BOOL bWasMuted = m_poTrack->IsGlobalMuted();
  m_poTrack->SetGlobalMuteFlag(TRUE);
  // This has to come before StartReplay, which may already put held notes into the extractor. The
  // mute set above is put back on every way out.
  PrepareSeek();
  TTICK tPosition = StartReplay(rtTick);
  if (tPosition == TTICK_MAX) {  // a stream without events: nothing to play
    m_poTrack->SetGlobalMuteFlag(bWasMuted);
    return SEQ_TERMINATE;
  }
  // tPosition is the tick of the next list to extract. With a target of 80 and lists at 0 and 96,
  // the first is replayed, the position becomes 96 and the method returns a wait of 16. A list
  // exactly at the target is not extracted.
  while (tPosition < rtTick) {
    CLinkedEvent* poList = nullptr;
    const TTICK tDelta = m_poDecObject->ExtractEvents(poList);
    if (poList == nullptr) {
      CSystemApi::Print("CPatBase::OnSeek() - Error extracting event\n");
      m_poTrack->SetGlobalMuteFlag(bWasMuted);
      return SEQ_TERMINATE;
    }
    if (poList->GetClass() != EC_CHMSG) {
      SpuriousEvents("CPatBase::OnSeek()");
      CLinkedEvent::FreeList(poList);
    } else {
      ReplaySilently(poList);
    }
    // Checked before the addition, since TTICK_MAX is a code and not a distance.
    if (tDelta == TTICK_MAX) {  // the stream ended before the target
      m_poTrack->SetGlobalMuteFlag(bWasMuted);
      return SEQ_TERMINATE;
    }
    tPosition += tDelta;
  }
  // Still under the mute, and only now that the replay is complete, so notes that ended before the
  // target are not arranged at all.
  TraceExtractedNotes();
  m_poTrack->SetGlobalMuteFlag(bWasMuted);
  return tPosition - rtTick;
}

// Where the seek's replay starts: the nearest seek point (PatSeekPoints.h) when the stream
// has points (the replay up to the point is done at once: its controller-like events
// put through the track, its held notes into the extractor, the decoder placed there), else
// the pattern start.
TTICK CPatBase::StartReplay(TTICK tTarget) {
  // A missing precondition travels down as a null pointer: no suitable decoder gives no stream, no
  // stream gives no point, and the replay then begins at the rewound start.
  CDecProp* poDecoder = UsesSeekPoints() ? static_cast<CDecProp*>(m_poDecObject->QueryType(&CDecProp::sm_kbyTypeKey))
                                         : nullptr;
  CPatSeekPoints& roPoints = CPatSeekPoints::Shared();
  const CPatSeekPoints::SStream* pktStream = poDecoder ? roPoints.Find(*poDecoder) : nullptr;
  const CPatSeekPoints::SPoint* pktPoint = pktStream ? roPoints.Nearest(*pktStream, tTarget) : nullptr;
  if (pktPoint == nullptr) return m_poDecObject->Rewind();
  const BYTE byTrack = static_cast<BYTE>(m_poTrack->GetTrackNumber());
  const DWORD* pkdwControl = roPoints.Controls(*pktStream);
  // The points of a stream share one control list, and each holds only how many entries from its
  // beginning apply: a count of 3 sends entries 0 to 2.
  for (unsigned u = 0; u < pktPoint->m_wControls; ++u) {
    CLinkedEvent* poEvent = CEventPool::GetNewEvent();
    poEvent->SetChnMsg(pkdwControl[u]);
    poEvent->ModifyTrack(byTrack);
    m_poTrack->PutAndSend(poEvent);  // the mute drops it; the tracers keep its effect
  }
  roPoints.RestoreNotes(*pktPoint, CNoteTracerExtractor::Shared());
  // The running track is restored with the offset because track bytes in the stream are steps from
  // it, not absolute numbers.
  poDecoder->GoToListBoundary(pktPoint->m_dwPackOffset, pktPoint->m_byTrack, pktPoint->m_tCurrTick);
  return pktPoint->m_tTick;
}

// Notes are recorded with their pattern keys, unarranged; a note-off removes its key again, so
// only held notes remain. Sounds leave nothing behind and are just freed. Control events pass to
// the track, so the continue skips the release.
void CPatBase::ReplaySilently(CLinkedEvent* poList) {
  CNoteTracerExtractor& roExtractor = CNoteTracerExtractor::Shared();
  const BYTE byTrack = static_cast<BYTE>(m_poTrack->GetTrackNumber());
  while (poList) {
    CLinkedEvent* poEvent = TakeFirst(poList);
    const BYTE byCode = poEvent->GetCode();
    if (IsControlCode(byCode)) {
      poEvent->ModifyTrack(byTrack);
      m_poTrack->PutAndSend(poEvent);  // the mute drops it; the tracers keep its effect
      continue;
    }
    if (byCode == EVSC_NOTEON) {
      roExtractor.InsertNote(poEvent->GetData1(), poEvent->GetData2());
    } else if (byCode == EVSC_NOTEOFF) {
      roExtractor.RemoveNote(poEvent->GetData1());
    } else if (byCode == EVSC_NOTE) {
      SpuriousEvents("CPatBase::OnSeek()");  // only the guitar player chases these
    }
    CLinkedEvent::FreeListChMsg(poEvent);
  }
}

void CPatBase::TraceExtractedNotes() {
  CNoteTracerExtractor& roExtractor = CNoteTracerExtractor::Shared();
  CNoteTracerTransposer& roTracer = m_poTrack->GetNoteTransposer();
  const BYTE byTrack = static_cast<BYTE>(m_poTrack->GetTrackNumber());
  // One pool event serves every note: what the arrangement links after it goes back to the
  // pool, the note itself is emptied for the next.
  CLinkedEvent* poNote = CEventPool::GetNewEvent();
  for (bool bNote = roExtractor.GetFirstNoteOn(byTrack, *poNote); bNote; bNote = roExtractor.GetNextNoteOn(*poNote)) {
    // A note that the arrangement declines is not traced. Otherwise the note and the events linked
    // behind it are all traced, since together they are what would be sounding.
    if (ProcessNoteOn(*poNote)) {
      for (const CLinkedEvent* poEvent = poNote; poEvent; poEvent = poEvent->Next()) roTracer.TraceNoteOn(*poEvent);
    }
    if (poNote->Next() != nullptr) {
      CLinkedEvent::FreeListChMsg(poNote->Next());
      poNote->SetNext(nullptr);
    }
    // The arrangement may have changed the event, so it is emptied before the extractor fills it
    // with the next held note.
    poNote->MakeEmpty();
  }
  CLinkedEvent::FreeListChMsg(poNote);
}

namespace {
// Built before main, so a running kernel's exit teardown runs before the pools are destroyed.
const bool s_bPoolsBuiltBeforeMain = (CPatMappedInstr::Pool(), CPatBass::Pool(), CPatAccomp::Pool(), true);
}  // namespace
