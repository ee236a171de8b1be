/*
 * Reads three-byte messages from a serial line, hands them to the service peers and the UI queue,
 * and writes queued command bytes back. Run opens the line and waits on it together with a wake
 * descriptor; what it reads goes through ParseInput, which gathers status and data bytes and
 * passes whole messages to Dispatch. In the other direction Send appends to a pending buffer under
 * a spin lock, and the Run thread moves those bytes to its own staging buffer before writing, so
 * the lock is never held during a write. Senders are accepted only while Run is in its loop.
 */
#include "services/KeyScannerLinkObject.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "app/BoardRoot.h"
#include "services/PanelLink.h"
#include "services/ServicePeers.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PostMessage.h"

namespace {
std::string LinePath() { return app::boardPath("/dev/ttymxc1"); }

void Post(uint32_t uKind, uintptr_t uParam, uintptr_t uValue) {
  ui_core::QueueEntry tEntry;
  tEntry.set(uKind, uParam, uValue);
  m52600::ui::postMessage(tEntry);
}

// Boot modes 9, 10 and 12 keep key marks off the display; any other mode, also one not known yet,
// shows them.
bool KeyMarksShown() {
  const int nMode = getBootMode();
  return nMode != 9 && nMode != 10 && nMode != 12;
}

void Note(const uint8_t* pbyMessage) {
  // The low nibble of the status is cleared, so 0x93 is handled as 0x90 and the comparison for bOn
  // below holds for all sixteen statuses.
  const uint8_t abyMessage[3] = {uint8_t(pbyMessage[0] & 0xF0), pbyMessage[1], pbyMessage[2]};
  services::servicePeers().links.routeKeyboardMidiInput(0, abyMessage, 3);
  ui_core::QueueEntry tEntry;
  tEntry.setNote(ui_core::Message_KeyboardNote, abyMessage[0], abyMessage[1], abyMessage[2]);
  m52600::ui::postMessage(tEntry);
  const int nNote = abyMessage[1];
  const bool bOn = abyMessage[0] == 0x90;
  // The filters from here on concern the display alone: the note has already been routed and
  // posted.
  if (nNote < 36 || nNote > 96 || !KeyMarksShown()) return;  // the display shows keys 36..96
  // Demo mode holds back only new marks; a release still clears its key.
  if (bOn && services::servicePeers().links.isDemoMode()) return;
  if (nNote > 83 && services::servicePeers().links.isQuarterTonePedalMode()) return;
  // The display counts keys from 0, so note 60 is key 24.
  api::lcd::keyboard(nNote - 36, bOn);
}

void Dispatch(const uint8_t* pbyMessage) {
  const uint8_t byStatus = pbyMessage[0];
  // The first data byte holds the low seven bits: 0x40 0x40 gives 64 + 64 * 128 = 8256, which the
  // pedal branch shifts down to 129 in a range of 0 to 255.
  const int nValue14 = int(pbyMessage[1]) + int(pbyMessage[2]) * 128;
  if (byStatus >= 0x80 && byStatus <= 0x9F) return Note(pbyMessage);
  if (byStatus == 0xE0) return services::servicePeers().links.pedalDataInput(nValue14 >> 6);
  if (byStatus >= 0xE1 && byStatus <= 0xEF) {
    services::servicePeers().links.setBatteryLevel(nValue14);
    return Post(ui_core::Message_Battery, uintptr_t(nValue14), 0);
  }
  // Data byte 0 selects the DC jack and must be tested first, because the next 0xB0 branch takes
  // every other number as the power switch.
  if (byStatus == 0xB0 && pbyMessage[1] == 0) {
    services::servicePeers().links.setDcJack(pbyMessage[2] != 0 ? 1 : 0);
    return Post(ui_core::Message_DcJack, pbyMessage[2], 0);
  }
  if (byStatus == 0xB0) return Post(ui_core::Message_Switch, PanelSwitch_Power, pbyMessage[2] != 0 ? 1 : 0);
  if (byStatus == 0xA0) return services::servicePeers().links.setKeyScannerVersion(pbyMessage[2], pbyMessage[1]);
  // Statuses that matched nothing above, such as 0xB3, go to the MIDI route with the low nibble
  // cleared and are not posted to the UI.
  const uint8_t abyMessage[3] = {uint8_t(byStatus & 0xF0), pbyMessage[1], pbyMessage[2]};
  services::servicePeers().links.routeKeyboardMidiInput(0, abyMessage, 3);
}

}  // namespace

