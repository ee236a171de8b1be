#include "Varix/Kernel/Drivers/MIDIBufferRXDriver.h"

#include <cstdint>
#include <cstring>

namespace {
// Whether one of eight bytes is 0xF8-0xFF: its top five bits, all set, leave a zero byte.
bool HasRealTimeByte(const BYTE* pkby) {
  uint64_t u;
  std::memcpy(&u, pkby, sizeof u);
  const uint64_t uTop = (u & 0xF8F8F8F8F8F8F8F8u) ^ 0xF8F8F8F8F8F8F8F8u;
  return ((uTop - 0x0101010101010101u) & ~uTop & 0x8080808080808080u) != 0;
}
}  // namespace

int CMIDIBufferRXDriver::Read(BYTE* pbyBuffer, int nCount) {
  return nCount <= 0 ? 0 : static_cast<int>(m_oData.GetSome(pbyBuffer, DWORD(nCount)));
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

int CMIDIBufferRXDriver::Put(const BYTE* pkbyBytes, int nCount, DWORD dwTime) {
  int nStored = 0;
  int i = 0;
  while (i < nCount) {
    if (pkbyBytes[i] >= 0xF8) {
      nStored += Put(pkbyBytes[i++], dwTime) ? 1 : 0;
      continue;
    }
    // A run of data bytes goes into the data ring at once; what finds it full is dropped.
    int iEnd = i + 1;
    while (iEnd + 8 <= nCount && !HasRealTimeByte(pkbyBytes + iEnd)) iEnd += 8;
    while (iEnd < nCount && pkbyBytes[iEnd] < 0xF8) ++iEnd;
    const int nRun = iEnd - i;
    const int nRunStored = static_cast<int>(m_oData.TryPutSome(pkbyBytes + i, DWORD(nRun)));
    if (nRunStored < nRun) m_dwDropped.fetch_add(DWORD(nRun - nRunStored), std::memory_order_relaxed);
    nStored += nRunStored;
    i = iEnd;
  }
  return nStored;
}
