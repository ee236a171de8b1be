/*
 * Turns a packed byte stream into lists of events that share a tick and a class. ExtractEvent
 * decodes one pack at the cursor; Extract gathers events behind the pending one until the tick or
 * class changes, then keeps the odd one as the next pending event and returns its delta. A
 * position is therefore the offset of the pending event's pack plus the running track before it,
 * and restoring goes through Reposition, which decodes that pack again. Read only attaches the
 * stream and leaves the decoder terminated, so Prepare or Reposition has to run before events come
 * out.
 */
#include "Varix/Libs/ArrLib/DecProp.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/EvBuffer.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/PackReader.h"

const SRTClassInfo CDecProp::sm_oClassInfo = {CDecProp::kwClassId, &TRTClassFactory<CDecProp>::Create,
                                              &TRTClassFactory<CDecProp>::Destroy};
const SRTClassInfo CDecProp2::sm_oClassInfo = {CDecProp2::kwClassId, &TRTClassFactory<CDecProp2>::Create,
                                               &TRTClassFactory<CDecProp2>::Destroy};
const SRTClassInfo CDecPropChord::sm_oClassInfo = {
    CDecPropChord::kwClassId, &TRTClassFactory<CDecPropChord>::Create, &TRTClassFactory<CDecPropChord>::Destroy};
// QueryType compares the address of this byte; its value plays no part.
const BYTE CDecProp::sm_kbyTypeKey = 0;

namespace {
const BOOL s_bRegistered = CDMSerial::RegisterClass(&CDecProp::sm_oClassInfo) &&
                           CDMSerial::RegisterClass(&CDecProp2::sm_oClassInfo) &&
                           CDMSerial::RegisterClass(&CDecPropChord::sm_oClassInfo);

constexpr BYTE kbySysExStart = 0xF0;
constexpr BYTE kbySysExEnd = 0xF7;
constexpr int kiTrackPhotoPad = 3;
}  // namespace

// ---- pools

CPool& CDecProp2::Pool() {
  static CPool s_oPool(sizeof(CDecProp2), kiPoolCount);
  return s_oPool;
}
void* CDecProp2::operator new(size_t uSize) {
  VARIX_ASSERT(uSize == sizeof(CDecProp2));
  return Pool().Alloc();
}
void CDecProp2::operator delete(void* pvObject) { Pool().Free(pvObject); }

CPool& CDecPropChord::Pool() {
  static CPool s_oPool(sizeof(CDecPropChord), kiPoolCount);
  return s_oPool;
}

namespace {
// Built before main, so a running kernel's exit teardown runs before the pools are destroyed.
const bool s_bPoolsBuiltBeforeMain = (CDecProp2::Pool(), CDecPropChord::Pool(), true);
}  // namespace
// The chord word makes this class bigger than its base, so it needs its own pool and operators;
// the inherited ones would trip their size assertion.
void* CDecPropChord::operator new(size_t uSize) {
  VARIX_ASSERT(uSize == sizeof(CDecPropChord));
  return Pool().Alloc();
}
void CDecPropChord::operator delete(void* pvObject) { Pool().Free(pvObject); }

// ---- life

CDecProp::~CDecProp() {
  FreePending();
  // A photo list is still here only when SavePosition was not followed by RestorePosition.
  if (m_poPhotoList != nullptr) {
    m_poPhotoList->RemovePhotogenic(this);
    delete m_poPhotoList;
  }
  CPhotosListBase::FreePhoto(&m_poPhoto);
}

void CDecProp::FreePending() {
  if (m_poPending != nullptr) CLinkedEvent::FreeList(m_poPending);
  m_poPending = nullptr;
  m_ePendingClass = EC_INVALID;
}

void* CDecProp::QueryType(const void* pvTypeKey) {
  return pvTypeKey == &sm_kbyTypeKey ? static_cast<void*>(this) : nullptr;
}

EEventClass CDecProp::GetNextEventClass() {
  return m_poPending == nullptr ? EC_INVALID : m_poPending->GetClass();
}

// ---- decoding

