#include "app/midi/MidiOutputWriter.h"

#include <time.h>

#include <cerrno>

namespace app {
namespace midi {

int64_t MidiOutputWriter::monotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void MidiOutputWriter::shortPause() {
  timespec t{0, 100000};
  nanosleep(&t, nullptr);
}

void MidiOutputWriter::add(std::unique_ptr<RawMidiOutput> poOutput) {
  if (!poOutput) return;
  CByteSpinGuard oLock(m_byLock);
  m_vOutputs.push_back(std::move(poOutput));
  m_nOutputs.store(int(m_vOutputs.size()), std::memory_order_release);
}

int MidiOutputWriter::write(const uint8_t* pkbyBytes, int nCount) {
  CByteSpinGuard oLock(m_byLock);
  if (m_vOutputs.empty()) return -1;
  if (!pkbyBytes || nCount <= 0) return 0;
  if (writeWhole(*m_vOutputs.front(), pkbyBytes, nCount)) return 0;
  m_uDropped.fetch_add(1, std::memory_order_relaxed);
  return -1;
}

// Under the lock. Once a message has begun on the wire the rest follows within the bound;
// after a stall a message that the device does not begin to take is dropped at once.
bool MidiOutputWriter::writeWhole(RawMidiOutput& roOutput, const uint8_t* pkbyBytes, int nCount) {
  int nDone = 0;
  int64_t nDeadline = 0;
  for (;;) {
    const int n = roOutput.write(pkbyBytes + nDone, nCount - nDone);
    if (n > 0) {
      nDone += n;
      if (nDone >= nCount) {
        m_bStalled = false;
        return true;
      }
    } else if (n < 0 && n != -EAGAIN) {
      m_bStalled = true;  // gone: unplugged or failed
      return false;
    } else if (m_bStalled && nDone == 0) {
      return false;
    }
    const int64_t nNow = m_pfnNow();
    if (nDeadline == 0) nDeadline = nNow + kRetryNs;
    if (nNow >= nDeadline) {
      m_bStalled = true;
      return false;
    }
    m_pfnPause();
  }
}

}  // namespace midi
}  // namespace app
