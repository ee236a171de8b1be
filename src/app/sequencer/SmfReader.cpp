/*
 * Reads a Standard MIDI File of format 0 or 1 into memory and hands out its events as one stream
 * in time order. Opening checks the header, finds the track chunks and reads the tracks through
 * once, so a refusal comes before the first event is given. After that each unfinished track holds
 * one event ready; next gives the earliest and refills that track. SysEx events point into the
 * loaded bytes, so they hold only until the next opening.
 */
#include "app/sequencer/SmfReader.h"

#include <cstdio>
#include <cstring>

#include "app/sequencer/SongEvent.h"

namespace app {
namespace sequencer {

namespace {
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int dataBytesOf(uint8_t byStatus) {
  const int nType = byStatus & 0xF0;
  return nType == 0xC0 || nType == 0xD0 ? 1 : 2;
}
}  // namespace

int SmfReader::refuse(const char* pszWhy) {
  m_sError = pszWhy;
  std::printf("[Seq] MIDI file refused: %s\n", pszWhy);
  return -22;
}

// Answers -2 for a file that cannot be opened and -22 for a refused one. The size is checked
// before a block is added, so the buffer stays within kuMaxFileSize.
int SmfReader::open(const char* pszPath) {
  m_vData.clear();
  FILE* pf = std::fopen(pszPath, "rb");
  if (!pf) return -2;
  uint8_t aby[65536];
  size_t u;
  bool bTooLarge = false;
  while ((u = std::fread(aby, 1, sizeof aby, pf)) > 0) {
    if (m_vData.size() + u > kuMaxFileSize) {
      bTooLarge = true;
      break;
    }
    m_vData.insert(m_vData.end(), aby, aby + u);
  }
  std::fclose(pf);
  if (bTooLarge) return refuse("file too large");
  return parseAll();
}

int SmfReader::openBytes(const uint8_t* pkbyData, size_t uSize) {
  if (uSize > kuMaxFileSize) return refuse("file too large");
  m_vData.assign(pkbyData, pkbyData + uSize);
  return parseAll();
}

int SmfReader::parseAll() {
  m_sError.clear();
  m_nTracks = 0;
  m_qwLastTime = 0;
  const uint8_t* p = m_vData.data();
  const size_t uSize = m_vData.size();
  if (uSize < 14 || std::memcmp(p, "MThd", 4) != 0) return refuse("no MThd header");
  if (be32(p + 4) != 6) return refuse("header length not 6");
  if (p[8] != 0 || p[9] > 1) return refuse("format not 0 or 1");
  const int nTracks = be16(p + 10);
  if (nTracks < 1 || nTracks > knMaxTracks) return refuse("track count not 1 to 32");
  const uint16_t wDivision = be16(p + 12);
  // The loader divides by this value, so 0 must not get through.
  if (wDivision == 0) return refuse("division 0");
  if (wDivision & 0x8000) return refuse("SMPTE division");
  m_nFormat = p[9];
  m_nDivision = wDivision;
  // The tracks are the "MTrk" chunks; a chunk of another tag is passed over, as the file
  // standard asks of a reader.
  size_t uPos = 14;
  for (int i = 0; i < nTracks;) {
    // Each length is checked against the bytes left, so uPos stays within uSize and this unsigned
    // subtraction cannot wrap.
    if (uSize - uPos < 8) return refuse("track chunk missing");
    const uint64_t qwLength = be32(p + uPos + 4);
    if (qwLength > uSize - uPos - 8) return refuse("chunk length past the end of the file");
    const size_t uEnd = size_t(uPos + 8 + qwLength);
    if (std::memcmp(p + uPos, "MTrk", 4) == 0) {
      STrack& rt = m_atTracks[i++];
      rt = STrack{};
      rt.uPos = uPos + 8;
      rt.uEnd = uEnd;
    }
    uPos = uEnd;
  }
  m_nTracks = nTracks;
  // Every track read once to the end, so that a fault refuses the file before it is used.
  for (int i = 0; i < nTracks; ++i) {
    // Works on a copy, so the stored track stays at its first event for the reading below.
    STrack t = m_atTracks[i];
    bool bFault = false;
    while (readEvent(t, bFault)) {
    }
    if (bFault) {
      m_nTracks = 0;
      return refuse(m_sError.c_str());
    }
  }
  for (int i = 0; i < nTracks; ++i) {
    bool bFault = false;
    m_atTracks[i].bPending = readEvent(m_atTracks[i], bFault);
  }
  return 0;
}

// Seven bits a byte, the high bit set on all but the last: 81 48 gives 1 * 128 + 72 = 200. Running
// out of chunk answers false without a fault, so a cut-off track just ends.
bool SmfReader::readVarLen(STrack& rt, uint32_t& rdwValue, bool& rbFault) {
  rdwValue = 0;
  for (int i = 0; i < 4; ++i) {
    if (rt.uPos >= rt.uEnd) return false;
    const uint8_t by = m_vData[rt.uPos++];
    rdwValue = (rdwValue << 7) | (by & 0x7F);
    if (!(by & 0x80)) return true;
  }
  m_sError = "variable-length number over 4 bytes";
  rbFault = true;
  return false;
}

// Steps over unused events until one is in tPending; false means the track is over. A skipped
// event's delta has already gone into qwTime, so later events keep their time. A break ends the
// track, but only rbFault makes parseAll refuse the file.
bool SmfReader::readEvent(STrack& rt, bool& rbFault) {
  const uint8_t* p = m_vData.data();
  for (;;) {
    if (rt.bFinished) return false;
    uint32_t dwDelta = 0;
    if (!readVarLen(rt, dwDelta, rbFault) || rt.uPos >= rt.uEnd) {
      rt.bFinished = true;
      return false;
    }
    rt.qwTime += dwDelta;
    SSmfEvent& re = rt.tPending;
    re = SSmfEvent{};
    re.qwTime = rt.qwTime;
    uint8_t by = p[rt.uPos];
    if (by == 0xFF) {
      ++rt.uPos;
      if (rt.uPos >= rt.uEnd) break;
      const uint8_t byType = p[rt.uPos++];
      uint32_t dwLength = 0;
      if (!readVarLen(rt, dwLength, rbFault)) break;
      if (dwLength > rt.uEnd - rt.uPos) break;  // runs past its chunk
      const uint8_t* pk = p + rt.uPos;
      rt.uPos += dwLength;
      if (byType == 0x2F) break;
      if (byType == 0x51 && dwLength == 3) {
        const uint32_t u = uint32_t(pk[0]) << 16 | uint32_t(pk[1]) << 8 | pk[2];
        if (u == 0) continue;  // it would play at 240
        re.byStatus = 0xFF;
        re.byData1 = 0x51;
        // Adding a twentieth of u lifts a tempo just short of a whole number: 461539 microseconds
        // a quarter is 129.9999 and gives 130, while 120.9 still gives 120.
        re.nBpm = int((60000000u + u / 20) / u);
        re.byData2 = uint8_t(re.nBpm >> 8);
        re.byData3 = uint8_t(re.nBpm);
        return true;
      }
      if (byType == 0x58 && dwLength >= 2) {
        const int nNumerator = pk[0], nExp = pk[1];
        // The second byte is a power of two, so 6 and 3 mean 6/8. A dropped signature leaves the
        // one before in force.
        if (nNumerator < 1 || nNumerator > 16 || nExp > 4 || measureTicks(timeSignatureCode(nNumerator, nExp)) == 0)
          continue;
        re.byStatus = 0xFF;
        re.byData1 = 0x58;
        re.byData2 = uint8_t(nNumerator);
        re.byData3 = uint8_t(nExp);
        return true;
      }
      continue;
    }
    if (by == 0xF0 || by == 0xF7) {
      ++rt.uPos;
      uint32_t dwLength = 0;
      if (!readVarLen(rt, dwLength, rbFault)) break;
      if (dwLength > rt.uEnd - rt.uPos) break;
      const uint8_t* pk = p + rt.uPos;
      rt.uPos += dwLength;
      // A whole message only: F0 ... F7 of up to 2048 bytes. F7 packets and a split message
      // (no F7 at its end) are passed over.
      if (by == 0xF7 || dwLength == 0 || dwLength >= 2048 || pk[dwLength - 1] != 0xF7) continue;
      re.byStatus = 0xF0;
      re.pkbySysEx = pk;
      // Counts the F0, which pkbySysEx does not hold: five stored bytes give 6.
      re.wSysExLength = uint16_t(dwLength + 1);
      return true;
    }
    if (by > 0xF0) {  // other system bytes: not part of a file, skipped with their data
      ++rt.uPos;
      const int nData = by == 0xF2 ? 2 : (by == 0xF1 || by == 0xF3) ? 1 : 0;
      if (rt.uEnd - rt.uPos < size_t(nData)) break;
      rt.uPos += nData;
      continue;
    }
    uint8_t byStatus;
    if (by & 0x80) {
      byStatus = by;
      ++rt.uPos;
      rt.byRunning = by;
    } else {
      if (!rt.byRunning) {
        m_sError = "data byte without running status";
        rbFault = true;
        break;
      }
      byStatus = rt.byRunning;
    }
    const int nData = dataBytesOf(byStatus);
    if (rt.uEnd - rt.uPos < size_t(nData)) break;
    for (int i = 0; i < nData; ++i)
      if (p[rt.uPos + i] & 0x80) {
        m_sError = "status byte in a data place";
        rbFault = true;
        rt.bFinished = true;
        return false;
      }
    re.byStatus = byStatus;
    re.byData1 = p[rt.uPos];
    re.byData2 = nData == 2 ? p[rt.uPos + 1] : 0;
    rt.uPos += nData;
    return true;
  }
  rt.bFinished = true;
  return false;
}

int SmfReader::next(SSmfEvent& rtEvent) {
  int nBest = -1;
  for (int i = 0; i < m_nTracks; ++i) {
    const STrack& rt = m_atTracks[i];
    if (!rt.bPending) continue;
    // Strictly less, so at equal times the lower track goes first: a tempo in track 0 comes before
    // a note in track 1.
    if (nBest < 0 || rt.tPending.qwTime < m_atTracks[nBest].tPending.qwTime) nBest = i;
  }
  if (nBest < 0) return 1;
  STrack& rt = m_atTracks[nBest];
  rtEvent = rt.tPending;
  // Counts from the last event given out of any track: events at 240 in one track and 480 in
  // another get deltas of 240 and 240.
  rtEvent.dwDelta = uint32_t(rtEvent.qwTime - m_qwLastTime);
  m_qwLastTime = rtEvent.qwTime;
  bool bFault = false;
  rt.bPending = readEvent(rt, bFault);
  return 0;
}

}  // namespace sequencer
}  // namespace app
