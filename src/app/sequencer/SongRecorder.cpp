// Recording passes: the recorder the hub feeds, the part set-up that opens a song, and the
// requests that arm, punch and stop a pass.
#include <cstdio>

#include "Utility/ByteSpinLock.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/sequencer/SongSequencer.h"

namespace app {
namespace sequencer {

namespace {
bool startsFromStandby(uint8_t byStatus, uint8_t byData1, uint8_t byData2) {
  const int nType = byStatus & 0xF0;
  if (nType == 0x90) return byData2 != 0;
  return nType == 0xB0 && (byData1 == 64 || byData1 == 67);
}
}  // namespace

void SongSequencer::recordMidiIn(uint8_t byStatus, uint8_t byData1, uint8_t byData2) {
  if (byStatus < 0x80 || byStatus >= 0xF0) return;
  if (!(m_abyTrackModes[byStatus & 0xF].load(std::memory_order_relaxed) & 1)) return;
  const uint32_t dwStatus = status();
  if (dwStatus & Status_Recording) {
    putRecord(byStatus, byData1, byData2);
    return;
  }
  if (!(dwStatus & Status_Standby)) return;
  // A start already taken (its tick not yet run) records what follows behind it.
  if (m_bStandbyStartTaken.load(std::memory_order_acquire)) {
    putRecord(byStatus, byData1, byData2);
    return;
  }
  if (!startsFromStandby(byStatus, byData1, byData2)) return;
  if (m_bStandbyStartTaken.exchange(true, std::memory_order_acq_rel)) {
    putRecord(byStatus, byData1, byData2);
    return;
  }
  putSetupBlock();
  putRecord(byStatus, byData1, byData2);
  m_dwRequests.fetch_or(Request_StandbyStart, std::memory_order_release);
}

// Style (or music style), keyboard set, the twelve parts' sounds, volumes and expressions on
// their channels, and the tempo, as three-byte messages.
void SongSequencer::putSetupBlock() {
  SequencerPeers& roPeers = sequencerPeers();
  uint8_t abyStyle[3] = {0, 0, 0};
  roPeers.currentStyleBankAndPc(abyStyle);
  putRecord(0xB0, 0, abyStyle[0]);
  putRecord(0xB0, 32, abyStyle[1]);
  putRecord(0xC0, abyStyle[2], 0);
  const int nSet = roPeers.keyboardSetNumber();
  if (nSet > 0) {
    api::midi::BankProgramNumber t{};
    api::midi::getMidiBankAndPcFromRTPerfIndex(nSet - 1, &t);
    putRecord(0xB0, 0, t.bankSelectMsb);
    putRecord(0xB0, 32, t.bankSelectLsb);
    putRecord(0xC0, t.programChange, 0);
  }
  for (int nPart = 0; nPart < 12; ++nPart) {
    // Parts on the tone generator's song channels (16-19) have no MIDI channel: left out.
    const int nChannel = api::midi::getTrackNumber(nPart);
    if (nChannel < 0 || nChannel > 15) continue;
    api::midi::BankProgramNumber t{};
    api::midi::getMidiBankAndPcFromSoundPart(nPart, &t);
    const uint8_t byControl = uint8_t(0xB0 | nChannel);
    putRecord(byControl, 0, t.bankSelectMsb);
    putRecord(byControl, 32, t.bankSelectLsb);
    putRecord(uint8_t(0xC0 | nChannel), t.programChange, 0);
    putRecord(byControl, 7, uint8_t(roPeers.partVolume(nPart) & 0x7F));
    putRecord(byControl, 11, uint8_t(roPeers.partExpression(nPart) & 0x7F));
  }
  putRecord(0xFF, 0x51, uint8_t(m_nTempo.load(std::memory_order_relaxed)));
}

void SongSequencer::prepareRecord(int nMeasure, bool bContinue) {
  CByteSpinGuard oLock(m_byObjectLock);
  const bool bEmpty = m_nSongEnd == 0;
  if (!bEmpty && nMeasure == 0 && !bContinue) {
    // A new pass over a stopped song replaces it.
    resetSongLocked();
  }
  int nStart = 0;
  if (m_nSongEnd != 0) {
    if (bContinue) {
      // Behind the song's end, merged as an overdub when the take is finished.
      nStart = m_nSongEnd;
      m_dwEditMode = 0x80;
    } else {
      nStart = findMark(nMeasure, m_nSongEnd);
      if (nStart < 0) return;
    }
  }
  m_nRecordStartMeasure = nMeasure;
  m_nRecord = nStart;
  m_nPunchInStart = nStart;
  CByteSpinGuard oRequest(m_byRequestLock);
  if (bContinue) {
    m_nRememberedMeasure = m_nMeasure < 0 ? -1 : 0x7FFFFFFF;
    m_nRememberedPosition = m_nPosition;
    m_nRememberedBeat = m_nBeat;
    // The next record step writes the mark of the measure the take starts in (the measure-
    // started bit would make playback take the song's next mark early).
    m_dwSetMask |= Status_WriteMark;
    m_dwRequests.fetch_or(Request_Transport, std::memory_order_relaxed);
  } else {
    m_nRememberedMeasure = nMeasure - 1;
    m_nRememberedPosition = m_nBarLength;
    m_nRememberedBeat = 0;
    m_nLocateMark = -1;
    m_dwRequests.fetch_or(Request_Locate, std::memory_order_relaxed);
  }
}

void SongSequencer::armRecord() {
  CByteSpinGuard oLock(m_byObjectLock);
  for (auto& rby : m_abyTrackModes) rby.store(1, std::memory_order_relaxed);
  if (status() & Status_Recording) return;
  // The first qualifying message of this standby starts it; the rest follow it in the ring.
  m_bStandbyStartTaken.store(false, std::memory_order_relaxed);
  m_dwStatus.fetch_or(Status_Standby, std::memory_order_release);
}

void SongSequencer::setTrackRecordMode(int nChannel, int nMode) {
  if (nChannel < 0 || nChannel > 15) return;
  CByteSpinGuard oLock(m_byObjectLock);
  m_abyPendingModes[nChannel] = uint8_t(nMode & 0xF);
  m_dwRequests.fetch_or(Request_RecordModes, std::memory_order_relaxed);
}

void SongSequencer::setAllTrackRecordModes(int nMode) {
  CByteSpinGuard oLock(m_byObjectLock);
  for (uint8_t& rby : m_abyPendingModes) rby = uint8_t(nMode & 0xF);
  m_dwRequests.fetch_or(Request_RecordModes, std::memory_order_relaxed);
}

void SongSequencer::setEditTrack(int nMode) {
  CByteSpinGuard oLock(m_byObjectLock);
  m_dwEditMode = nMode == 0x20 ? 0x20 : 0x80;
  if (m_dwEditMode == 0x20) m_dwEndAction = 3;
}

void SongSequencer::markEditTrack(int nChannel) {
  if (nChannel < 0 || nChannel > 15) return;
  CByteSpinGuard oLock(m_byObjectLock);
  m_abyEditMarks[nChannel] = uint8_t(m_dwEditMode | 3);
}

void SongSequencer::unmarkEditTrack(int nChannel) {
  if (nChannel < 0 || nChannel > 15) return;
  CByteSpinGuard oLock(m_byObjectLock);
  m_abyEditMarks[nChannel] = 0;
}

int SongSequencer::requestPunchIn() {
  CByteSpinGuard oLock(m_byObjectLock);
  if (m_bPunchedIn) return 0x4000;
  m_bPunchedIn = true;
  std::printf("Punch in requested : %d\n", m_nMeasure);
  CByteSpinGuard oRequest(m_byRequestLock);
  m_dwClearMask = 0;
  m_nRememberedMeasure = 0x7FFFFFFF;
  m_dwSetMask = Status_Recording | Status_WriteMark;
  m_dwRequests.fetch_or(Request_Transport | Request_PunchIn, std::memory_order_relaxed);
  return 0;
}

int SongSequencer::requestPunchOut() {
  CByteSpinGuard oLock(m_byObjectLock);
  if (m_bPunchedOut) return 0x4000;
  m_bPunchedOut = true;
  std::printf("Punch out requested: %d\n", m_nMeasure);
  m_dwClearMask = Status_Recording;
  m_dwSetMask = 0;
  m_dwRequests.fetch_or(Request_Transport | Request_PunchOut, std::memory_order_relaxed);
  return 0;
}

void SongSequencer::emitPartSetup() {
  CByteSpinGuard oLock(m_byObjectLock);
  m_dwClearMask |= Status_Standby;
  m_dwSetMask |= Status_Recording;
  m_dwRequests.fetch_or(Request_Transport, std::memory_order_relaxed);
  putSetupBlock();
  // Only a song that starts here gets the set-up measure; a take behind a song keeps its time.
  m_bSetupPending = m_nRecord == 0;
}

void SongSequencer::emitStyleSounds() { putSetupBlock(); }

void SongSequencer::requestRecordStop() {
  CByteSpinGuard oLock(m_byObjectLock);
  // A punch pass whose punch-out has already stopped recording is finished here too.
  const bool bStarting = (m_dwSetMask & Status_Recording) || (m_dwRequests.load(std::memory_order_relaxed) & Request_StandbyStart);
  if (!(status() & Status_Recording) && !bStarting && !m_bPunchedIn) {
    m_dwStatus.fetch_and(~uint32_t(Status_Standby), std::memory_order_relaxed);
    return;
  }
  m_dwClearMask |= Status_Recording | Status_Standby;
  m_dwSetMask &= ~uint32_t(Status_Recording);
  m_dwRequests.fetch_or(Request_Transport, std::memory_order_relaxed);
  m_bWriterBusy.store(true, std::memory_order_release);
}

}  // namespace sequencer
}  // namespace app