CLinkedEvent* CDecProp::ExtractEvent(TTICK& rtDelta) {
  if (m_bIsTerminated) return nullptr;
  for (;;) {
    // Both are noted on each turn of the loop, so they describe the pack that yields the event,
    // not an extension pack skipped ahead of it. Decoding again from here with this track repeats
    // the same event.
    m_pbyLastPackStart = m_pbyCursor;
    m_byTrackAtLastPack = m_byRunningTrack;
    rtDelta = 0;
    SPack tPack;
    const EPackRead eRead = CPackReader::Read(m_pbyCursor, End(), tPack);
    if (eRead != packOk) return EndOfData(eRead);
    rtDelta = tPack.m_dwDelta;
    // Track numbers move by steps modulo 128: from track 126 a step of 3 gives 129, masked to 1. A
    // pack without a track byte keeps the running track.
    if (tPack.m_bHasTrackByte) m_byRunningTrack = static_cast<BYTE>((m_byRunningTrack + tPack.m_byTrackStep) & 0x7F);
    m_pbyCursor = tPack.m_pbyNext;
    switch (tPack.m_byCode) {
      case CPackReader::kbyCodeExtension:
        OnExtensionPack(tPack);  // handled or not, the pack and its delta are gone
        continue;
      case CPackReader::kbyCodeStopMark:
        // The terminated flag stays down here; the callers take null without it as the end and set
        // it themselves.
        return nullptr;
      default:
        return BuildEvent(tPack);
    }
  }
}

// The stream ends where a pack should begin, or inside one: the end of the track.
CLinkedEvent* CDecProp::EndOfData(int iRead) {
  CSystemApi::Print(iRead == packNone ? "CDecProp::ExtractEvent() - Stream ends without end of track; end of track assumed\n"
                                : "CDecProp::ExtractEvent() - Stream ends inside a pack; end of track assumed\n");
  // With the flag set, later calls return null until the decoder is repositioned. The last pack
  // start still points at the unreadable pack, so a position saved now decodes to the same end
  // event.
  m_pbyCursor = End();
  m_bIsTerminated = TRUE;
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->MetaEvOpenCreate(META_END_OF_TRACK, 0);
  poEvent->MetaEvClose();
  return poEvent;
}

// Streams are checked with their style; a pack that breaks the format anyway (a stream read
// without that check) becomes the null event, as an unknown pack does.
bool CDecProp::IsBuildable(const SPack& rtPack) {
  const BYTE* pby = rtPack.m_pbyPayload;
  switch (CPackReader::PayloadOf(rtPack.m_byCode)) {
    case payChannel2: return pby[0] < 0x80;
    // A note needs a velocity from 1 to 127, so key 60 with velocity 0 is refused. Top bits in the
    // bytes that BuildEvent masks are let through.
    case payNoteDur: return pby[0] < 0x80 && pby[1] >= 1 && pby[1] < 0x80;
    case payMeta: return pby[0] <= META_SPECIFIC;
    case paySysEx: return pby[0] <= EP_ENDMSG;
    default: return true;
  }
}

