#pragma once
// The engine's event: two words. m_dw1 holds the code (bits 0-7), the track or meta type
// (bits 8-15) and two 7-bit data bytes (16-23, 24-31), or a 15-bit data length (16-30) for
// SysEx and meta events; bit 31 (flagBuffer) says that m_dw2 points to a data buffer of
// CEvBuffersPool. m_dw2 holds a duration and release velocity, a key to repitch, up to four
// meta data bytes or that buffer pointer, so it is pointer-wide; the getters of its 32-bit
// values mask it.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

enum EEventShortCode : BYTE {
  EVSC_NOTEOFF = 0,
  EVSC_NOTEON = 1,
  EVSC_KEY_PRESSURE = 2,
  EVSC_CTRL_CHANGE = 3,
  EVSC_PRG_CHANGE = 4,
  EVSC_CHN_PRESSURE = 5,
  EVSC_PITCH_B_CHANGE = 6,
  EVSC_NOTE = 7,  // note with duration
  EVSC_MODE_MSG = 8,
  EVSC_META = 9,
  EVSC_SYSEX = 10,
  EVSC_NOTE_REPITCH = 11,
  EVSC_SOUNDOFF = 12,
  EVSC_SOUNDON = 13,
  EVSC_SOUND = 14,  // sound with duration
  EVSC_INVALID = 15
};

enum EEventClass : int {
  EC_INVALID = -1,
  EC_CHMSG = 0,
  EC_META = 1,
  EC_SYSEX = 2
};

// Meta types 0-0x7F; 0x7E is the engine's own meta event (the null event is one).
enum EMetaEventType : BYTE {
  META_SEQUENCE_NUMBER = 0x00,
  META_TEXT = 0x01,
  META_COPYRIGHT = 0x02,
  META_TRACK_NAME = 0x03,
  META_INSTRUMENT = 0x04,
  META_LYRIC = 0x05,
  META_MARKER = 0x06,
  META_CUE_POINT = 0x07,
  META_CHANNEL_PREFIX = 0x20,
  META_END_OF_TRACK = 0x2F,
  META_TEMPO = 0x51,
  META_SMPTE_OFFSET = 0x54,
  META_TIME_SIGNATURE = 0x58,
  META_KEY_SIGNATURE = 0x59,
  META_ENGINE = 0x7E,
  META_SPECIFIC = 0x7F
};

// Which part of a SysEx message an event carries (same values as the pattern streams' packs).
enum ESysExPackType : BYTE {
  EP_WHOLEMSG = 0,  // F0 ... F7
  EP_STARTMSG = 1,  // F0 ...
  EP_CONTMSG = 2,   // ...
  EP_ENDMSG = 3     // ... F7
};

class CEvent {
 public:
  static constexpr DWORD flagBuffer = 0x80000000u;
  static constexpr DWORD kdwEmpty = EVSC_INVALID;
  static constexpr EEventClass sm_kaeCodeToClass[16] = {
      EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG,
      EC_CHMSG, EC_META,  EC_SYSEX, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_INVALID};

  CEvent() = default;
  // Copies share a data buffer (one more reference); the source's buffer must be closed.
  CEvent(const CEvent& rkoOther) { *this = rkoOther; }
  // The target must be empty.
  CEvent& operator=(const CEvent& rkoOther);

  bool IsEmpty() const { return m_dw1 == kdwEmpty; }
  // Drops the buffer reference, if any, and makes the event empty again.
  void MakeEmpty();

  // Raw words and the code as every class stores it (low byte of m_dw1).
  DWORD GetDW1() const { return m_dw1; }
  DWORD GetDW2() const { return static_cast<DWORD>(m_dw2); }
  BYTE GetRawCode() const { return static_cast<BYTE>(m_dw1); }
  EEventClass GetClass() const;
  bool HasBuffer() const { return (m_dw1 & flagBuffer) != 0; }
  BYTE* GetBuffer() const;  // requires HasBuffer()
  bool IsLocked() const;    // has a buffer that is open for writing

