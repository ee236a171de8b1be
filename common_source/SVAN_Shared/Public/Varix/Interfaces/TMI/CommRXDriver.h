#pragma once
// The receive side of a port: bytes in arrival order.
#include "Varix/Interfaces/TMI/CommDriverBase.h"

class ICommRXDriver : public ICommDriverBase {
 public:
  static constexpr int kDriverKindMidiRX = 4;

  explicit ICommRXDriver(const char* pszName) : ICommDriverBase(pszName) {}
  // Copies up to nCount waiting bytes; answers how many.
  virtual int Read(BYTE* pbyBuffer, int nCount) = 0;
  // The next byte as 0-255, or -1 when none waits.
  virtual int GetByte() = 0;
  virtual int GetCount() = 0;
  // Port queries every receive driver of this system answers with fixed values; the engine
  // asks none of them.
  virtual int GetLastError() { return 0; }
  virtual int IsReady() { return 1; }
  virtual int IsBuffered() { return 1; }
  virtual int GetOverrunCount() { return 0; }
  virtual int GetDriverKind() { return kDriverKindMidiRX; }
};
