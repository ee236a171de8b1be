#pragma once
// The real-time parts of MIDI drivers: clock, start, continue and stop bytes in and out.
#include "Varix/Kernel/Utils/VarixTypes.h"

class ISyncRX {
 public:
  virtual ~ISyncRX() = default;
  // Takes the oldest entry: its byte and host time stamp; FALSE when there is none.
  virtual BOOL GetSync(BYTE& rbyByte, DWORD& rdwTime) = 0;
  // Steps back one entry, so the last one taken is taken again.
  virtual void UngetSync() = 0;
  virtual void FlushSync() = 0;
};

class ISyncTX {
 public:
  virtual ~ISyncTX() = default;
  virtual BOOL SendSync(BYTE byByte) = 0;
  virtual void ResetSync() = 0;
};
