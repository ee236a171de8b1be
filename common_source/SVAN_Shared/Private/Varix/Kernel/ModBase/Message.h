#pragma once
// The kernel's message: six words. The type word's low 12 bits say what the payload is
// (message code in bits 0-7, 0x100 value, 0x200 pointer to length bytes); its top 4 bits
// say how the carrying link delivers it, fixed when the link is connected.
#include <cstdint>
#include <cstring>

#include "Varix/Kernel/Utils/InterfaceId.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CTask;
class CLink;

constexpr WORD kMsgCodeMask = 0x00FF;
constexpr WORD kMsgValue = 0x0100;
constexpr WORD kMsgData = 0x0200;
constexpr WORD kMsgReserved = 0x0400;
constexpr WORD kMsgContentMask = 0x0FFF;
constexpr WORD kMsgDirect = 0x1000;
constexpr WORD kMsgImmediate = 0x2000;
constexpr WORD kMsgBuffered = 0x8000;
constexpr WORD kMsgDeliveryMask = 0xF000;

// Message ids that out-links carry and tasks accept.
constexpr WORD kMsgIdAny = 0xFFFF;
constexpr WORD kMsgIdInterface = 0x804B;

enum EMessageResult : int { MSG_RESULT_OK = 0, MSG_RESULT_ERROR = -1 };

class CMessage {
 public:
  CTask* m_poDst = nullptr;
  CLink* m_poLink = nullptr;
  WORD m_wType = 0;
  WORD m_wLength = 0;
  TInterfaceId m_tIfcId = 0;
  DWORD m_dwRefFlag = 0;
  // A 32-bit value or a pointer to the payload bytes (a full pointer on 64-bit hosts).
  uintptr_t m_uPayload = 0;

  BYTE GetCode() const { return BYTE(m_wType & kMsgCodeMask); }
  WORD GetDelivery() const { return WORD(m_wType & kMsgDeliveryMask); }
  bool HasValue() const { return (m_wType & kMsgValue) != 0; }
  bool HasData() const { return (m_wType & kMsgData) != 0; }
  bool IsImmediate() const { return (m_wType & kMsgImmediate) && !(m_wType & kMsgBuffered); }

  // A send rewrites the content bits and keeps the delivery kind.
  void SetContent(WORD wContent) {
    m_wType = WORD((m_wType & kMsgDeliveryMask) | (wContent & kMsgContentMask));
  }
  void SetDelivery(WORD wKind) {
    m_wType = WORD((m_wType & kMsgContentMask) | (wKind & kMsgDeliveryMask));
  }
  void SetValue(BYTE byCode, DWORD dwValue) {
    SetContent(WORD(byCode | kMsgValue));
    m_wLength = 0;
    m_dwRefFlag = 0;
    m_uPayload = dwValue;
  }
  void SetData(BYTE byCode, const void* pData, WORD wLength) {
    SetContent(WORD(byCode | kMsgData));
    m_wLength = wLength;
    m_dwRefFlag = 0;
    m_uPayload = reinterpret_cast<uintptr_t>(pData);
  }
  DWORD GetValue() const { return DWORD(m_uPayload); }
  const void* GetData() const { return reinterpret_cast<const void*>(m_uPayload); }
};
