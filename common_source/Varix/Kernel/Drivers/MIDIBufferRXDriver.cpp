#include "Varix/Kernel/Drivers/MIDIBufferRXDriver.h"

int CMIDIBufferRXDriver::Read(BYTE* pbyBuffer, int nCount) {
  int nCopied = 0;
  while (nCopied < nCount && m_oData.GetCount() > 0) pbyBuffer[nCopied++] = m_oData.Get();
  return nCopied;
}

int CMIDIBufferRXDriver::GetByte() { return m_oData.GetCount() > 0 ? m_oData.Get() : -1; }

BOOL CMIDIBufferRXDriver::GetSync(BYTE& rbyByte, DWORD& rdwTime) {
  if (m_oSync.GetCount() == 0) return FALSE;
  const SSyncData oEntry = m_oSync.Get();
  rbyByte = oEntry.m_byByte;
  rdwTime = oEntry.m_dwTime;
  return TRUE;
}

bool CMIDIBufferRXDriver::Put(BYTE byByte, DWORD dwTime) {
  const bool bStored = byByte >= 0xF8 ? m_oSync.TryPut(SSyncData{byByte, dwTime}) : m_oData.TryPut(byByte);
  if (!bStored) m_dwDropped.fetch_add(1, std::memory_order_relaxed);
  return bStored;
}
