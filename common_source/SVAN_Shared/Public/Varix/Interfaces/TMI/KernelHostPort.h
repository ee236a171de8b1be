#pragma once
// The one way into the engine: the application starts the kernel, ticks it with the
// elapsed milliseconds, feeds MIDI bytes in and drains MIDI bytes out through this object.
// The kernel in turn reads the host time, brackets its critical sections and writes trace
// texts through it.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CKernelHostPort {
 public:
  static CKernelHostPort& Instance();

  DWORD GetTime() const { return m_dwHostTime; }
  // The milliseconds the kernel assumes for one run of a level.
  int GetLevelTickMs() const { return 10; }

  // Kernel critical sections. The engine is single-threaded, so the bracket only marks them.
  void DisableInterrupts() { m_byInterruptsEnabled = 0; }
  void EnableInterrupts() { m_byInterruptsEnabled = 1; }

  DWORD AtomicEnter(DWORD dwValue) { return dwValue; }
  void AtomicLeave(DWORD) {}
  DWORD AtomicFetchAndClear(DWORD* pdwWord) {
    const DWORD dwOld = *pdwWord;
    *pdwWord = 0;
    return dwOld;
  }

  bool IsActiveSenseOutDisabled() const { return false; }
  int GetRevisionOffset() const { return 0; }

 private:
  CKernelHostPort() = default;

  DWORD m_dwHostTime = 0;
  BYTE m_byInterruptsEnabled = 0;
};
