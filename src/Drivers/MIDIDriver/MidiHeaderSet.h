#pragma once
// The buffer headers a port prepares when it opens, each with a data buffer of the layer's
// memory: prepared one by one with the port's own steps, and given back with its own
// unprepare step, so each port keeps only what its direction needs.
#include <cstdint>

#include "Drivers/MIDIDriver/MidiCallLayer.h"

class CMidiHeaderSet {
 public:
  CMidiHeaderSet() = default;
  CMidiHeaderSet(const CMidiHeaderSet&) = delete;
  CMidiHeaderSet& operator=(const CMidiHeaderSet&) = delete;

  // nCount headers of nSize-byte buffers, made and handed in turn to fnPrepare (the layer's
  // prepare call) and, once that took it, to fnQueue; both return the layer's result, and
  // the first failure stops the run and is returned.
  template <typename FPrepare, typename FQueue>
  MMRESULT Prepare(int nCount, int nSize, FPrepare fnPrepare, FQueue fnQueue) {
    Allocate(nCount);
    MMRESULT nResult = MMSYSERR_NOERROR;
    for (int i = 0; i < m_nCount && nResult == MMSYSERR_NOERROR; ++i) {
      MIDIHDR* ptHeader = MakeHeader(i, nSize);
      nResult = fnPrepare(ptHeader);
      if (nResult == MMSYSERR_NOERROR) {
        m_ppPrepared[i] = ptHeader;
        nResult = fnQueue(ptHeader);
      }
    }
    return nResult;
  }

  // Each prepared header to fnUnprepare (which reports its own failure), then every header
  // and buffer back to the layer. Nothing to do once freed.
  template <typename FUnprepare>
  void Free(FUnprepare fnUnprepare) {
    for (int i = 0; m_ppHeaders && i < m_nCount; ++i) {
      if (m_ppPrepared[i]) fnUnprepare(m_ppPrepared[i]);
      FreeHeader(i);
    }
    FreeArrays();
  }

 private:
  void Allocate(int nCount);
  MIDIHDR* MakeHeader(int i, int nSize);
  void FreeHeader(int i);
  void FreeArrays();

  int m_nCount = 0;
  MIDIHDR** m_ppHeaders = nullptr;
  char** m_ppBuffers = nullptr;
  MIDIHDR** m_ppPrepared = nullptr;
};
