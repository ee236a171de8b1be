/*
 * Queues outgoing MIDI in one ring, data and real-time bytes alike, in call order.
 */
#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"

int CMIDIBufferTXDriver::Write(const BYTE* pbyBuffer, int nCount) {
  const DWORD dwSpace = m_oData.GetAvailableSpace();
  // Clamped because PutAll asserts on room: 10 bytes with 4 free store 4.
  const int nWritten = nCount <= 0 ? 0 : DWORD(nCount) < dwSpace ? nCount : int(dwSpace);
  m_oData.PutAll(pbyBuffer, DWORD(nWritten));
  return nWritten;
}

BOOL CMIDIBufferTXDriver::SendSync(BYTE byByte) {
  if (!m_oOpen.IsOpen() || m_oData.GetAvailableSpace() == 0) return FALSE;
  m_oData.Put(byByte);
  return TRUE;
}