CLinkedEvent* CDecProp::BuildEvent(const SPack& rtPack) {
  const BYTE* pby = rtPack.m_pbyPayload;
  const BYTE byCode = rtPack.m_byCode;
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  if (!IsBuildable(rtPack)) {
    CSystemApi::Print("CDecProp::ExtractEvent() - Invalid pack; returning null event instead.\n");
    // The null event takes the pack's place so that its delta still reaches the caller and later
    // events keep their ticks.
    poEvent->SetNullEvent();
    return poEvent;
  }
  switch (CPackReader::PayloadOf(byCode)) {
    case payChannel2:
      poEvent->SetChnMsg(byCode, m_byRunningTrack, pby[0], static_cast<BYTE>(pby[1] & 0x7F));
      break;
    case payChannel1:
      poEvent->SetChnMsg(byCode, m_byRunningTrack, static_cast<BYTE>(pby[0] & 0x7F));
      break;
    case payNoteDur: {
      const DWORD dwDuration = CPackReader::NoteDuration(pby[2], pby[3]);
      const BYTE byVelOff = static_cast<BYTE>(pby[4] & 0x7F);
      if (byCode == EVSC_NOTE)
        poEvent->SetNoteDur(pby[1], byVelOff, pby[0], m_byRunningTrack, dwDuration);
      else
        poEvent->SetSoundDur(pby[1], byVelOff, pby[0], m_byRunningTrack, dwDuration);
      break;
    }
    case payMeta: {
      // The flag goes up while the end event is still being built; IsFinished stays false until
      // that event, once pending, has been handed out.
      if (CPackReader::IsTerminating(rtPack)) m_bIsTerminated = TRUE;
      const int iLength = static_cast<int>(rtPack.m_dwDataLength);
      BYTE* pbyData = poEvent->MetaEvOpenCreate(static_cast<EMetaEventType>(pby[0]), iLength);
      if (iLength > 0) std::memcpy(pbyData, pby + CPackReader::kbyMetaDataOffset, static_cast<size_t>(iLength));
      poEvent->MetaEvClose();
      break;
    }
    case paySysEx: {
      const ESysExPackType ktPackType = static_cast<ESysExPackType>(pby[0]);
      const int iLength = static_cast<int>(rtPack.m_dwDataLength);
      const bool bStart = ktPackType == EP_WHOLEMSG || ktPackType == EP_STARTMSG;
      const bool bEnd = ktPackType == EP_WHOLEMSG || ktPackType == EP_ENDMSG;
      if (ktPackType != EP_WHOLEMSG && ktPackType != EP_STARTMSG && ktPackType != EP_CONTMSG)
        VARIX_ASSERT(ktPackType == EP_ENDMSG);
      // A whole message gets both framing bytes, a first part only the start, a last part only the
      // end: 3 data bytes make 5, 4 and 4, and a middle part stays at 3.
      const int iTotal = iLength + (bStart ? 1 : 0) + (bEnd ? 1 : 0);
      BYTE* pbyData = poEvent->SysExOpenCreate(iTotal);
      BYTE* pbyOut = pbyData;
      if (bStart) *pbyOut++ = kbySysExStart;
      if (iLength > 0) {
        std::memcpy(pbyOut, pby + CPackReader::kbyMetaDataOffset, static_cast<size_t>(iLength));
        pbyOut[iLength - 1] &= 0x7F;  // its end-of-pack flag
        pbyOut += iLength;
      }
      if (bEnd) *pbyOut = kbySysExEnd;
      poEvent->SysExClose(iTotal);
      break;
    }
    case payFlagged:
      CSystemApi::Print("CDecProp::ExtractEvent() - Unknown event found; returning null event instead.\n");
      poEvent->SetNullEvent();
      break;
  }
  return poEvent;
}

// Goes back to the first byte and decodes one event ahead. The result is that event's delta, or
// TTICK_MAX for an empty stream or one that yields a stop mark before any event.
TTICK CDecProp::Prepare() {
  m_pbyCursor = m_pbyStartData;
  m_bIsTerminated = m_dwDataLength == 0;
  m_byTrackAtLastPack = 0;
  m_byRunningTrack = 0;
  FreePending();
  if (m_bIsTerminated) return TTICK_MAX;
  TTICK tDelta = 0;
  CLinkedEvent* poEvent = ExtractEvent(tDelta);
  if (poEvent == nullptr) {
    CSystemApi::Print("CDecProp::Prepare() - stream of events is corrupted\n");
    m_bIsTerminated = TRUE;  // nothing after the mark is handed out
    return TTICK_MAX;
  }
  m_poPending = poEvent;
  m_ePendingClass = poEvent->GetClass();
  return tDelta;
}

bool CDecProp::Accept(const CEvent& rkoEvent) {
  switch (rkoEvent.GetClass()) {
    case EC_CHMSG: return AcceptChannelEvent(rkoEvent) != FALSE;
    case EC_META: return AcceptMetaEvent(rkoEvent) != FALSE;
    default: return AcceptSysExEvent(rkoEvent) != FALSE;
  }
}

