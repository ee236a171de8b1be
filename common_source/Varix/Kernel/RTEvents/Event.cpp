/*
 * Packs an event into two words, m_dw1 and m_dw2, and unpacks it again. m_dw1 carries the code,
 * with track, key and velocity or a type and length above it; m_dw2 carries a duration with
 * release velocity, a key, short data in place or a pointer to a pool buffer. Calls that build an
 * event expect it to be empty, and the readers assert its code. Buffer data is written between an
 * open call and its close call, which unlocks the buffer for reading and copying.
 */
#include "Varix/Kernel/RTEvents/Event.h"

#include "Varix/Kernel/RTEvents/EvBuffer.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr int kiMaxDataLength = 0x7FFF;
constexpr int kiMetaInPlace = 4;
constexpr DWORD kdwMaxDuration = 0x01000000u;

}  // namespace

void CEvent::FreeBuffer() { CEvBuffersPool::Free(GetBuffer()); }

// Copies share one pool buffer: the copy takes a new reference instead of duplicating the bytes.
// The target must be empty, because its words are overwritten and a buffer it held would never be
// released. A locked buffer is refused, since its data is still being written.
CEvent& CEvent::operator=(const CEvent& rkoOther) {
  VARIX_ASSERT(IsEmpty());
  if (rkoOther.HasBuffer()) {
    VARIX_ASSERT(!CEvBuffersPool::IsLocked(rkoOther.GetBuffer()));
    CEvBuffersPool::NewReference(rkoOther.GetBuffer());
  }
  m_dw1 = rkoOther.m_dw1;
  m_dw2 = rkoOther.m_dw2;
  return *this;
}

bool CEvent::IsLocked() const { return HasBuffer() && CEvBuffersPool::IsLocked(GetBuffer()); }

void CEvent::SetDur(BYTE byCode, BYTE byVelON, BYTE byVelOFF, BYTE byKey, BYTE byTrack,
                    DWORD dwDuration) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT(byVelON >= 1 && byVelON <= 0x7F);
  VARIX_ASSERT((byVelOFF | byKey | byTrack) < 0x80);
  VARIX_ASSERT(dwDuration < kdwMaxDuration);
  // Track 2, key 60 and velocity 100 give 0x643C02 above the code byte; release velocity 64 and
  // duration 480 give m_dw2 = 0x400001E0.
  m_dw1 = static_cast<DWORD>(byCode) | static_cast<DWORD>(byTrack) << 8 |
          static_cast<DWORD>(byKey) << 16 | static_cast<DWORD>(byVelON) << 24;
  m_dw2 = dwDuration | static_cast<DWORD>(byVelOFF) << 24;
}

void CEvent::SetNoteDur(BYTE byVelON, BYTE byVelOFF, BYTE byKey, BYTE byTrack, DWORD dwDuration) {
  SetDur(EVSC_NOTE, byVelON, byVelOFF, byKey, byTrack, dwDuration);
}

void CEvent::SetSoundDur(BYTE byVelON, BYTE byVelOFF, BYTE byKey, BYTE byTrack, DWORD dwDuration) {
  SetDur(EVSC_SOUND, byVelON, byVelOFF, byKey, byTrack, dwDuration);
}

void CEvent::SetNoteRepitch(DWORD dwNewvelocityNewkeyTrackOldkey) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT((dwNewvelocityNewkeyTrackOldkey & 0x80808080u) == 0);
  VARIX_ASSERT((dwNewvelocityNewkeyTrackOldkey & 0xFF000000u) != 0);
  // The argument holds velocity, new key, track and old key from the top byte down: 0x643E023C
  // leaves 0x643E02 above the code and puts 0x3C into m_dw2.
  m_dw1 = (dwNewvelocityNewkeyTrackOldkey & 0xFFFFFF00u) | EVSC_NOTE_REPITCH;
  m_dw2 = dwNewvelocityNewkeyTrackOldkey & 0xFFu;
}

void CEvent::SetNullEvent() {
  VARIX_ASSERT(IsEmpty());
  m_dw1 = 0x00017E09u;
  m_dw2 = 0;
}

// Up to four bytes are stored inside the event, so the returned pointer then points into this very
// object; longer data goes to a pool buffer that stays locked until MetaEvClose().
BYTE* CEvent::MetaEvOpenCreate(EMetaEventType eType, int iLength) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT(eType <= META_SPECIFIC);
  VARIX_ASSERT(iLength >= 0 && iLength <= kiMaxDataLength);
  m_dw1 = EVSC_META | static_cast<DWORD>(eType) << 8 | static_cast<DWORD>(iLength) << kdwLengthShift;
  if (iLength > kiMetaInPlace) {
    m_dw2 = reinterpret_cast<uintptr_t>(CEvBuffersPool::Alloc(iLength));
    m_dw1 |= flagBuffer;
    return GetBuffer();
  }
  // In place: the data bytes are the first bytes of m_dw2 in memory order.
  m_dw2 = 0;
  return reinterpret_cast<BYTE*>(&m_dw2);
}

void CEvent::MetaEvClose() {
  VARIX_ASSERT(GetRawCode() == EVSC_META);
  if (HasBuffer()) {
    VARIX_ASSERT(CEvBuffersPool::IsLocked(GetBuffer()));
    CEvBuffersPool::Unlock(GetBuffer());
  }
}

