/*
 * Keeps an open flag; opening twice or closing when not open returns FALSE.
 */
#include "app/Win32MIDIRXDriver.h"

BOOL CWin32MIDIRXDriver::Open(const void*) {
  if (m_byOpen) return FALSE;
  m_byOpen = 1;
  return TRUE;
}

BOOL CWin32MIDIRXDriver::Close(const void*) {
  if (!m_byOpen) return FALSE;
  m_byOpen = 0;
  return TRUE;
}
