#include "Varix/Kernel/RTEvents/Event.h"

#include "Varix/Kernel/RTEvents/EvBuffer.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

const EEventClass CEvent::sm_kaeCodeToClass[16] = {
    EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG,
    EC_CHMSG, EC_META,  EC_SYSEX, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_INVALID};

namespace {
constexpr int kiMaxDataLength = 0x7FFF;
constexpr int kiMetaInPlace = 4;
constexpr DWORD kdwMaxDuration = 0x01000000u;

bool IsChnMsgCode(DWORD dwCode) {
  return dwCode < EVSC_INVALID && CEvent::sm_kaeCodeToClass[dwCode] == EC_CHMSG;
}
}  // namespace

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

void CEvent::MakeEmpty() {
  if (HasBuffer()) CEvBuffersPool::Free(GetBuffer());
  m_dw1 = kdwEmpty;
}

EEventClass CEvent::GetClass() const {
  const DWORD dwCode = m_dw1 & 0xFFu;
  VARIX_ASSERT(dwCode < EVSC_INVALID);
  return sm_kaeCodeToClass[dwCode];
}

BYTE* CEvent::GetBuffer() const {
  VARIX_ASSERT(HasBuffer());
  return reinterpret_cast<BYTE*>(m_dw2);
}

bool CEvent::IsLocked() const { return HasBuffer() && CEvBuffersPool::IsLocked(GetBuffer()); }

void CEvent::SetChnMsg(DWORD dwData2Data1TrackCode) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT((dwData2Data1TrackCode & 0x80808080u) == 0);
  VARIX_ASSERT(IsChnMsgCode(dwData2Data1TrackCode & 0xFFu));
  m_dw1 = dwData2Data1TrackCode;
}

void CEvent::SetChnMsg(BYTE byCode, BYTE byTrack, BYTE byData1, BYTE byData2) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT(IsChnMsgCode(byCode));
  VARIX_ASSERT((byCode | byTrack | byData1) < 0x80);
  VARIX_ASSERT(byData2 < 0x80);
  m_dw1 = static_cast<DWORD>(byCode) | static_cast<DWORD>(byTrack) << 8 |
          static_cast<DWORD>(byData1) << 16 | static_cast<DWORD>(byData2) << 24;
}

void CEvent::SetChnMsg(BYTE byCode, BYTE byTrack, BYTE byData1) {
  VARIX_ASSERT(byCode == EVSC_PRG_CHANGE || byCode == EVSC_CHN_PRESSURE);
  SetChnMsg(byCode, byTrack, byData1, 0);
}

void CEvent::SetDur(BYTE byCode, BYTE byVelON, BYTE byVelOFF, BYTE byKey, BYTE byTrack,
                    DWORD dwDuration) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT(byVelON >= 1 && byVelON <= 0x7F);
  VARIX_ASSERT((byVelOFF | byKey | byTrack) < 0x80);
  VARIX_ASSERT(dwDuration < kdwMaxDuration);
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
  m_dw1 = (dwNewvelocityNewkeyTrackOldkey & 0xFFFFFF00u) | EVSC_NOTE_REPITCH;
  m_dw2 = dwNewvelocityNewkeyTrackOldkey & 0xFFu;
}

void CEvent::SetNullEvent() {
  VARIX_ASSERT(IsEmpty());
  m_dw1 = 0x00017E09u;
  m_dw2 = 0;
}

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
  m_dw2 = reinterpret_cast<uintptr_t>(CEvBuffersPool::Lock(GetBuffer()));
  return GetBuffer();
}

void CEvent::AssertChnMsg() const {
  VARIX_ASSERT((m_dw1 & flagBuffer) == 0);
  VARIX_ASSERT(GetClass() == EC_CHMSG);
}

BYTE CEvent::GetCode() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1);
}

BYTE CEvent::GetTrack() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1 >> 8);
}

BYTE CEvent::GetData1() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1 >> 16);
}

BYTE CEvent::GetData2() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1 >> 24);
}

DWORD CEvent::GetChnMsg() const {
  AssertChnMsg();
  return m_dw1;
}

void CEvent::ReplaceByte(int iByte, BYTE byValue) {
  AssertChnMsg();
  VARIX_ASSERT(byValue < 0x80);
  const int iShift = 8 * iByte;
  m_dw1 = (m_dw1 & ~(0xFFu << iShift)) | static_cast<DWORD>(byValue) << iShift;
}

void CEvent::ModifyCode(BYTE byCode) {
  VARIX_ASSERT(IsChnMsgCode(byCode));
  ReplaceByte(0, byCode);
}

void CEvent::ModifyTrack(BYTE byTrack) { ReplaceByte(1, byTrack); }
void CEvent::ModifyData1(BYTE byData1) { ReplaceByte(2, byData1); }
void CEvent::ModifyData2(BYTE byData2) { ReplaceByte(3, byData2); }

void CEvent::CopyChnMsgFrom(const CEvent& rkoOther) {
  rkoOther.AssertChnMsg();
  // A buffer held here would be lost with the word.
  VARIX_ASSERT((m_dw1 & flagBuffer) == 0);
  m_dw1 = rkoOther.m_dw1;
  // A repitch keeps the key it moves in the second word: without it the receiver would
  // release the wrong key and the old note would hang.
  if (GetRawCode() == EVSC_NOTE_REPITCH) m_dw2 = rkoOther.m_dw2 & 0x7Fu;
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

ESysExPackType CEvent::GetSysExPackInfo() const {
  const BYTE* pbyData = GetSysExData();
  const int iLength = GetSysExLength();
  const bool bStart = iLength > 0 && pbyData[0] == 0xF0;
  const bool bEnd = iLength > 0 && pbyData[iLength - 1] == 0xF7;
  if (bStart) return bEnd ? EP_WHOLEMSG : EP_STARTMSG;
  return bEnd ? EP_ENDMSG : EP_CONTMSG;
}