BYTE* CEvent::SysExOpenCreate(int iBufferLength) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT(iBufferLength >= 0 && iBufferLength < 0x8000);
  m_dw2 = reinterpret_cast<uintptr_t>(CEvBuffersPool::Alloc(iBufferLength));
  // The length field stays zero until SysExClose() writes it, as the data may turn out shorter
  // than the buffer.
  m_dw1 = flagBuffer | EVSC_SYSEX;
  return GetBuffer();
}

void CEvent::SysExClose(int iDataLength) {
  VARIX_ASSERT(GetRawCode() == EVSC_SYSEX);
  VARIX_ASSERT(CEvBuffersPool::IsLocked(GetBuffer()));
  VARIX_ASSERT(iDataLength >= 0 && iDataLength <= CEvBuffersPool::GetBufferSize(GetBuffer()));
  VARIX_ASSERT(iDataLength <= kiMaxDataLength);
  // Set rather than add: a buffer re-opened with SysExOpenWrite already carries a length.
  m_dw1 = (m_dw1 & ~kdwLengthMask) | static_cast<DWORD>(iDataLength) << kdwLengthShift;
  CEvBuffersPool::Unlock(GetBuffer());
}

BYTE* CEvent::SysExOpenWrite() {
  VARIX_ASSERT(GetRawCode() == EVSC_SYSEX);
  VARIX_ASSERT(!CEvBuffersPool::IsLocked(GetBuffer()));
  // m_dw2 takes whatever pointer Lock() returns, so write through this result and not through a
  // pointer read earlier.
  m_dw2 = reinterpret_cast<uintptr_t>(CEvBuffersPool::Lock(GetBuffer()));
  return GetBuffer();
}


void CEvent::AssertDurationCode() const {
  VARIX_ASSERT(GetRawCode() == EVSC_NOTE || GetRawCode() == EVSC_SOUND);
}

DWORD CEvent::GetDuration() const {
  AssertDurationCode();
  return static_cast<DWORD>(m_dw2) & 0x00FFFFFFu;
}

BYTE CEvent::GetVelocityOff() const {
  AssertDurationCode();
  return static_cast<BYTE>(static_cast<DWORD>(m_dw2) >> 24);
}

void CEvent::ModifyDuration(DWORD dwDuration) {
  AssertDurationCode();
  VARIX_ASSERT(dwDuration < kdwMaxDuration);
  // The top byte is the release velocity and must survive: 0x400001E0 with a new duration of 240
  // becomes 0x400000F0.
  m_dw2 = (static_cast<DWORD>(m_dw2) & 0xFF000000u) | dwDuration;
}

void CEvent::ModifyVelocityOff(BYTE byVelOFF) {
  AssertDurationCode();
  VARIX_ASSERT(byVelOFF < 0x80);
  m_dw2 = (static_cast<DWORD>(m_dw2) & 0x00FFFFFFu) | static_cast<DWORD>(byVelOFF) << 24;
}

BYTE CEvent::GetKeyToRepitch() const {
  VARIX_ASSERT(GetRawCode() == EVSC_NOTE_REPITCH);
  return static_cast<BYTE>(m_dw2);
}

void CEvent::ModifyKeyToRepitch(BYTE byKeyNumber) {
  VARIX_ASSERT(GetRawCode() == EVSC_NOTE_REPITCH);
  VARIX_ASSERT(byKeyNumber <= 0x7F);
  m_dw2 = byKeyNumber;
}

BYTE CEvent::GetMetaEvType() const {
  VARIX_ASSERT(GetRawCode() == EVSC_META);
  return static_cast<BYTE>(m_dw1 >> 8);
}

int CEvent::GetMetaEvLength() const {
  VARIX_ASSERT(GetRawCode() == EVSC_META);
  return GetDataLength();
}

const BYTE* CEvent::GetMetaEvData() const {
  VARIX_ASSERT(GetRawCode() == EVSC_META);
  if (!HasBuffer()) return reinterpret_cast<const BYTE*>(&m_dw2);
  VARIX_ASSERT(!CEvBuffersPool::IsLocked(GetBuffer()));
  return GetBuffer();
}

const BYTE* CEvent::GetSysExData() const {
  VARIX_ASSERT(GetRawCode() == EVSC_SYSEX);
  VARIX_ASSERT(!CEvBuffersPool::IsLocked(GetBuffer()));
  return GetBuffer();
}

int CEvent::GetSysExLength() const {
  VARIX_ASSERT(GetRawCode() == EVSC_SYSEX);
  return GetDataLength();
}

// Judged by the MIDI bytes F0 and F7: F0 43 F7 is a whole message, F0 43 a start, 43 F7 an end and
// 43 alone a continuation. Empty data also counts as a continuation.
ESysExPackType CEvent::GetSysExPackInfo() const {
  const BYTE* pbyData = GetSysExData();
  const int iLength = GetSysExLength();
  const bool bStart = iLength > 0 && pbyData[0] == 0xF0;
  const bool bEnd = iLength > 0 && pbyData[iLength - 1] == 0xF7;
  if (bStart) return bEnd ? EP_WHOLEMSG : EP_STARTMSG;
  return bEnd ? EP_ENDMSG : EP_CONTMSG;
}
