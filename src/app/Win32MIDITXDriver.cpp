/*
 * Keeps an open flag, which writing does not check, and a byte count.
 */
#include "app/Win32MIDITXDriver.h"

BOOL CWin32MIDITXDriver::Open(const void*) {
  if (m_byOpen) return FALSE;
  m_byOpen = 1;
  return TRUE;
}

BOOL CWin32MIDITXDriver::Close(const void*) {
  if (!m_byOpen) return FALSE;
  m_byOpen = 0;
  return TRUE;
}

int CWin32MIDITXDriver::Write(const BYTE*, int nCount) {
  // A negative count would wrap when cast to DWORD.
  if (nCount <= 0) return 0;
  m_dwWritten += DWORD(nCount);
  return nCount;
}

BOOL CWin32MIDITXDriver::SendSync(BYTE) {
  ++m_dwWritten;
  return TRUE;
}
