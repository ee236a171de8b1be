// The song sequencer's object, its rings and its tick.
#include "app/sequencer/SongSequencer.h"

#include <cstdio>
#include <cstring>

#include "Utility/ByteSpinLock.h"
#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/SequencerPeers.h"
#include "ui/core/PostMessage.h"

namespace app {
namespace sequencer {

namespace {
// Fills the unused callback slots, so that each slot holds a function that can be called.
void nothing(int) {}
}  // namespace

SongSequencer::SongSequencer() {
  for (FNotify& rpfn : m_apfnNotify) rpfn = &nothing;
  // Mode bit 1 lets a channel record and bits 2 and 4 let its notes play, so 2 is play only.
  for (auto& rby : m_abyTrackModes) rby.store(2, std::memory_order_relaxed);
  std::memset(m_abyOut, 0, sizeof m_abyOut);
  std::memset(m_abyRecord, 0, sizeof m_abyRecord);
  std::memset(m_atMemory, 0, sizeof m_atMemory);
}

// Puts the object back to an empty song in 4/4 at 120 BPM. It also resets the callbacks, so
// setCallback() has to come after it.
void SongSequencer::initialize(int nReserve) {
  CByteSpinGuard oLock(m_byObjectLock);
  m_dwStatus.store(Status_Enabled | Status_Notify, std::memory_order_relaxed);
  m_dwPreviousStatus = Status_Enabled | Status_Notify;
  m_dwEndAction = 2;
  m_dwEditMode = 0x80;
  m_dwMemoryFlags = 0;
  m_dwLastTickMs = 0;
  m_nTempo.store(120, std::memory_order_relaxed);
  // 120 BPM gives a step of 62912 in 16.16, about 0.96 tick per millisecond.
  m_nStep.store(stepOfTempo(120), std::memory_order_relaxed);
  m_nNumerator.store(4, std::memory_order_relaxed);
  m_nDenominator.store(4, std::memory_order_relaxed);
  m_nBarLength = knWhole;
  m_nBeatLength = knQuarter;
  m_byTimeSignature = kbyCode44;
  for (FNotify& rpfn : m_apfnNotify) rpfn = &nothing;
  // Measure -1 with the position at the bar's end means "just before measure 0". A start restores
  // the remembered copy of this, and measureStep() in the same tick wraps into measure 0.
  m_nMeasure = -1;
  m_nBeat = 9999;
  m_nPosition = m_nBarLength;
  m_nRememberedMeasure = -1;
  m_nRememberedPosition = m_nBarLength;
  m_nRememberedBeat = 0;
  m_dwStopPosition = 0;
  m_nEventMeasure = 0;
  m_tPunchIn = m_tPunchOut = {-1, 0};
  m_nSongLength = m_nRecordStartMeasure = 0;
  m_nOutWrite = m_nOutRead = 0;
  m_nRecordWrite.store(0, std::memory_order_relaxed);
  m_nRecordRead.store(0, std::memory_order_relaxed);
  // In bytes, at 8 per event; the factor 16 keeps it a whole number of events.
  m_nCapacity = (49489 - (nReserve & 0x7FFF)) * 16;
  m_nFreeBytes = m_nCapacity;
  // About 13/256 of the capacity. It is a multiple of 8, and it has to be: store() lowers the free
  // count in steps of 8 and tests for equality, which also makes the low-memory notice come once
  // on the way down.
  m_nLowMemory = m_nCapacity - 8 * int(int64_t(m_nCapacity / 8) * 243 / 256);
  m_nSongEnd = m_nPlay = m_nRecord = m_nPunchInStart = m_nPunchOutEnd = 0;
  m_atMemory[0].wHead = 0;
  m_nLocateMark = m_nRecordStartPointer = -1;
  m_nNextBeat = m_nBeatLength;
  m_nDisplayPosition = knWhole;
  m_nNextDisplayBeat = knQuarter;
  m_nDisplayBeatLength = knQuarter;
  m_nDisplayBarLength = knWhole;
  m_nSyncCorrection = 0;
  std::memset(m_abyEditMarks, 0, sizeof m_abyEditMarks);
  for (auto& rby : m_abyTrackModes) rby.store(2, std::memory_order_relaxed);
  // Pending modes start as play, so that setting one channel's leaves the others playing.
  std::memset(m_abyPendingModes, 2, sizeof m_abyPendingModes);
  m_bManualTempo = false;
  m_dwRequests.store(0, std::memory_order_relaxed);
  m_dwClearMask = m_dwSetMask = 0;
  m_nFastForward = 0;
  m_bSetupPending = false;
  m_bPunchedIn = m_bPunchedOut = false;
  m_bStandbyStartTaken.store(false, std::memory_order_relaxed);
}

// Returns 1 for a slot outside 0 to 7; null puts the empty function back. The tick reports
// messages in slot 0, the run state in 1, tempo in 2, measures in 3 and beats in 4, while it holds
// the object lock.
int SongSequencer::setCallback(FNotify pfn, int nSlot) {
  if (nSlot < 0 || nSlot > 7) return 1;
  CByteSpinGuard oLock(m_byObjectLock);
  m_apfnNotify[nSlot] = pfn ? pfn : &nothing;
  return 0;
}

// Output ring.

void SongSequencer::resetMidiOut() { m_nOutWrite = m_nOutRead = 0; }

// Adding the ring size keeps the result positive once the write index has wrapped: write 2 and
// read at size - 3 give 5.
int SongSequencer::midiOutCount() const { return (m_nOutWrite - m_nOutRead + knOutRingSize) % knOutRingSize; }

int SongSequencer::midiOutByte() {
  // 255 is also the first byte of a tempo message, so a caller has to ask midiOutCount() first to
  // tell an empty ring from data.
  if (m_nOutRead == m_nOutWrite) return 255;
  const uint8_t by = m_abyOut[m_nOutRead];
  m_nOutRead = (m_nOutRead + 1) % knOutRingSize;
  return by;
}

// Whole messages only: false (nothing written) when it does not fit.
bool SongSequencer::emit(const uint8_t* pkbyBytes, int nLength) {
  // One byte stays unused, because equal indices mean an empty ring.
  if (knOutRingSize - 1 - midiOutCount() < nLength) return false;
  for (int i = 0; i < nLength; ++i) {
    m_abyOut[m_nOutWrite] = pkbyBytes[i];
    m_nOutWrite = (m_nOutWrite + 1) % knOutRingSize;
  }
  return true;
}

void SongSequencer::emitTempo(int nTempo) {
  // The tempo travels as one byte in beats per minute, not as the file format's three bytes.
  // Values from clampTempo(), 240 at most, fit.
  const uint8_t aby[3] = {0xFF, 0x51, uint8_t(nTempo)};
  emit(aby, 3);
}

// Record ring.

bool SongSequencer::putRecord(uint8_t by0, uint8_t by1, uint8_t by2) {
  // Both recordMidiIn() and the tick write here, so writers take turns under this lock.
  // recordStep() reads without it: the release store of the write index comes after the three
  // bytes, and its acquire load then sees them whole.
  CByteSpinGuard oLock(m_byRecordLock);
  const int nWrite = m_nRecordWrite.load(std::memory_order_relaxed);
  const int nRead = m_nRecordRead.load(std::memory_order_acquire);
  const int nUsed = (nWrite - nRead + knRecordRingSize) % knRecordRingSize;
  // One message's space stays free so that a full ring does not look empty. A message that does
  // not fit is counted as dropped.
  if (knRecordRingSize - 3 - nUsed < 3) {
    m_dwRecordDrops.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // Only the start index is wrapped, so the ring size must be a multiple of three for the two
  // bytes behind it to stay inside.
  m_abyRecord[nWrite] = by0;
  m_abyRecord[nWrite + 1] = by1;
  m_abyRecord[nWrite + 2] = by2;
  m_nRecordWrite.store((nWrite + 3) % knRecordRingSize, std::memory_order_release);
  return true;
}

void SongSequencer::flushMidiBuffer() {
  // Moves the reader up to the writer, which drops what is waiting; the lock keeps a message from
  // being added meanwhile.
  CByteSpinGuard oLock(m_byRecordLock);
  m_nRecordRead.store(m_nRecordWrite.load(std::memory_order_relaxed), std::memory_order_release);
}

// Helpers.

void SongSequencer::postUi(int nKind, int nParam, int nValue) {
  ui_core::QueueEntry tEntry{};
  tEntry.set(uint32_t(nKind), uintptr_t(nParam), uintptr_t(nValue));
  m52600::ui::postMessage(tEntry);
}

void SongSequencer::partsAllNotesOff() {
  api::midi::sequencerTrackAllNoteOff();
  api::midi::sequencerTrackControllerReset();
}

// Searches events before nEnd from the start, so the first of two equal marks wins. Gives -1 when
// there is none or an end event comes first.
int SongSequencer::findMark(int nMeasure, int nEnd) const {
  for (int i = 0; i < nEnd; ++i) {
    const SSongEvent& rk = m_atMemory[i];
    if (rk.kind() == Kind_Mark && rk.time() == nMeasure) return i;
    if (rk.kind() == Kind_End) break;
  }
  return -1;
}

void SongSequencer::setTimeSignatureLocked(uint8_t byCode) {
  const int nTicks = measureTicks(byCode);
  // An unknown code leaves the old signature in force. A length of 0 must not get in: loopJump()
  // divides by the beat length.
  if (nTicks == 0) return;
  m_byTimeSignature = byCode;
  // Code 0x35 is 6/8: the bar is 6 * 240 = 1440 ticks, the beat 240 ticks and the denominator 8.
  m_nBarLength = nTicks << 16;
  m_nBeatLength = (1920 >> (byCode >> 4)) << 16;
  m_nNumerator.store((byCode & 0xF) + 1, std::memory_order_relaxed);
  m_nDenominator.store(1 << (byCode >> 4), std::memory_order_relaxed);
}

// The tempo of the last tempo event before index n; the current tempo when there is none.
int SongSequencer::tempoBefore(int nIndex) const {
  for (int i = nIndex - 1; i >= 0; --i)
    if (m_atMemory[i].kind() == Kind_Tempo) return clampTempo(m_atMemory[i].halfword1() & 0x1FF);
  return m_nTempo.load(std::memory_order_relaxed);
}

// The caller holds the object lock. The song is emptied through its indices and counts; old events
// stay in memory behind them. Measure -1 in a loop or punch point means it is not set.
void SongSequencer::resetSongLocked() {
  m_nSongEnd = m_nPlay = m_nRecord = m_nPunchInStart = m_nPunchOutEnd = 0;
  m_atMemory[0].wHead = 0;
  m_dwMemoryFlags = 0;
  m_nFreeBytes = m_nCapacity;
  m_tLoopA = m_tLoopB = {-1, 0};
  m_tPunchIn = m_tPunchOut = {-1, 0};
  m_bPunchedIn = m_bPunchedOut = false;
  m_nMeasure = -1;
  m_nRecordStartMeasure = 0;
  m_nSongLength = 0;
  m_nLocateMark = m_nRecordStartPointer = -1;
}

SongSequencer::SSnapshot SongSequencer::snapshot() {
  // One lock for the whole copy, so that the song indices and positions belong to the same moment
  // between two ticks.
  CByteSpinGuard oLock(m_byObjectLock);
  SSnapshot t{};
  t.dwStatus = status();
  t.dwMemoryFlags = m_dwMemoryFlags;
  t.dwRequests = m_dwRequests.load(std::memory_order_relaxed);
  t.nMeasure = m_nMeasure;
  t.nBeat = m_nBeat;
  t.nEventMeasure = m_nEventMeasure;
  t.nSongLength = m_nSongLength;
  t.nRecordStartMeasure = m_nRecordStartMeasure;
  t.nPosition = m_nPosition;
  t.nBarLength = m_nBarLength;
  t.nBeatLength = m_nBeatLength;
  t.nSyncCorrection = m_nSyncCorrection;
  t.byTimeSignature = m_byTimeSignature;
  t.nSongEnd = m_nSongEnd;
  t.nPlay = m_nPlay;
  t.nRecord = m_nRecord;
  t.nFreeBytes = m_nFreeBytes;
  t.nCapacity = m_nCapacity;
  t.nLowMemory = m_nLowMemory;
  t.tLoopA = m_tLoopA;
  t.tLoopB = m_tLoopB;
  for (int i = 0; i < 16; ++i) {
    t.abyTrackModes[i] = m_abyTrackModes[i].load(std::memory_order_relaxed);
    t.abyEditMarks[i] = m_abyEditMarks[i];
  }
  return t;
}

int SongSequencer::copySong(SSongEvent* ptOut, int nMax) {
  CByteSpinGuard oLock(m_byObjectLock);
  const int n = m_nSongEnd < nMax ? m_nSongEnd : nMax;
  std::memcpy(ptOut, m_atMemory, size_t(n) * sizeof(SSongEvent));
  return n;
}

void SongSequencer::setSong(const SSongEvent* pktEvents, int nCount) {
  CByteSpinGuard oLock(m_byObjectLock);
  resetSongLocked();
  if (nCount > m_nCapacity / 8) nCount = m_nCapacity / 8;
  std::memcpy(m_atMemory, pktEvents, size_t(nCount) * sizeof(SSongEvent));
  // The record index moves to the end as well, because playStep() plays up to m_nRecord and not up
  // to m_nSongEnd. The play index stays at 0 from the reset.
  m_nSongEnd = m_nRecord = m_nPunchInStart = m_nPunchOutEnd = nCount;
  m_nFreeBytes = m_nCapacity - 8 * nCount;
  for (int i = 0; i < nCount; ++i)
    if (pktEvents[i].kind() == Kind_Mark && pktEvents[i].time() > m_nSongLength) m_nSongLength = pktEvents[i].time();
}

// The tick.

int SongSequencer::tick(uint32_t dwMs) {
  // The object lock is held for the whole tick. Requests are applied first, then the measure and
  // beat move on, then events are played and recorded, and notifyStep() comes last because it
  // clears the one-tick flags the steps before it read.
  CByteSpinGuard oLock(m_byObjectLock);
  // Left by endOfSong() in the tick before, so the notes are silenced one tick after the song's
  // last events were queued.
  if (m_bEndNotesOff) {
    m_bEndNotesOff = false;
    partsAllNotesOff();
  }
  if (!(status() & Status_Enabled)) return m_nPosition >> 16;
  // Only the low byte of the clock counts: from 250 to 4 is -246, plus 256 makes 10 ms. A gap of
  // 256 ms or more loses its multiples of 256.
  int nElapsed = int(dwMs & 0xFF) - int(m_dwLastTickMs & 0xFF);
  if (nElapsed < 0) nElapsed += 256;
  m_dwLastTickMs = dwMs;
  if (nElapsed == 0) return m_nPosition >> 16;

  int32_t nCorrection = m_nSyncCorrection;
  // A sync correction is spread over several ticks, at most 1/128 beat in each (3.75 ticks of a
  // quarter), and the remainder stays in m_nSyncCorrection.
  const int32_t nLimit = m_nBeatLength / 128;
  if (nCorrection > nLimit) nCorrection = nLimit;
  if (nCorrection < -nLimit) nCorrection = -nLimit;
  const int32_t nAdvance = m_nStep.load(std::memory_order_relaxed) * nElapsed + nCorrection;
  m_nPosition += nAdvance;
  m_nSyncCorrection -= nCorrection;
  m_dwTickFlags = 0;

  // Comes before the requests are read because it changes the status itself; recording can then
  // begin in this same tick.
  standbyStartStep();
  const uint32_t dwRequests = m_dwRequests.load(std::memory_order_relaxed);
  if (dwRequests & Request_Transport) applyTransportRequest();
  if (m_nFastForward != 0) fastForwardStep();
  if (dwRequests & (Request_PunchIn | Request_PunchOut)) punchStep();
  if (dwRequests & Request_Loop) m_dwStatus.fetch_or(Status_Loop, std::memory_order_relaxed);
  // Read afresh, since fastForwardStep() may have asked for a locate just now.
  if (m_dwRequests.load(std::memory_order_relaxed) & Request_Locate) locateStep();
  if (dwRequests & Request_RecordModes) {
    // Runs after punchStep(), so when both are asked for in one tick the pending modes win over
    // the edit marks.
    for (int i = 0; i < 16; ++i) m_abyTrackModes[i].store(m_abyPendingModes[i], std::memory_order_relaxed);
  }
  // Locate and standby start are left out because their own steps clear them. The hub can ask for
  // a standby start while the tick runs, and clearing it here would lose that start.
  m_dwRequests.fetch_and(~(Request_Transport | Request_PunchIn | Request_PunchOut | Request_Loop | Request_RecordModes),
                         std::memory_order_relaxed);
  measureStep();
  displayStep(nAdvance);
  if (status() & Status_Playing) playStep();
  // The start measure is reached in measureStep() above, so a pass begins with the tick that opens
  // that measure.
  if ((status() & Status_Recording) && m_nMeasure >= m_nRecordStartMeasure) recordStep();
  if (m_bRecordTempoRequest && !(status() & Status_Recording)) m_bRecordTempoRequest = false;
  // The busy flag can be raised while recording is still on; the take is finished only once the
  // status bit has gone.
  if (m_bWriterBusy.load(std::memory_order_relaxed) && !(status() & Status_Recording)) finishRecording();
  notifyStep();
  return m_nPosition >> 16;
}

// The recorder's start from standby, left by the hub's thread as a request.
void SongSequencer::standbyStartStep() {
  if (!(m_dwRequests.load(std::memory_order_relaxed) & Request_StandbyStart)) return;
  m_dwRequests.fetch_and(~uint32_t(Request_StandbyStart), std::memory_order_relaxed);
  // A standby cancelled in the meantime drops the start.
  if (!(status() & Status_Standby)) return;
  m_bSetupPending = true;
  m_nDisplayPosition = m_nDisplayBarLength;
  m_dwStatus.store((status() & ~Status_Standby) | Status_Recording, std::memory_order_relaxed);
  // One measure early and at the bar's end, so that measureStep() in this tick wraps into the
  // start measure and raises the flag that makes recordStep() write its mark.
  m_nMeasure = m_nRecordStartMeasure - 1;
  m_nPosition = m_nBarLength;
  m_nBeat = 0;
}

void SongSequencer::applyTransportRequest() {
  CByteSpinGuard oRequest(m_byRequestLock);
  const uint32_t dwStatus = status();
  const uint32_t dwRun = Status_Playing | Status_Recording;
  // Starting from rest takes up the remembered place. 0x7FFFFFFF means "stay where the song is",
  // which a punch-in uses.
  if ((m_dwSetMask & dwRun & ~dwStatus) && m_nRememberedMeasure != 0x7FFFFFFF) {
    m_nMeasure = m_nRememberedMeasure;
    m_nBeat = m_nRememberedBeat;
    m_nPosition = m_nDisplayPosition = m_nRememberedPosition;
  }
  // Stopping remembers the place for the next start, except when a locate is waiting: its target
  // sits in the same fields and would be overwritten.
  if ((m_dwClearMask & dwRun & dwStatus) && !(m_dwRequests.load(std::memory_order_relaxed) & Request_Locate)) {
    m_nRememberedMeasure = m_nMeasure;
    m_nRememberedBeat = m_nBeat;
    m_nRememberedPosition = m_nPosition;
  }
  if (m_dwClearMask & dwStatus & Status_Recording) {
    // Measure in the high 16 bits, tick in the low: measure 5, tick 960 is 0x000503C0.
    m_dwStopPosition = (uint32_t(m_nMeasure < 0 ? 0 : m_nMeasure) << 16) | uint32_t((m_nPosition >> 16) & 0xFFFF);
    m_nPunchOutEnd = m_nRecord;
  }
  // Clear comes before set, so a bit in both masks ends up set.
  m_dwStatus.store((dwStatus & ~m_dwClearMask) | m_dwSetMask, std::memory_order_relaxed);
  m_dwClearMask = m_dwSetMask = 0;
}

void SongSequencer::fastForwardStep() {
  const int n = m_nFastForward;
  int nTarget;
  const bool bPlaying = status() & Status_Playing;
  if (n < 0) {
    // Rewinding by one in measure 5 goes to 4 during the first beat, but later in the bar only to
    // the start of 5.
    const bool bFirstBeat = bPlaying && m_nPosition < m_nBeatLength;
    nTarget = bFirstBeat && m_nMeasure != 0 ? m_nMeasure + n : m_nMeasure + n + 1;
  } else {
    // A position waiting at the bar's end belongs to the measure about to start, one above
    // m_nMeasure. From measure -1, one step forward therefore gives 1, not 0.
    nTarget = m_nMeasure + n + (m_nRememberedPosition == m_nBarLength ? 1 : 0);
  }
  if (nTarget < 0) nTarget = 0;
  if (nTarget > m_nSongLength) nTarget = m_nSongLength;
  const int nMark = findMark(nTarget, m_nSongEnd);
  if (nMark >= 0) {
    if (bPlaying && !(m_dwClearMask & Status_Playing)) partsAllNotesOff();
    CByteSpinGuard oRequest(m_byRequestLock);
    // Target minus one at the bar's end: locateStep() loads this and measureStep() wraps into the
    // target in the same tick, which lets playStep() take its mark.
    m_nRememberedMeasure = nTarget - 1;
    m_nLocateMark = nMark;
    m_dwRequests.fetch_or(Request_Locate, std::memory_order_relaxed);
    m_nRememberedPosition = m_nBarLength;
    m_nRememberedBeat = 0;
  } else {
    std::printf("seek failed\n");
  }
  postUi(8, 1, nTarget);
  m_nFastForward = 0;
}

void SongSequencer::punchStep() {
  const uint32_t dwRequests = m_dwRequests.load(std::memory_order_relaxed);
  if (dwRequests & Request_PunchIn) {
    bool bCopied = false;
    for (int i = 0; i < 16; ++i)
      if (m_abyEditMarks[i]) {
        m_abyTrackModes[i].store(m_abyEditMarks[i], std::memory_order_relaxed);
        bCopied = true;
      }
    if (bCopied) {
      // Before the first measure there is no bar to punch into, so measure 0 is opened here with
      // the flags measureStep() would have raised.
      if (m_nMeasure < 0) {
        std::printf("Punch in execute: %d\n", 0);
        m_nMeasure = 0;
        m_nPosition = 0;
        m_dwStatus.fetch_or(Status_BeatStarted | Status_MeasureStarted, std::memory_order_relaxed);
        m_nBeat = 0;
        m_nDisplayPosition = 0;
        m_nNextBeat = m_nBeatLength;
        m_nNextDisplayBeat = m_nDisplayBeatLength;
      } else {
        std::printf("Punch in execute: %d\n", m_nMeasure);
      }
      m_tPunchIn = {m_nMeasure, m_nPosition};
      m_nRecordStartMeasure = m_nMeasure;
      m_nPunchInStart = m_nRecord;
    }
  }
  if (dwRequests & Request_PunchOut) {
    bool bAny = false;
    for (uint8_t by : m_abyEditMarks) bAny |= by != 0;
    if (bAny) {
      std::printf("Punch out execute: %d\n", m_nMeasure);
      m_tPunchOut = {m_nMeasure, m_nPosition};
      m_nPunchOutEnd = m_nRecord;
    }
  }
}

void SongSequencer::locateStep() {
  CByteSpinGuard oRequest(m_byRequestLock);
  m_dwRequests.fetch_and(~uint32_t(Request_Locate), std::memory_order_relaxed);
  m_nPosition = m_nDisplayPosition = m_nRememberedPosition;
  if (m_nRememberedMeasure != 0x7FFFFFFF) m_nMeasure = m_nRememberedMeasure;
  m_nEventMeasure = m_nMeasure < 0 ? 0 : m_nMeasure;
  if (m_nLocateMark >= 0) {
    // Playback goes on from the mark itself. Its tempo comes from the last tempo event before it,
    // unless the tempo is set by hand, and is sent out in both cases.
    m_nPlay = m_nLocateMark;
    if (!m_bManualTempo) {
      const int nTempo = tempoBefore(m_nLocateMark);
      m_nTempo.store(nTempo, std::memory_order_relaxed);
      m_nStep.store(stepOfTempo(nTempo), std::memory_order_relaxed);
    }
    const int nTempo = m_nTempo.load(std::memory_order_relaxed);
    notify(2, nTempo);
    emitTempo(nTempo);
    m_nLocateMark = -1;
  }
  // Used once: -1 leaves the record index alone.
  if (m_nRecordStartPointer >= 0) {
    m_nRecord = m_nRecordStartPointer;
    m_nRecordStartPointer = -1;
  }
}

void SongSequencer::measureStep() {
  if (m_nPosition >= m_nBarLength) {
    m_nPosition -= m_nBarLength;
    if (m_nPosition >= m_nBarLength) m_nPosition = 0;  // a bar shorter than one tick's advance
    m_dwStatus.fetch_or(Status_BeatStarted | Status_MeasureStarted, std::memory_order_relaxed);
    m_nBeat = 0;
    m_nNextBeat = m_nBeatLength;
    // A next display beat of 0 makes displayStep() post the new measure in this same tick.
    if (m_nDisplayBeatLength <= m_nBeatLength) {
      m_nDisplayPosition = m_nPosition;
      m_nNextDisplayBeat = 0;
    }
    // At rest the bars still wrap, but measures are counted only while playing or recording.
    if (status() & (Status_Playing | Status_Recording)) {
      CByteSpinGuard oRequest(m_byRequestLock);
      if (m_nMeasure < knMaxMeasure) {
        ++m_nMeasure;
        if (m_nMeasure > m_nSongLength) m_nSongLength = m_nMeasure;
        m_nRememberedMeasure = m_nMeasure;
        if (m_nMeasure == 948) notify(0, Message_FewMeasures);
      } else {
        // The last measure has run out: the run bits go off and the busy flag is raised, so that
        // tick() finishes the take before it returns.
        m_dwStatus.fetch_and(~uint32_t(Status_Playing | Status_Recording), std::memory_order_relaxed);
        notify(0, Message_MaxMeasures);
        postUi(14, 0, 0);
        m_bManualTempo = false;
        m_bWriterBusy.store(true, std::memory_order_relaxed);
      }
    }
  }
  if (m_nPosition >= m_nNextBeat) {
    m_dwStatus.fetch_or(Status_BeatStarted, std::memory_order_relaxed);
    // The beat number stops at numerator - 1, even if the position passes another beat before the
    // bar wraps.
    if (m_nBeat < m_nNumerator.load(std::memory_order_relaxed) - 1) ++m_nBeat;
    m_nNextBeat += m_nBeatLength;
  }
}

void SongSequencer::displayStep(int32_t nAdvance) {
  // The display has its own position and lengths; playStep() gives it a new time signature when it
  // takes a mark.
  m_nDisplayPosition += nAdvance;
  bool bPost = false;
  if (m_nDisplayPosition >= m_nDisplayBarLength) {
    m_nDisplayPosition -= m_nDisplayBarLength;
    m_nNextDisplayBeat = m_nDisplayBeatLength;
    bPost = true;
  } else if (m_nDisplayPosition >= m_nNextDisplayBeat) {
    m_nNextDisplayBeat += m_nDisplayBeatLength;
    bPost = true;
  }
  // Only a running song has bars and beats to show.
  if (!bPost || !(status() & (Status_Playing | Status_Recording))) return;
  if (m_nBeat == 0) postUi(8, 1, m_nMeasure);
  else postUi(9, 1, m_nBeat);
}

void SongSequencer::playStep() {
  {
    CByteSpinGuard oRequest(m_byRequestLock);
    m_nRememberedPosition = m_nPosition;
  }
  const int nNow = m_nPosition >> 16;
  // m_nPlay moves on only after an event has been dealt with, so each early return leaves that
  // event for a later tick.
  while (m_nPlay < m_nRecord && (status() & Status_Playing)) {
    if ((status() & Status_Loop) && m_tLoopB.nMeasure >= 0 &&
        (m_nMeasure > m_tLoopB.nMeasure || (m_nMeasure == m_tLoopB.nMeasure && m_nPosition >= m_tLoopB.nPosition))) {
      loopJump();
      return;
    }
    const SSongEvent& rk = m_atMemory[m_nPlay];
    const int nKind = rk.kind();
    if (nKind == Kind_Mark) {
      // A mark waits for its measure to start, and the tick flag lets only one be taken per tick.
      // Without it, a run of empty measures would be passed at once.
      if (!(status() & Status_MeasureStarted) || (m_dwTickFlags & Status_MeasureStarted)) return;
      // The 12-bit field can hold up to 4095, but measures end at 999; a higher number counts as
      // the end of the song.
      if (rk.time() >= 1000) {
        endOfSong();
        return;
      }
      m_dwTickFlags |= Status_MeasureStarted;
      // The mark sets the measure number and restarts the position at 0, so the events behind it
      // are timed from here and not from the wrapped remainder.
      m_nMeasure = m_nEventMeasure = rk.time();
      m_nBeat = 0;
      m_nPosition = 0;
      setTimeSignatureLocked(rk.byByte4);
      m_nNextBeat = m_nBeatLength;
      m_nDisplayBeatLength = m_nBeatLength;
      m_nDisplayBarLength = m_nBarLength;
      sequencerPeers().setBeatClockUnit(denominator());
      ++m_nPlay;
      continue;
    }
    if (nKind == Kind_End) {
      endOfSong();
      return;
    }
    // The event waits while its measure or tick is still ahead; one from an earlier measure is
    // overdue and goes out at once.
    if (m_nEventMeasure > m_nMeasure || (m_nEventMeasure == m_nMeasure && rk.time() > nNow)) return;
    const uint8_t byChannel = uint8_t(rk.channel());
    uint8_t aby[3];
    int nLength = 0;
    switch (nKind) {
      case Kind_Tempo:
        if (!m_bManualTempo) {
          const int nTempo = clampTempo(rk.halfword1() & 0x1FF);
          // Room is checked before the tempo changes. Otherwise a full ring would change it and
          // lose the message.
          if (knOutRingSize - 1 - midiOutCount() < 3) return;
          m_nTempo.store(nTempo, std::memory_order_relaxed);
          m_nStep.store(stepOfTempo(nTempo), std::memory_order_relaxed);
          emitTempo(nTempo);
          notify(2, nTempo);
        }
        break;
      case Kind_NoteOff:
      case Kind_NoteOn:
        // The mode silences only notes: controllers, programs and pressure go out on each channel,
        // so a channel in record mode keeps its sound settings.
        if (m_abyTrackModes[byChannel].load(std::memory_order_relaxed) & 6) {
          aby[0] = uint8_t((nKind == Kind_NoteOn ? 0x90 : 0x80) | byChannel);
          aby[1] = rk.byData1 & 0x7F;
          aby[2] = rk.byData2 & 0x7F;
          nLength = 3;
        }
        break;
      case Kind_KeyPressure:
      case Kind_Control:
      case Kind_PitchBend:
        aby[0] = uint8_t(((nKind - 8) << 4 | 0x80) | byChannel);
        aby[1] = rk.byData1;
        aby[2] = rk.byData2;
        nLength = 3;
        break;
      case Kind_Program:
        aby[0] = uint8_t(0xC0 | byChannel);
        aby[1] = rk.byData1;
        nLength = 2;
        break;
      case Kind_ChannelPressure:
        aby[0] = uint8_t(0xD0 | byChannel);
        aby[1] = rk.byData2;
        nLength = 2;
        break;
      case Kind_SysEx: {
        const uint8_t abySlot[3] = {rk.byData2, rk.byByte4, rk.byByte5};
        // A slot holds three bytes at most, the first in byData2; a longer message goes out over
        // several events.
        const int nCount = rk.byCount > 3 ? 3 : rk.byCount;
        if (!emit(abySlot, nCount)) return;
        break;
      }
      default:
        break;
    }
    if (nLength && !emit(aby, nLength)) return;  // the ring is full: the rest goes next tick
    ++m_nPlay;
  }
}

void SongSequencer::endOfSong() {
  if ((status() & Status_Loop) && m_tLoopB.nMeasure >= 0) {
    loopJump();
    return;
  }
  // notifyStep() takes these bits off the status at the end of the tick, so the stop takes effect
  // there.
  m_dwTickFlags |= m_dwEndAction;
  if ((status() & Status_Recording) && !(m_dwEndAction & Status_Recording)) return;  // recording goes on
  // 3 holds for one song end, then the action falls back to 2.
  if (m_dwEndAction == 3) m_dwEndAction = 2;
  // Left to the next tick, and only if the song was playing with no stop already waiting.
  m_bEndNotesOff = (status() & Status_Playing) && !(m_dwClearMask & Status_Playing);
  locateLocked(0, false);
  postUi(14, 0, 0);
  m_bManualTempo = false;
}

// The loop start is found from its measure mark and taken at once: the events of the loop's
// first measure before the loop start are passed, the group at the start plays again.
void SongSequencer::loopJump() {
  int nMeasure = m_tLoopA.nMeasure < 0 ? 0 : m_tLoopA.nMeasure;
  int32_t nPosition = m_tLoopA.nPosition;
  // A loop start at or past the bar's end means the start of the next measure.
  if (nPosition >= m_nBarLength) {
    ++nMeasure;
    nPosition = 0;
  }
  partsAllNotesOff();
  const int nMark = nMeasure <= m_nSongLength ? findMark(nMeasure, m_nRecord) : -1;
  if (nMark < 0) {
    // With no mark for the loop start, the song begins again from the top, in the state
    // initialize() leaves.
    m_nPlay = 0;
    m_nMeasure = -1;
    m_nPosition = m_nBarLength;
  } else {
    setTimeSignatureLocked(m_atMemory[nMark].byByte4);
    m_nMeasure = m_nEventMeasure = nMeasure;
    m_nPosition = nPosition;
    // Tick 1000 in 4/4 is beat 2, and the next beat comes at 1440.
    m_nBeat = nPosition / m_nBeatLength;
    m_nNextBeat = (m_nBeat + 1) * m_nBeatLength;
    int i = nMark + 1;
    while (i < m_nRecord && m_atMemory[i].kind() != Kind_Mark && m_atMemory[i].kind() != Kind_End &&
           m_atMemory[i].time() < (nPosition >> 16))
      ++i;
    m_nPlay = i;
    // The loop's own mark is already passed. The flag keeps playStep() from taking the following
    // mark in this tick, while the status bits still let notifyStep() report the measure.
    m_dwTickFlags |= Status_MeasureStarted;
    m_dwStatus.fetch_or(Status_BeatStarted | Status_MeasureStarted, std::memory_order_relaxed);
  }
  {
    CByteSpinGuard oRequest(m_byRequestLock);
    m_nRememberedMeasure = m_nMeasure;
    m_nRememberedPosition = m_nPosition;
  }
  m_nDisplayPosition = m_nPosition;
  if (!m_bManualTempo) {
    // Searching back from the play index also finds a tempo event among those passed in the loop's
    // first measure.
    const int nTempo = tempoBefore(m_nPlay);
    m_nTempo.store(nTempo, std::memory_order_relaxed);
    m_nStep.store(stepOfTempo(nTempo), std::memory_order_relaxed);
  }
  notify(2, m_nTempo.load(std::memory_order_relaxed));
  emitTempo(m_nTempo.load(std::memory_order_relaxed));
}

// Memory full ends the pass; the tick then finishes the take, so that it is closed and saved.
void SongSequencer::stopRecordingFull() {
  // A later call after recording has gone off must not move the stop position or the punch-out
  // end.
  if (!(status() & Status_Recording)) return;
  m_dwStatus.fetch_and(~uint32_t(Status_Recording), std::memory_order_relaxed);
  m_dwStopPosition = (uint32_t(m_nMeasure < 0 ? 0 : m_nMeasure) << 16) | uint32_t((m_nPosition >> 16) & 0xFFFF);
  m_nPunchOutEnd = m_nRecord;
  m_bWriterBusy.store(true, std::memory_order_relaxed);
}

bool SongSequencer::store(const SSongEvent& rkEvent) {
  if (m_nFreeBytes <= 0 || m_nRecord >= knMemoryEvents - 1) {
    stopRecordingFull();
    return false;
  }
  m_atMemory[m_nRecord++] = rkEvent;
  m_nFreeBytes -= 8;
  // The event that uses up the memory is itself kept, so the result is still true.
  if (m_nFreeBytes <= 0) {
    stopRecordingFull();
    m_dwMemoryFlags |= 0x800;
    notify(0, Message_MemoryFull);
  } else if (m_nFreeBytes == m_nLowMemory) {
    m_dwMemoryFlags |= 0x200;
    notify(0, Message_FewMemory);
  }
  return true;
}

void SongSequencer::storeChannelEvent(int nKind, uint8_t byStatus, uint8_t byData1, uint8_t byData2) {
  int nTime = m_nPosition >> 16;
  // Times never decrease within a measure.
  if (m_nRecord > 0) {
    const SSongEvent& rkLast = m_atMemory[m_nRecord - 1];
    // Only channel events are compared, since a mark's time field is a measure number. If the last
    // event is at 500 and the position is at 498, the new one is stored at 500.
    if (rkLast.kind() >= Kind_NoteOff && rkLast.kind() <= Kind_PitchBend && rkLast.time() > nTime) nTime = rkLast.time();
  }
  store(makeEvent(nKind, nTime, byData1, byData2, byStatus & 0xF));
}

void SongSequencer::recordStep() {
  // The mark goes in before the ring is read, because the events behind it count their time from
  // it. The write-mark bit, set by a punch-in or a take behind the song, is cleared through the
  // tick flags and so gives one mark.
  if (status() & (Status_MeasureStarted | Status_WriteMark)) {
    store(makeMark(m_nMeasure, m_byTimeSignature));
    m_dwTickFlags |= Status_WriteMark;
    if (m_nMeasure > 947 && !(m_dwMemoryFlags & 0x100)) {
      m_dwMemoryFlags |= 0x100;
      notify(0, Message_FewMeasures);
    }
  }
  if (m_bRecordTempoRequest) {
    m_bRecordTempoRequest = false;
    // The tempo goes through the ring to keep its order behind the messages already waiting there.
    putRecord(0xFF, 0x51, uint8_t(m_nRecordTempo));
  }
  int nRead = m_nRecordRead.load(std::memory_order_relaxed);
  const int nWrite = m_nRecordWrite.load(std::memory_order_acquire);
  // The status is tested again for each message, since store() ends recording when memory runs
  // out.
  while (nRead != nWrite && (status() & Status_Recording)) {
    const uint8_t byStatus = m_abyRecord[nRead], byData1 = m_abyRecord[nRead + 1], byData2 = m_abyRecord[nRead + 2];
    nRead = (nRead + 3) % knRecordRingSize;
    if (byStatus == 0xFF && byData1 == 0x51) {
      if (m_bSetupPending) {
        // The set-up measure: 240 BPM at tick 16, then measure 1 at the recorded tempo.
        m_bSetupPending = false;
        store(makeTempo(16, 240));
        // The measure is opened here rather than by measureStep(), so that what follows the tempo
        // in the ring, such as the note that ended standby, lands at the start of measure 1.
        m_nMeasure = 1;
        if (m_nSongLength < 1) m_nSongLength = 1;
        m_nPosition = 0;
        m_nBeat = 0;
        m_nNextBeat = m_nBeatLength;
        store(makeMark(1, m_byTimeSignature));
        store(makeTempo(0, byData2));
      } else {
        store(makeTempo(m_nPosition >> 16, byData2));
      }
      continue;
    }
    if (byStatus < 0x80 || byStatus >= 0xF0) continue;
    const uint8_t byMode = m_abyTrackModes[byStatus & 0xF].load(std::memory_order_relaxed);
    // A channel records with bit 1 set and bit 0x20 clear; other messages are taken from the ring
    // and dropped.
    if (!(byMode & 1) || (byMode & 0x20)) continue;
    switch (byStatus & 0xF0) {
      case 0x80: storeChannelEvent(Kind_NoteOff, byStatus, byData1, byData2); break;
      case 0x90: storeChannelEvent(Kind_NoteOn, byStatus, byData1, byData2); break;
      case 0xB0: storeChannelEvent(Kind_Control, byStatus, byData1, byData2); break;
      case 0xC0: storeChannelEvent(Kind_Program, byStatus, byData1, 0); break;
      // The one data byte goes into the second field, where playStep() and the file writer read
      // it.
      case 0xD0: storeChannelEvent(Kind_ChannelPressure, byStatus, 0, byData1); break;
      case 0xE0: storeChannelEvent(Kind_PitchBend, byStatus, byData1, byData2); break;
      default: break;  // key pressure is not recorded
    }
  }
  // Stored once the bytes have been copied out, so that putRecord() does not reuse them earlier.
  m_nRecordRead.store(nRead, std::memory_order_release);
}

void SongSequencer::notifyStep() {
  uint32_t dwStatus = status();
  if (dwStatus & Status_Notify) {
    // A new measure also raises the beat flag; it is reported as a measure only.
    if (dwStatus & Status_MeasureStarted) notify(3, m_nMeasure);
    else if (dwStatus & Status_BeatStarted) notify(4, m_nBeat);
  }
  dwStatus &= ~(Status_BeatStarted | Status_MeasureStarted);
  // The write-mark and end-action bits gathered during the tick go off here with the beat and
  // measure flags.
  dwStatus &= ~m_dwTickFlags;
  m_dwStatus.store(dwStatus, std::memory_order_relaxed);
  // Slot 1 hears of the low two status bits only when they differ from the tick before.
  if ((dwStatus & 3) != (m_dwPreviousStatus & 3)) notify(1, int(dwStatus & 3));
  m_dwPreviousStatus = dwStatus;
}

SongSequencer& songSequencer() {
  // Made on the first call and never deleted, so it outlives static destructors at exit.
  static SongSequencer* s_po = new SongSequencer();
  return *s_po;
}

}  // namespace sequencer
}  // namespace app

using app::sequencer::songSequencer;

namespace {
void notifyTempo(int n) { std::printf("Notify: Tempo    %d\n", n); }
void notifyPrecount(int n) { std::printf("Notify: Precount-%d\n", n); }
void notifyStatus(int n) { std::printf("Notify: Status   %d\n", n); }
void notifyMessage(int n) {
  switch (n) {
    case 5: std::printf("[Seq] Rec Stopped : Recorded Max Number of Measures\n"); break;
    case 7: std::printf("[Seq] Few Measures to be recorded\n"); break;
    case 8: std::printf("[Seq] Few Memory Remains\n"); break;
    case 9: std::printf("[Seq] No Enough Memory to Process\n"); break;
    case 10: std::printf("[Seq] Memory Full\n"); break;
    default: break;
  }
}
}  // namespace

int initSongSequencer() {
  app::sequencer::SongSequencer& ro = songSequencer();
  // Must come first: it would wipe callbacks set before it.
  ro.initialize(app::sequencer::SongSequencer::knReserve);
  ro.setCallback(&notifyTempo, 2);
  ro.setCallback(&notifyPrecount, 5);
  ro.setCallback(&notifyStatus, 1);
  ro.setCallback(&notifyMessage, 0);
  return 1;
}
int closeSongSequencer() { return 1; }
int songSequencerTick(uint32_t dwMs) { return songSequencer().tick(dwMs); }
void songSequencerMidiIn(uint8_t byStatus, uint8_t byData1, uint8_t byData2) {
  songSequencer().recordMidiIn(byStatus, byData1, byData2);
}
void resetSequencerMidiOut() { songSequencer().resetMidiOut(); }
int getSequencerMidiOutCount() { return songSequencer().midiOutCount(); }
int getSequencerMidiOutByte() { return songSequencer().midiOutByte(); }
bool isSmfWriterBusy() { return songSequencer().isWriterBusy(); }
