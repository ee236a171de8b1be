/*
 * Makes and frees the header and buffer arrays behind Prepare and Free.
 */
#include "Drivers/MIDIDriver/MidiHeaderSet.h"

#include <cstddef>

// The slots start out null, so Free can tell which headers were prepared when Prepare stopped
// early. The array pointers are overwritten, so Free must come before a second Allocate.
void CMidiHeaderSet::Allocate(int nCount) {
  m_nCount = nCount;
  m_ppHeaders = new MIDIHDR*[size_t(nCount)]();
  m_ppBuffers = new char*[size_t(nCount)]();
  m_ppPrepared = new MIDIHDR*[size_t(nCount)]();
}

MIDIHDR* CMidiHeaderSet::MakeHeader(int i, int nSize) {
  m_ppHeaders[i] = static_cast<MIDIHDR*>(GlobalLock(GlobalAlloc(0, sizeof(MIDIHDR))));
  m_ppBuffers[i] = static_cast<char*>(GlobalLock(GlobalAlloc(0, size_t(nSize))));
  m_ppHeaders[i]->lpData = m_ppBuffers[i];
  m_ppHeaders[i]->dwBufferLength = uint32_t(nSize);
  return m_ppHeaders[i];
}

// A slot that Prepare never reached holds null, which free accepts.
void CMidiHeaderSet::FreeHeader(int i) {
  GlobalFree(GlobalUnlock(m_ppBuffers[i]));
  GlobalFree(GlobalUnlock(m_ppHeaders[i]));
}

void CMidiHeaderSet::FreeArrays() {
  delete[] m_ppHeaders;
  delete[] m_ppBuffers;
  delete[] m_ppPrepared;
  m_ppHeaders = nullptr;
  m_ppBuffers = nullptr;
  m_ppPrepared = nullptr;
}