// Say two channel events share a tick, a meta event follows at the same tick and a channel event
// 96 ticks later. The first call hands out both channel events and returns 0, the second hands out
// the meta event and returns 96.
TTICK CDecProp::Extract(CLinkedEvent*& rpoList, bool bFilter) {
  // The pending event cannot be dropped, as its delta was already returned for this list, so it is
  // blanked instead. An event read at delta 0 that then became pending is offered a second time
  // here; accept operations must not rely on one call per event.
  if (bFilter && m_poPending != nullptr && !Accept(*m_poPending)) {
    m_poPending->MakeEmpty();
    m_poPending->SetNullEvent();
    m_ePendingClass = EC_META;
  }
  rpoList = m_poPending;
  CLinkedEvent* poTail = m_poPending;
  // Termination with an event pending means that event is the last one, so no decoding is tried.
  if (m_bIsTerminated) {
    m_poPending = nullptr;
    m_ePendingClass = EC_INVALID;
    return TTICK_MAX;
  }
  for (;;) {
    TTICK tDelta = 0;
    CLinkedEvent* poEvent = ExtractEvent(tDelta);
    if (poEvent == nullptr && !m_bIsTerminated) {  // a stop mark among the events: the end
      CSystemApi::Print("CDecProp::ExtractEvent() - Stop mark among the events; end of track assumed\n");
      m_bIsTerminated = TRUE;
    }
    // Only events on the current list's tick are tested now. One with a delta becomes pending
    // first and is tested when its list is taken, because dropping it here would lose its time.
    if (tDelta == 0 && bFilter && !Accept(*poEvent)) {
      CLinkedEvent::FreeList(poEvent);
      if (!m_bIsTerminated) continue;
      poEvent = nullptr;
    }
    if (poEvent != nullptr && (tDelta != 0 || poTail == nullptr || poEvent->GetClass() != m_ePendingClass)) {
      m_poPending = poEvent;
      m_ePendingClass = poEvent->GetClass();
      return tDelta;
    }
    if (poEvent != nullptr) {
      poTail->SetNext(poEvent);
      poTail = poEvent;
    }
    // Reached with the flag set when the end event joined a list of its own class or was refused;
    // otherwise it became pending above and goes out on the next call.
    if (m_bIsTerminated) {
      m_poPending = nullptr;
      m_ePendingClass = EC_INVALID;
      return TTICK_MAX;
    }
  }
}

// ---- positions

DWORD CDecProp::LastPackOffset() const {
  return m_pbyLastPackStart == nullptr ? 0 : static_cast<DWORD>(m_pbyLastPackStart - m_pbyStartData);
}

// Drops the pending event and decodes it anew at the offset, storing its delta in m_tNextDelta
// because nothing is returned. An offset beyond the data, or a pack that yields no event, leaves
// the decoder terminated with nothing pending.
void CDecProp::Reposition(DWORD dwOffset, BYTE byTrack) {
  m_bIsTerminated = m_dwDataLength == 0;
  FreePending();
  if (dwOffset > m_dwDataLength) {
    CSystemApi::Print("CDecProp::Prepare() - stream of events is corrupted\n");
    m_bIsTerminated = TRUE;
    return;
  }
  m_pbyCursor = m_pbyStartData + dwOffset;
  m_byRunningTrack = static_cast<BYTE>(byTrack & 0x7F);
  if (m_bIsTerminated) return;
  TTICK tDelta = 0;
  CLinkedEvent* poEvent = ExtractEvent(tDelta);
  if (poEvent == nullptr) {
    CSystemApi::Print("CDecProp::Prepare() - stream of events is corrupted\n");
    m_bIsTerminated = TRUE;
    return;
  }
  m_poPending = poEvent;
  m_ePendingClass = poEvent->GetClass();
  m_tNextDelta = tDelta;
}

void CDecProp::GoToListBoundary(DWORD dwPackOffset, BYTE byTrack, TTICK tCurrTick) {
  Reposition(dwPackOffset, byTrack);
  m_tCurrTick = tCurrTick;
  m_eResult = resOk;
}

BOOL CDecProp::WritePosition(CMStream& roStream) {
  CDecBase::WritePosition(roStream);
  roStream.PutUInt32(LastPackOffset()).PutUInt8(m_byTrackAtLastPack);
  return roStream.GetError() == 0;
}

BOOL CDecProp::ReadPosition(CMStream& roStream) {
  if (!CDecBase::ReadPosition(roStream)) return FALSE;
  uint32_t dwOffset = 0;
  uint8_t byTrack = 0;
  roStream.GetUInt32(dwOffset).GetUInt8(byTrack);
  if (roStream.GetError() != 0) return FALSE;
  // The offset is resolved against the attached stream, so Read must have run before a position is
  // restored.
  Reposition(dwOffset, byTrack);
  return TRUE;
}

