#pragma once
// The Standard MIDI File reader: a format-0 or format-1 file of 1 to 32 tracks read whole,
// checked whole, then handed out as one stream merged by time (equal times: the lower track
// first). A file is refused (-22, with a diagnostic) before anything is handed out when its
// header is not accepted, a chunk runs past the file's end, a variable-length number exceeds 4
// bytes, a data byte comes with no running status or the division is in SMPTE form. A track
// whose events run past its chunk ends at the chunk's end; one without events is skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app {
namespace sequencer {

struct SSmfEvent {
  uint64_t qwTime;   // absolute, in ticks of the file
  uint32_t dwDelta;  // since the event handed out before
  uint8_t byStatus;  // 8n-En, FF (tempo or time signature), F0
  uint8_t byData1;   // channel data 1; 0x51 or 0x58 for the metas
  uint8_t byData2;   // channel data 2; tempo high byte; time-signature exponent
  uint8_t byData3;   // tempo low byte
  int nBpm;          // tempo in beats per minute
  const uint8_t* pkbySysEx;  // the data after F0, F7 last
  uint16_t wSysExLength;     // total length including F0 (up to 2047 + 1)
};

class SmfReader {
 public:
  static constexpr int knMaxTracks = 32;
  static constexpr size_t kuMaxFileSize = 16u << 20;

  // 0; -2 when the file cannot be opened; -22 when it is refused (printed).
  int open(const char* pszPath);
  int openBytes(const uint8_t* pkbyData, size_t uSize);
  int format() const { return m_nFormat; }
  int trackCount() const { return m_nTracks; }
  int division() const { return m_nDivision; }
  // The reason of the last refusal.
  const std::string& error() const { return m_sError; }
  // 0 with the next event; 1 when no track has any more data.
  int next(SSmfEvent& rtEvent);

 private:
  struct STrack {
    size_t uPos, uEnd;
    uint64_t qwTime;
    uint8_t byRunning;
    bool bFinished;
    bool bPending;
    SSmfEvent tPending;
  };
  int refuse(const char* pszWhy);
  int parseAll();
  // Reads the track's next deliverable event into its pending slot; false at its end, with
  // rbFault set (and m_sError) when the file is to be refused.
  bool readEvent(STrack& rt, bool& rbFault);
  bool readVarLen(STrack& rt, uint32_t& rdwValue, bool& rbFault);

  std::vector<uint8_t> m_vData;
  STrack m_atTracks[knMaxTracks];
  int m_nFormat = 0, m_nTracks = 0, m_nDivision = 0;
  uint64_t m_qwLastTime = 0;
  std::string m_sError;
};

}  // namespace sequencer
}  // namespace app
