#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"

int CMIDIBufferTXDriver::Write(const BYTE* pbyBuffer, int nCount) {
  int nWritten = 0;
  while (nWritten < nCount && m_oData.GetAvailableSpace() > 0) m_oData.Put(pbyBuffer[nWritten++]);
  return nWritten;
}

BOOL CMIDIBufferTXDriver::SendSync(BYTE byByte) {
  if (!m_oOpen.IsOpen() || m_oData.GetAvailableSpace() == 0) return FALSE;
  m_oData.Put(byByte);
  return TRUE;
}