// Non-blocking, so the drain loop in Run ends when the counter is empty and Send cannot stall on a
// full one. If creation fails the descriptor is negative and is left unused; commands then leave
// at the next timed pass.
CKeyScannerLink::CKeyScannerLink() : m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void CKeyScannerLink::TakePending() {
  CByteSpinGuard oGuard(m_oTxLock);
  std::memcpy(m_abyStaging + m_uStaged, m_abyPending, m_uPending);
  m_uStaged += m_uPending;
  m_uPending = 0;
  // Send raises this flag after releasing the lock, so a take in between leaves it raised with
  // nothing pending. That costs one empty transmit and loses no bytes.
  m_byTxPending.store(0, std::memory_order_relaxed);
}

// Writes what is staged; what the line does not take waits for the next transmit.
void CKeyScannerLink::Transmit(int nFd) {
  if (m_uStaged < kKeyScannerPendingCap) TakePending();
  while (m_uStaged > 0) {
    const ssize_t nWritten = write(nFd, m_abyStaging, m_uStaged);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) break;
    m_uStaged -= size_t(nWritten);
    // The unwritten tail moves to the front, which keeps the bytes in order for the next write.
    std::memmove(m_abyStaging, m_abyStaging + nWritten, m_uStaged);
  }
}

// The power-off sequence takes seconds (it syncs, unmounts and waits), so a power frame starts
// it on a thread of its own and reading goes on; further power frames while it runs are
// ignored.
void CKeyScannerLink::PowerOffFromFrame() {
  // The exchange tests and claims in one step, so two frames cannot both start the sequence. The
  // flag drops once powerOff returns, after which a new frame may start it again.
  if (m_byPowerOffRunning.exchange(1, std::memory_order_acq_rel) != 0) return;
  const auto fnRun = [this] {
    services::servicePeers().links.powerOff();
    m_byPowerOffRunning.store(0, std::memory_order_release);
  };
  try {
    std::thread(fnRun).detach();
  } catch (const std::system_error&) {
    fnRun();  // no thread to be had: the sequence runs here rather than not at all
  }
}