int CDecProp::GetPhotoSize(int) { return kiPhotoSize; }

BOOL CDecProp::WritePhoto(CPhoto& roPhoto, int iMode) {
  CDecBase::WritePhoto(roPhoto, iMode);
  const DWORD dwOffset = LastPackOffset();
  static const BYTE kabyPad[kiTrackPhotoPad] = {0, 0, 0};
  // Four bytes of offset, one of track and three of padding make 8 of the photo's 12 bytes;
  // ReadPhoto must take them in the same order.
  roPhoto.Put(&dwOffset, sizeof dwOffset);
  roPhoto.Put(&m_byTrackAtLastPack, 1);
  roPhoto.Put(kabyPad, kiTrackPhotoPad);
  return TRUE;
}

BOOL CDecProp::ReadPhoto(CPhoto& roPhoto, int iMode) {
  CDecBase::ReadPhoto(roPhoto, iMode);
  DWORD dwOffset = 0;
  BYTE abyTrack[1 + kiTrackPhotoPad];
  roPhoto.Get(&dwOffset, sizeof dwOffset);
  roPhoto.Get(abyTrack, sizeof abyTrack);
  Reposition(dwOffset, abyTrack[0]);
  return TRUE;
}

void CDecProp::SavePosition() {
  // Saves do not nest: one photo list exists from here until RestorePosition deletes it.
  VARIX_ASSERT(m_poPhotoList == nullptr);
  CDecBase::SavePosition();
  m_poPhotoList = new CPhotosList(kiPhotoMode);
  m_poPhotoList->AddPhotogenic(this);
  m_poPhoto = m_poPhotoList->TakePhoto(m_tCurrTick);
}

void CDecProp::RestorePosition() {
  VARIX_ASSERT(m_poPhotoList != nullptr);
  CDecBase::RestorePosition();
  m_poPhotoList->RestorePhoto(m_poPhoto);
  CPhotosListBase::FreePhoto(&m_poPhoto);
  m_poPhotoList->RemovePhotogenic(this);
  delete m_poPhotoList;
  m_poPhotoList = nullptr;
  // The photo holds no next delta: the re-decoded pending event gave it.
  m_tSavedNextDelta = m_tNextDelta;
}

void CDecProp::CopyFrom(const CDecProp& rkoOther) {
  FreePending();
  m_tSavedNextDelta = rkoOther.m_tSavedNextDelta;
  m_tSavedCurrTick = rkoOther.m_tSavedCurrTick;
  m_tNextDelta = rkoOther.m_tNextDelta;
  m_tCurrTick = rkoOther.m_tCurrTick;
  m_eResult = rkoOther.m_eResult;
  // The copied pointers lead into the same stream bytes, so that memory has to outlive both
  // decoders.
  m_pbyCursor = rkoOther.m_pbyCursor;
  m_dwDataLength = rkoOther.m_dwDataLength;
  m_dwPatternLength = rkoOther.m_dwPatternLength;
  m_pbyStartData = rkoOther.m_pbyStartData;
  m_byRunningTrack = rkoOther.m_byRunningTrack;
  m_bIsTerminated = rkoOther.m_bIsTerminated;
  m_ePendingClass = rkoOther.m_ePendingClass;
  m_pbyLastPackStart = rkoOther.m_pbyLastPackStart;
  m_byTrackAtLastPack = rkoOther.m_byTrackAtLastPack;
  if (rkoOther.m_poPending != nullptr) {
    VARIX_ASSERT(rkoOther.m_poPending->IsLocked() == false);
    m_poPending = CEventPool::GetNewEvent();
    *m_poPending = *rkoOther.m_poPending;
  }
}

BOOL CDecProp::OnExtensionPack(const SPack&) { return FALSE; }

// ---- serialisation

BOOL CDecProp::Read(CMStream& roStream) {
  uint32_t dwLength = 0, dwPatternLength = 0;
  roStream.GetUInt32(dwLength).GetUInt32(dwPatternLength);
  if (roStream.GetError() != 0) return FALSE;
  const BYTE* pbyData = roStream.GetConstDataPointer(dwLength);
  if (pbyData == nullptr) return FALSE;
  roStream.Skip(dwLength);
  if (!ReadTail(roStream)) return FALSE;
  // Nothing is taken over before the tail has been read, so a failed read leaves the old stream
  // and position as they were.
  FreePending();
  m_dwDataLength = dwLength;
  m_dwPatternLength = dwPatternLength;
  m_pbyStartData = m_pbyCursor = pbyData;
  m_pbyLastPackStart = nullptr;
  m_byRunningTrack = m_byTrackAtLastPack = 0;
  m_bIsTerminated = TRUE;
  return TRUE;
}