  // Setters: the event must be empty; named fields must be 7-bit.
  void SetChnMsg(DWORD dwData2Data1TrackCode);
  void SetChnMsg(BYTE byCode, BYTE byTrack, BYTE byData1, BYTE byData2);
  void SetChnMsg(BYTE byCode, BYTE byTrack, BYTE byData1);  // program change, channel pressure
  void SetNoteDur(BYTE byVelON, BYTE byVelOFF, BYTE byKey, BYTE byTrack, DWORD dwDuration);
  void SetSoundDur(BYTE byVelON, BYTE byVelOFF, BYTE byKey, BYTE byTrack, DWORD dwDuration);
  void SetNoteRepitch(DWORD dwNewvelocityNewkeyTrackOldkey);
  void SetNullEvent();
  // Returns where to write iLength data bytes (in m_dw2 up to 4 bytes, else a new buffer).
  BYTE* MetaEvOpenCreate(EMetaEventType eType, int iLength);
  void MetaEvClose();
  // Returns the new buffer of iBufferLength bytes for writing.
  BYTE* SysExOpenCreate(int iBufferLength);
  void SysExClose(int iDataLength);
  // Re-opens a closed SysEx buffer for writing; a shared one is copied first.
  BYTE* SysExOpenWrite();

  // Channel messages only.
  BYTE GetCode() const;
  BYTE GetTrack() const;
  BYTE GetData1() const;
  BYTE GetData2() const;
  DWORD GetChnMsg() const;
  void ModifyCode(BYTE byCode);
  void ModifyTrack(BYTE byTrack);
  void ModifyData1(BYTE byData1);
  void ModifyData2(BYTE byData2);
  void CopyChnMsgFrom(const CEvent& rkoOther);

  // Notes and sounds with duration.
  DWORD GetDuration() const;
  BYTE GetVelocityOff() const;
  void ModifyDuration(DWORD dwDuration);
  void ModifyVelocityOff(BYTE byVelOFF);

  // Note repitch.
  BYTE GetKeyToRepitch() const;
  void ModifyKeyToRepitch(BYTE byKeyNumber);

  // Meta events.
  BYTE GetMetaEvType() const;
  int GetMetaEvLength() const;
  const BYTE* GetMetaEvData() const;  // the buffer must be closed

  // SysEx events.
  const BYTE* GetSysExData() const;  // the buffer must be closed
  int GetSysExLength() const;
  ESysExPackType GetSysExPackInfo() const;

 protected:
  static constexpr DWORD kdwLengthShift = 16;
  static constexpr DWORD kdwLengthMask = 0x7FFFu << kdwLengthShift;

  void SetDur(BYTE byCode, BYTE byVelON, BYTE byVelOFF, BYTE byKey, BYTE byTrack, DWORD dwDuration);
  // The codes of class EC_CHMSG in sm_kaeCodeToClass as a mask: every code but meta, SysEx
  // and the invalid code.
  static constexpr DWORD kdwChMsgCodes = 0xFFFFu & ~(1u << EVSC_META | 1u << EVSC_SYSEX | 1u << EVSC_INVALID);
  static bool IsChnMsgCode(DWORD dwCode) { return dwCode < 16 && ((kdwChMsgCodes >> dwCode) & 1u) != 0; }
  static constexpr bool MaskMatchesClasses() {
    for (DWORD dw = 0; dw < 16; ++dw)
      if (((kdwChMsgCodes >> dw) & 1u) != (sm_kaeCodeToClass[dw] == EC_CHMSG ? 1u : 0u)) return false;
    return true;
  }
  void AssertChnMsg() const;
  void AssertDurationCode() const;
  void FreeBuffer();
  void ReplaceByte(int iByte, BYTE byValue);
  int GetDataLength() const { return static_cast<int>((m_dw1 & kdwLengthMask) >> kdwLengthShift); }

  DWORD m_dw1 = kdwEmpty;
  uintptr_t m_dw2 = 0;
};