void CKeyScannerLink::Run() {
  // Resetting both flags lets Run be started again after a Stop; a Stop made before this point has
  // no effect on the new run.
  m_byStop.store(0, std::memory_order_release);
  m_byEnded.store(0, std::memory_order_release);
  const std::string sPath = LinePath();
  const int nFd = open(sPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (nFd < 0) {
    std::printf("cannot open %s\n", sPath.c_str());
    std::fflush(stdout);
    // Ended is raised only on this failed open. A run that was stopped shows by IsReady going back
    // to false.
    m_byEnded.store(1, std::memory_order_release);
    return;
  }
  const int nEpoll = epoll_create1(EPOLL_CLOEXEC);
  epoll_event tEvent{};
  tEvent.events = EPOLLIN;
  tEvent.data.fd = nFd;
  if (nEpoll >= 0) epoll_ctl(nEpoll, EPOLL_CTL_ADD, nFd, &tEvent);
  epoll_event tWake{};
  tWake.events = EPOLLIN;
  tWake.data.fd = m_nWakeFd;
  if (nEpoll >= 0 && m_nWakeFd >= 0) epoll_ctl(nEpoll, EPOLL_CTL_ADD, m_nWakeFd, &tWake);
  // Bytes that an earlier run staged but could not write are discarded.
  m_uStaged = 0;
  m_byRunning.store(1, std::memory_order_release);
  m_byReady.store(1, std::memory_order_release);
  uint8_t abyBuffer[128];
  while (!Stopping()) {
    // A line that does not take its bytes is retried every millisecond, else every 10 ms.
    const int nTimeout = m_uStaged > 0 ? 1 : 10;
    epoll_event atReady[2];
    const int nEvents = nEpoll >= 0 ? epoll_wait(nEpoll, atReady, 2, nTimeout) : 0;
    if (nEpoll < 0) usleep(10000);
    for (int i = 0; i < nEvents; ++i) {
      if (atReady[i].data.fd == m_nWakeFd) {
        uint64_t uCount;
        // A read resets the counter to zero, so the next one fails and ends the loop. Left unread,
        // the counter would make every epoll_wait return at once.
        while (read(m_nWakeFd, &uCount, sizeof uCount) > 0) {
        }
        continue;
      }
      ssize_t nRead;
      while ((nRead = read(nFd, abyBuffer, sizeof abyBuffer)) > 0) ParseInput(abyBuffer, size_t(nRead));
      // A line whose far end has gone reports a hang-up at once: wait out the period instead.
      if (atReady[i].events & (EPOLLHUP | EPOLLERR)) usleep(10000);
    }
    if (TransmitDue()) Transmit(nFd);
  }
  // Sends are refused before the last Transmit, so that it can finish the commands already
  // accepted instead of chasing new ones.
  m_byRunning.store(0, std::memory_order_release);
  Transmit(nFd);
  m_byReady.store(0, std::memory_order_release);
  if (nEpoll >= 0) close(nEpoll);
  close(nFd);
}


// Returns without waiting for the thread, which tests the flag once per pass and waits at most 10
// ms in epoll_wait.
void CKeyScannerLink::Stop() {
  m_byStop.store(1, std::memory_order_release);
  m_byEnded.store(0, std::memory_order_release);
}

void CKeyScannerLink::Send(const uint8_t* pbyBytes, size_t uCount) {
  if (!pbyBytes || uCount == 0) return;
  if (m_byRunning.load(std::memory_order_acquire) == 0) {
    m_uDroppedSends.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  {
    CByteSpinGuard oGuard(m_oTxLock);
    // A command is queued whole or dropped whole, so a full buffer never cuts one in half. The
    // counter counts calls, not bytes.
    if (m_uPending + uCount > kKeyScannerPendingCap) {
      m_uDroppedSends.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    std::memcpy(m_abyPending + m_uPending, pbyBytes, uCount);
    m_uPending += uCount;
  }
  // The flag goes up before the wake: woken first, the thread could find nothing due and wait
  // another period.
  m_byTxPending.store(1, std::memory_order_release);
  const uint64_t uOne = 1;
  if (m_nWakeFd >= 0 && write(m_nWakeFd, &uOne, sizeof uOne) < 0) {
    // full counter: the thread is awake anyway
  }
}

// State persists between calls, so a message may be split over reads. 0xFE is skipped even inside
// a message: 90 3C FE 64 still gives note 60 with velocity 100. Each message needs its own status,
// since the position returns to 0 after the third byte.
void CKeyScannerLink::ParseInput(const uint8_t* pbyBytes, size_t uCount) {
  for (size_t i = 0; i < uCount; ++i) {
    const uint8_t by = pbyBytes[i];
    if (by == 0xFE) continue;
    if (by & 0x80) {
      m_bSkipNextData = false;
      m_nPosition = 0;  // a status ends any half message
      if (by == 0xFC) {
        PowerOffFromFrame();
      } else if (by == 0xC0) {
        m_bSkipNextData = true;
      } else if (by < 0xF0) {
        m_abyMessage[0] = by;
        m_nPosition = 1;
      }
      continue;
    }
    if (m_bSkipNextData) {
      m_bSkipNextData = false;
      continue;
    }
    if (m_nPosition == 0) continue;  // a data byte where a status is due
    m_abyMessage[m_nPosition++] = by;
    if (m_nPosition == 3) {
      m_nPosition = 0;
      Dispatch(m_abyMessage);
    }
  }
}

// Takes no lock, so it must not run at the same time as ParseInput.
void CKeyScannerLink::ResetParser() {
  m_nPosition = 0;
  m_bSkipNextData = false;
}
