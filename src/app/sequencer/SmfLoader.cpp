// A Standard MIDI File into song memory: the file is read and checked whole first, so a
// refused file leaves the song in memory as it was; then the merged stream becomes song
// events with a measure mark at the start of every measure.
#include <cstdio>

#include "Utility/ByteSpinLock.h"
#include "app/sequencer/SmfReader.h"
#include "app/sequencer/SongSequencer.h"

namespace app {
namespace sequencer {

int SongSequencer::loadSmf(const char* pszPath) {
  SmfReader oReader;
  const int nOpened = oReader.open(pszPath);
  if (nOpened != 0) return nOpened;

  // The conversion runs under the lock: the tick must not read a song being written.
  CByteSpinGuard oLock(m_byObjectLock);
  resetSongLocked();
  const int64_t nFactor = knQuarter / oReader.division();
  int64_t nPosition = knWhole;  // measure 0 opens at once
  int64_t nBar = knWhole;
  uint8_t byCode = kbyCode44;
  int nCounter = 0;
  int nLastMark = -1;  // the mark written since the last time signature
  bool bFull = false, bLimit = false;
  const auto Take = [&](const SSongEvent& rk) {
    if (m_nFreeBytes <= 2056) {
      bFull = true;
      return false;
    }
    m_atMemory[m_nRecord++] = rk;
    m_nFreeBytes -= 8;
    if (m_nFreeBytes <= 2056) {
      m_dwMemoryFlags |= 0xC00;
      notify(0, Message_LoadNoMemory);
      bFull = true;
    }
    return true;
  };
  SSmfEvent t;
  while (!bFull && !bLimit && oReader.next(t) == 0) {
    nPosition += int64_t(t.dwDelta) * nFactor;
    while (nPosition >= nBar && !bFull) {
      if (nCounter > knMaxMeasure) {
        bLimit = true;  // measure numbers end at 999
        break;
      }
      nLastMark = m_nRecord;
      if (!Take(makeMark(nCounter, byCode))) break;
      nPosition -= nBar;
      ++nCounter;
    }
    if (bFull || bLimit) break;
    const int nTime = int(nPosition >> 16);
    const uint8_t byChannel = t.byStatus & 0xF;
    switch (t.byStatus & 0xF0) {
      case 0x80: Take(makeEvent(Kind_NoteOff, nTime, t.byData1, t.byData2, byChannel)); break;
      case 0x90: Take(makeEvent(Kind_NoteOn, nTime, t.byData1, t.byData2, byChannel)); break;
      case 0xB0: Take(makeEvent(Kind_Control, nTime, t.byData1, t.byData2, byChannel)); break;
      case 0xC0: Take(makeEvent(Kind_Program, nTime, t.byData1, 0, byChannel)); break;
      case 0xD0: Take(makeEvent(Kind_ChannelPressure, nTime, 0, t.byData1, byChannel)); break;
      case 0xE0: Take(makeEvent(Kind_PitchBend, nTime, t.byData1, t.byData2, byChannel)); break;
      default: break;
    }
    if (t.byStatus == 0xFF && t.byData1 == 0x51) {
      Take(makeTempo(nTime, t.nBpm > 511 ? 511 : t.nBpm));
    } else if (t.byStatus == 0xFF && t.byData1 == 0x58) {
      byCode = timeSignatureCode(t.byData2, t.byData3);
      nBar = int64_t(measureTicks(byCode)) << 16;
      if (nLastMark >= 0) m_atMemory[nLastMark].byByte4 = byCode;
      nLastMark = -1;
    } else if (t.byStatus == 0xF0) {
      // F0 and the data, three bytes a slot, all at the event's time.
      const int nTotal = t.wSysExLength;
      for (int i = 0; i < nTotal && !bFull; i += 3) {
        SSongEvent tSlot = makeEvent(Kind_SysEx, nTime);
        uint8_t aby[3] = {0, 0, 0};
        int nCount = 0;
        for (; nCount < 3 && i + nCount < nTotal; ++nCount)
          aby[nCount] = i + nCount == 0 ? 0xF0 : t.pkbySysEx[i + nCount - 1];
        tSlot.byData2 = aby[0];
        tSlot.byByte4 = aby[1];
        tSlot.byByte5 = aby[2];
        tSlot.byCount = uint8_t(nCount);
        Take(tSlot);
      }
    }
  }
  if (bFull) closeHangingNotes(0, int(nPosition >> 16));
  m_atMemory[m_nRecord++] = makeEnd(nCounter, false);
  m_nSongEnd = m_nRecord;
  m_nPunchInStart = m_nPunchOutEnd = m_nSongEnd;
  m_nSongLength = nCounter - 1 < 0 ? 0 : nCounter - 1;
  return 0;
}

}  // namespace sequencer
}  // namespace app
