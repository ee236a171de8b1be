#include "app/midi/MidiClockDetector.h"

#include <time.h>

#include <cstdio>

namespace app {
namespace midi {

int64_t MidiClockDetector::bootTimeNs() {
  timespec t;
  clock_gettime(CLOCK_BOOTTIME, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

MidiClockDetector::MidiClockDetector(NowNs pfnNow) : m_pfnNow(pfnNow) { applyReset(); }

void MidiClockDetector::applyReset() {
  for (uint32_t& ru : m_auRingNs) ru = kResetIntervalNs;
  m_nIndex = 0;
  m_bHaveLast = false;
}

void MidiClockDetector::resetMidiClockDetector() {
  m_nClockCount.store(0, std::memory_order_relaxed);
  m_bResetRequested.store(true, std::memory_order_release);
}

void MidiClockDetector::onMidiClock() {
  if (!followsExternalClock()) return;
  if (m_bResetRequested.exchange(false, std::memory_order_acq_rel)) applyReset();
  const int64_t nNow = m_pfnNow();
  // The first clock after a reset only marks the time: there is no interval yet.
  if (m_bHaveLast) {
    const int64_t nInterval = nNow - m_nLastNs;
    const int nNext = (m_nIndex + 1) % kRingSize;
    // An interval outside the window (a lost byte, a burst, a pause) repeats the previous one.
    m_auRingNs[nNext] = nInterval >= kMinIntervalNs && nInterval <= kMaxIntervalNs ? uint32_t(nInterval)
                                                                                   : m_auRingNs[m_nIndex];
    m_nIndex = nNext;
    if (nNext == 0) {
      int64_t nSum = 0;
      for (uint32_t u : m_auRingNs) nSum += u;
      // 60000 ms / (24 clocks × mean interval) = 80000 ms / sum of 32 intervals, rounded.
      const int64_t kn80sInNs = 80000000000LL;
      services().tempo->setExternalTempo(int((kn80sInNs + nSum / 2) / nSum));
    }
  }
  m_nLastNs = nNow;
  m_bHaveLast = true;
  m_nClockCount.fetch_add(1, std::memory_order_relaxed);
}

// Reports at most every second call: after a report the next call only takes the count.
void MidiClockDetector::checkMidiClockLost() {
  if (!followsExternalClock()) return;
  const int32_t nCount = m_nClockCount.load(std::memory_order_relaxed);
  if (nCount != m_nWatchedCount.load(std::memory_order_relaxed)) {
    m_nWatchedCount.store(nCount, std::memory_order_relaxed);
    return;
  }
  std::printf("detect no timing clock\n");
  std::fflush(stdout);
  services().tempo->setExternalTempo(-1);
  resetMidiClockDetector();
  m_nWatchedCount.store(-1, std::memory_order_relaxed);
}

MidiClockDetector& midiClockDetector() {
  static MidiClockDetector* s_po = new MidiClockDetector();
  return *s_po;
}

}  // namespace midi
}  // namespace app

void onMidiClock(uint8_t) { app::midi::midiClockDetector().onMidiClock(); }
void checkMidiClockLost() { app::midi::midiClockDetector().checkMidiClockLost(); }