BOOL CDecProp::Write(CMStream& roStream) {
  roStream.PutUInt32(m_dwDataLength).PutUInt32(m_dwPatternLength);
  BYTE* pbyRoom = roStream.GetDataPointer(m_dwDataLength);
  if (pbyRoom == nullptr) return FALSE;  // no room: the error bit is set
  VARIX_ASSERT(m_pbyStartData || m_dwDataLength == 0);
  // The room may already hold these bytes (a pool written as one block); copy otherwise.
  if (m_dwDataLength != 0 && pbyRoom != m_pbyStartData) std::memmove(pbyRoom, m_pbyStartData, m_dwDataLength);
  // Offsets are taken while the old start still holds, then applied to the new block: a cursor 40
  // bytes in stays 40 bytes in. From here on the decoder reads from the block it has written.
  const DWORD dwCursor = static_cast<DWORD>(m_pbyCursor - m_pbyStartData);
  const bool bHasLast = m_pbyLastPackStart != nullptr;
  const DWORD dwLast = LastPackOffset();
  roStream.SeekFromCurrent(static_cast<int32_t>(m_dwDataLength));
  m_pbyStartData = pbyRoom;
  if (m_dwDataLength == 0) {
    m_pbyCursor = pbyRoom;
    Rewind();
  } else {
    m_pbyCursor = pbyRoom + dwCursor;
    if (bHasLast) m_pbyLastPackStart = pbyRoom + dwLast;
  }
  WriteTail(roStream);
  return roStream.GetError() == 0;
}

BOOL CDecProp::RefreshPosition(CMStream& roStream) {
  uint32_t dwLength = 0, dwPatternLength = 0;
  roStream.GetUInt32(dwLength).GetUInt32(dwPatternLength);
  const BYTE* pbyData = roStream.GetError() == 0 ? roStream.GetConstDataPointer(dwLength) : nullptr;
  if (pbyData == nullptr || dwLength != m_dwDataLength) {
    CSystemApi::Print("CDecProp::RefreshPosition - Stream does not hold this decoder's data\n");
    return FALSE;
  }
  roStream.Skip(dwLength);
  roStream.Skip(TailSize());
  // Both pointers are rebased before the start changes. The pending event is kept, so playing goes
  // on without decoding again.
  m_pbyCursor = pbyData + (m_pbyCursor - m_pbyStartData);
  if (m_pbyLastPackStart != nullptr) m_pbyLastPackStart = pbyData + (m_pbyLastPackStart - m_pbyStartData);
  m_pbyStartData = pbyData;
  return roStream.GetError() == 0;
}

BOOL CDecProp::SkipBody(CMStream& roStream) {
  uint32_t dwLength = 0;
  roStream.GetUInt32(dwLength);
  // The sum is made in 64 bits: a length of 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass.
  // The 4 is the pattern length word.
  if (roStream.GetRemaining() < 4 + static_cast<uint64_t>(dwLength) + TailSize()) return FALSE;
  roStream.Skip(4 + dwLength + TailSize());
  return roStream.GetError() == 0;
}

BOOL CDecProp::ReadHeader(CMStream& roStream) {
  if (!CDMSerial::ReadHeader(roStream)) return FALSE;
  return SkipBody(roStream);
}

BOOL CDecPropChord::ReadTail(CMStream& roStream) {
  uint32_t dwChord = 0;
  roStream.GetUInt32(dwChord);
  // An invalid chord word fails the whole read before the stream is taken over, and the old chord
  // stays.
  if (roStream.GetError() != 0 || !CChord::IsValidWord(dwChord)) return FALSE;
  m_dwChord = dwChord;
  return TRUE;
}

BOOL CDecPropChord::WriteTail(CMStream& roStream) {
  roStream.PutUInt32(m_dwChord);
  return roStream.GetError() == 0;
}