// The accessors of every event on the real-time paths, inline: the routers, tracks, tracers
// and decoders call them for each event.

inline void CEvent::MakeEmpty() {
  if (HasBuffer()) FreeBuffer();
  m_dw1 = kdwEmpty;
}

inline EEventClass CEvent::GetClass() const {
  const DWORD dwCode = m_dw1 & 0xFFu;
  VARIX_ASSERT(dwCode < EVSC_INVALID);
  return sm_kaeCodeToClass[dwCode];
}

inline BYTE* CEvent::GetBuffer() const {
  VARIX_ASSERT(HasBuffer());
  return reinterpret_cast<BYTE*>(m_dw2);
}

inline void CEvent::SetChnMsg(DWORD dwData2Data1TrackCode) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT((dwData2Data1TrackCode & 0x80808080u) == 0);
  VARIX_ASSERT(IsChnMsgCode(dwData2Data1TrackCode & 0xFFu));
  m_dw1 = dwData2Data1TrackCode;
}

inline void CEvent::SetChnMsg(BYTE byCode, BYTE byTrack, BYTE byData1, BYTE byData2) {
  VARIX_ASSERT(IsEmpty());
  VARIX_ASSERT(IsChnMsgCode(byCode));
  VARIX_ASSERT((byCode | byTrack | byData1) < 0x80);
  VARIX_ASSERT(byData2 < 0x80);
  m_dw1 = static_cast<DWORD>(byCode) | static_cast<DWORD>(byTrack) << 8 | static_cast<DWORD>(byData1) << 16 |
          static_cast<DWORD>(byData2) << 24;
}

inline void CEvent::SetChnMsg(BYTE byCode, BYTE byTrack, BYTE byData1) {
  VARIX_ASSERT(byCode == EVSC_PRG_CHANGE || byCode == EVSC_CHN_PRESSURE);
  SetChnMsg(byCode, byTrack, byData1, 0);
}

inline void CEvent::AssertChnMsg() const {
  static_assert(MaskMatchesClasses(), "the channel-message mask and the class table disagree");
  VARIX_ASSERT((m_dw1 & flagBuffer) == 0);
  VARIX_ASSERT(GetClass() == EC_CHMSG);
}

inline BYTE CEvent::GetCode() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1);
}

inline BYTE CEvent::GetTrack() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1 >> 8);
}

inline BYTE CEvent::GetData1() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1 >> 16);
}

inline BYTE CEvent::GetData2() const {
  AssertChnMsg();
  return static_cast<BYTE>(m_dw1 >> 24);
}

inline DWORD CEvent::GetChnMsg() const {
  AssertChnMsg();
  return m_dw1;
}

inline void CEvent::ReplaceByte(int iByte, BYTE byValue) {
  AssertChnMsg();
  VARIX_ASSERT(byValue < 0x80);
  const int iShift = 8 * iByte;
  m_dw1 = (m_dw1 & ~(0xFFu << iShift)) | static_cast<DWORD>(byValue) << iShift;
}

inline void CEvent::ModifyCode(BYTE byCode) {
  VARIX_ASSERT(IsChnMsgCode(byCode));
  ReplaceByte(0, byCode);
}

inline void CEvent::ModifyTrack(BYTE byTrack) { ReplaceByte(1, byTrack); }
inline void CEvent::ModifyData1(BYTE byData1) { ReplaceByte(2, byData1); }
inline void CEvent::ModifyData2(BYTE byData2) { ReplaceByte(3, byData2); }

inline void CEvent::CopyChnMsgFrom(const CEvent& rkoOther) {
  rkoOther.AssertChnMsg();
  // A buffer held here would be lost with the word.
  VARIX_ASSERT((m_dw1 & flagBuffer) == 0);
  m_dw1 = rkoOther.m_dw1;
  // A repitch keeps the key it moves in the second word: without it the receiver would
  // release the wrong key and the old note would hang.
  if (GetRawCode() == EVSC_NOTE_REPITCH) m_dw2 = rkoOther.m_dw2 & 0x7Fu;
}
