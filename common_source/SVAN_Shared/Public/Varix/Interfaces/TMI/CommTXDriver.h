#pragma once
// The transmit side of a port.
#include "Varix/Interfaces/TMI/CommDriverBase.h"

class ICommTXDriver : public ICommDriverBase {
 public:
  static constexpr int kDriverKindMidiTX = 5;

  explicit ICommTXDriver(const char* pszName) : ICommDriverBase(pszName) {}
  // Accepts what fits of nCount bytes; answers how many.
  virtual int Write(const BYTE* pbyBuffer, int nCount) = 0;
  virtual void PutByte(BYTE byByte) = 0;
  // Port queries every transmit driver of this system answers with fixed values; the engine
  // asks none of them.
  virtual int GetLastError() { return 0; }
  virtual int IsReady() { return 1; }
  virtual int IsBuffered() { return 1; }
  virtual int GetOverrunCount() { return 0; }
  virtual int GetDriverKind() { return kDriverKindMidiTX; }
  // The bytes a Write would accept now, so that a sender can keep messages whole.
  virtual int GetAvailableSpace() = 0;
};
