// Start, pause, stop and locate, loops, tempo and time signature, and the arranger's beat.
// Most only leave a request under the object lock; the next tick carries it out.
#include <cstdint>
#include <cstdio>

#include "Utility/ByteSpinLock.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/SongSequencer.h"

namespace app {
namespace sequencer {

// Acts when playback is off, or when it is on but a pause or stop still waits in the clear mask.
// Moving the playing bit from the clear mask to the set mask cancels that wait: pause() then
// start() before the next tick leaves playback on.
void SongSequencer::start() {
  CByteSpinGuard oLock(m_byObjectLock);
  if (!(status() & Status_Playing) || (m_dwClearMask & Status_Playing)) {
    m_dwSetMask |= Status_Playing;
    m_dwClearMask &= ~uint32_t(Status_Playing);
    m_dwRequests.fetch_or(Request_Transport, std::memory_order_relaxed);
  }
}

void SongSequencer::pause() {
  CByteSpinGuard oLock(m_byObjectLock);
  if (!(status() & Status_Playing)) return;
  api::midi::sequencerTrackAllSoundOff();
  // Drops any bit still waiting to be set, so one tick does not get both a set and a clear of the
  // playing bit.
  m_dwSetMask = 0;
  m_dwClearMask = Status_Playing | Status_Recording;
  m_dwRequests.fetch_or(Request_Transport, std::memory_order_relaxed);
}

// Under the request lock: the mark of measure m (limited to the song) becomes where the next
// tick continues.
void SongSequencer::locateLocked(int nMeasure, bool bNotesOff) {
  // The upper limit comes first and the lower one last, so the measure can't end up negative
  // whatever the song length holds.
  if (nMeasure > m_nSongLength) nMeasure = m_nSongLength;
  if (nMeasure < 0) nMeasure = 0;
  // The search reaches to the record position when that lies past the song's end, so measures of a
  // take not yet finished can be found too.
  const int nMark = findMark(nMeasure, m_nSongEnd > m_nRecord ? m_nSongEnd : m_nRecord);
  if (nMark < 0) {
    std::printf("seek failed\n");
    return;
  }
  // stop() fills the clear mask before it calls here, so after its own all-sound-off this step is
  // skipped.
  if (bNotesOff && (status() & Status_Playing) && !(m_dwClearMask & Status_Playing)) partsAllNotesOff();
  // Taken while the caller already holds the object lock: code that needs both must take them in
  // this order.
  CByteSpinGuard oRequest(m_byRequestLock);
  // The target is kept as the very end of the measure before it: measure 4 is remembered as
  // measure 3 at a full bar length, measure 0 as measure -1.
  m_nRememberedMeasure = nMeasure - 1;
  m_nLocateMark = nMark;
  m_dwRequests.fetch_or(Request_Locate, std::memory_order_relaxed);
  m_nRememberedPosition = m_nBarLength;
  m_nRememberedBeat = 0;
}

void SongSequencer::stop() {
  CByteSpinGuard oLock(m_byObjectLock);
  if (!(status() & Status_Playing)) {
    // Not playing yet: a start or record request not yet carried out is withdrawn, and no
    // sound-off is sent.
    m_dwSetMask &= ~uint32_t(Status_Playing | Status_Recording);
  } else {
    api::midi::sequencerTrackAllSoundOff();
    api::midi::sequencerTrackControllerReset();
    m_dwSetMask = 0;
    m_dwClearMask = Status_Playing | Status_Recording;
    m_dwRequests.fetch_or(Request_Transport, std::memory_order_relaxed);
  }
  locateLocked(0);
  m_bManualTempo = false;
  m_nFastForward = 0;
}

void SongSequencer::locate(int nMeasure) {
  CByteSpinGuard oLock(m_byObjectLock);
  locateLocked(nMeasure);
}

// Writes the position at once instead of leaving a request. The end of measure -1 is the point
// just before measure 0.
void SongSequencer::goToTop() {
  CByteSpinGuard oLock(m_byObjectLock);
  m_nBeat = 0;
  m_nPosition = m_nBarLength;
  m_nDisplayPosition = m_nDisplayBarLength;
  m_nMeasure = -1;
}

// Counts steps in a signed sum shared with rewind(), so one of each cancels out; stop() sets it to
// zero.
void SongSequencer::fastForward() {
  CByteSpinGuard oLock(m_byObjectLock);
  if ((status() & Status_Playing) && !(m_dwClearMask & Status_Playing)) ++m_nFastForward;
}

void SongSequencer::rewind() {
  CByteSpinGuard oLock(m_byObjectLock);
  if ((status() & Status_Playing) && !(m_dwClearMask & Status_Playing)) --m_nFastForward;
}

void SongSequencer::clearSong() {
  CByteSpinGuard oLock(m_byObjectLock);
  resetSongLocked();
}

// Keeps loop end B and moves A back by n measures. With B in measure 8 and n = 4, A is the end of
// measure 4, so 5 to 8 repeat. With B in measure 2, A would fall before the song: it becomes the
// start of measure 0 and the length is corrected to 3.
void SongSequencer::setLoopLength(int n) {
  CByteSpinGuard oLock(m_byObjectLock);
  if (n < 1) n = 1;
  m_nLoopLength.store(n, std::memory_order_relaxed);
  const int nB = m_tLoopB.nMeasure;
  if (nB < 0) {
    m_nLoopLength.store(1, std::memory_order_relaxed);
    return;
  }
  const bool bLimited = nB - n < 0;
  m_tLoopA = bLimited ? SSongPoint{0, 0} : SSongPoint{nB - n, m_nBarLength};
  // A limited A lies at the start of measure 0, not at a measure's end, so that measure counts as
  // well.
  const int nSpan = nB - m_tLoopA.nMeasure + (bLimited ? 1 : 0);
  if (nSpan != n) m_nLoopLength.store(nSpan < 1 ? 1 : nSpan, std::memory_order_relaxed);
}

// Loops the measures up to the end of the current one: in measure 9 with length 4, measures 6 to
// 9. Too early in the song for that, it takes the first measures instead: in measure 2 with length
// 4, measures 0 to 3.
void SongSequencer::startLoop() {
  CByteSpinGuard oLock(m_byObjectLock);
  const int nLength = m_nLoopLength.load(std::memory_order_relaxed);
  const int m = m_nMeasure;
  if (m - nLength < 0) {
    m_tLoopA = {0, 0};
    m_tLoopB = {nLength - 1, m_nBarLength};
  } else {
    m_tLoopB = {m, m_nBarLength};
    m_tLoopA = {m - nLength, m_nBarLength};
  }
  m_dwRequests.fetch_or(Request_Loop, std::memory_order_relaxed);
}

void SongSequencer::stopLoop() {
  CByteSpinGuard oLock(m_byObjectLock);
  // Clears the status at once, without waiting for a tick, and also withdraws a loop request that
  // is still waiting.
  m_dwStatus.fetch_and(~uint32_t(Status_Loop), std::memory_order_relaxed);
  m_dwRequests.fetch_and(~uint32_t(Request_Loop), std::memory_order_relaxed);
}

int SongSequencer::isLoopEnabled() const {
  const bool bLoop = (status() & Status_Loop) || (m_dwRequests.load(std::memory_order_relaxed) & Request_Loop);
  return bLoop && (status() & Status_Playing) ? 1 : 0;
}

void SongSequencer::markA() {
  CByteSpinGuard oLock(m_byObjectLock);
  if ((status() & Status_Playing) && !(status() & Status_Recording) && m_nMeasure >= 0)
    m_tLoopA = {m_nMeasure, m_nPosition};
}

void SongSequencer::markB() {
  CByteSpinGuard oLock(m_byObjectLock);
  if ((status() & Status_Playing) && !(status() & Status_Recording) && m_nMeasure >= 0)
    m_tLoopB = {m_nMeasure, m_nPosition};
}

void SongSequencer::startAbLoop() {
  CByteSpinGuard oLock(m_byObjectLock);
  // A must lie strictly before B. An A that is not set (measure below 0) or a B equal to A leaves
  // the request unmade.
  const bool bBefore = m_tLoopA.nMeasure >= 0 && (m_tLoopA.nMeasure < m_tLoopB.nMeasure ||
                                                  (m_tLoopA.nMeasure == m_tLoopB.nMeasure && m_tLoopA.nPosition < m_tLoopB.nPosition));
  if (bBefore) m_dwRequests.fetch_or(Request_Loop, std::memory_order_relaxed);
}

int32_t SongSequencer::setTempo(int nTempo) {
  nTempo = clampTempo(nTempo);
  const int32_t nStep = stepOfTempo(nTempo);
  m_nTempo.store(nTempo, std::memory_order_relaxed);
  m_nStep.store(nStep, std::memory_order_relaxed);
  return nStep;
}

void SongSequencer::requestRecordTempo() {
  CByteSpinGuard oLock(m_byObjectLock);
  // Copied at the call, so a later setTempo() does not change the tempo kept for this request.
  m_nRecordTempo = m_nTempo.load(std::memory_order_relaxed);
  m_bRecordTempoRequest = true;
}

void SongSequencer::useManualTempo() {
  CByteSpinGuard oLock(m_byObjectLock);
  m_bManualTempo = true;
}

// A denominator outside 1-16 keeps the lengths (only the two numbers are kept); a signature
// whose bar would exceed 3840 ticks (16/4) is refused whole, as a bar of 0 ticks would start
// a measure on every tick.
int32_t SongSequencer::setTimeSignature(int nNumerator, int nDenominator) {
  CByteSpinGuard oLock(m_byObjectLock);
  int nExp = -1;
  // Finds the power of two: 8 gives 3, while 6 leaves -1 and counts as no valid denominator.
  for (int e = 0; e <= 4; ++e)
    if (nDenominator == 1 << e) nExp = e;
  if (nNumerator >= 1 && nNumerator <= 16 && nExp >= 0) {
    if (measureTicks(timeSignatureCode(nNumerator, nExp)) == 0) return m_nBarLength;
    setTimeSignatureLocked(timeSignatureCode(nNumerator, nExp));
    return m_nBarLength;
  }
  // A numerator outside 1-16 ends here too.
  m_nNumerator.store(nNumerator, std::memory_order_relaxed);
  m_nDenominator.store(nDenominator, std::memory_order_relaxed);
  return m_nBarLength;
}

void SongSequencer::tellArrangerBeatPosition(int, int nDenominatorExp) {
  if (nDenominatorExp < 0 || nDenominatorExp > 4) return;
  CByteSpinGuard oLock(m_byObjectLock);
  // Positions carry ticks in the upper 16 bits; exponent 2 gives a unit of 480 ticks. The
  // correction is the signed way to the nearest multiple: at tick 500 it is -20, at tick 900 it is
  // +60.
  const int32_t nUnit = (1920 >> nDenominatorExp) << 16;
  int32_t p = (status() & Status_Standby) ? 0 : m_nPosition;
  while (p > nUnit) p -= nUnit;
  // The tick drains the correction slowly: reports faster than that (a script's loop) add up,
  // and the sum stops at the word's limits.
  const int64_t nSum = int64_t(m_nSyncCorrection) + (p > nUnit / 2 ? int64_t(nUnit) - p : -int64_t(p));
  m_nSyncCorrection = int32_t(nSum < INT32_MIN ? INT32_MIN : nSum > INT32_MAX ? INT32_MAX : nSum);
}

}  // namespace sequencer
}  // namespace app
