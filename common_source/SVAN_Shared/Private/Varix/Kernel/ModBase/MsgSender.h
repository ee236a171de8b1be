#pragma once
// What a marshaller calls to send one packed interface call.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CMsgSender {
 public:
  virtual ~CMsgSender() = default;
  virtual bool Send(BYTE byMethod, const void* pData, DWORD dwSize) = 0;
  virtual bool SendRef(BYTE byMethod, const void* pData, DWORD dwSize) = 0;
};
