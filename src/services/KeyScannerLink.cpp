#include "services/KeyScannerLink.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Utility/ByteSpinLock.h"
#include "app/BoardRoot.h"
#include "services/PanelLink.h"
#include "services/ServicePeers.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PostMessage.h"

namespace {
std::atomic<uint8_t> g_byReady{0};
std::atomic<uint8_t> g_byRunning{0};
std::atomic<uint8_t> g_byEnded{0};
std::atomic<uint8_t> g_byStop{0};
std::atomic<uint8_t> g_byTxPending{0};

CByteSpinLock g_byTxLock;
uint8_t g_abyPending[kKeyScannerPendingCap];
size_t g_uPending = 0;  // under the lock
std::atomic<uint32_t> g_uDroppedSends{0};

// The thread's own: bytes taken from the buffer that the line has not taken yet.
uint8_t g_abyStaging[kKeyScannerPendingCap];
size_t g_uStaged = 0;

// The parser's state, persisting across reads.
uint8_t g_abyMessage[3];
int g_nPosition = 0;
bool g_bSkipNextData = false;

// Set from a power frame until its power-off sequence has ended.
std::atomic<uint8_t> g_byPowerOffRunning{0};

// Wakes the thread when a command is appended, so it leaves at once rather than after the
// current wait.
int WakeFd() {
  static const int s_nFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return s_nFd;
}

std::string LinePath() { return app::boardPath("/dev/ttymxc1"); }

void Post(uint32_t uKind, uintptr_t uParam, uintptr_t uValue) {
  ui_core::QueueEntry tEntry;
  tEntry.set(uKind, uParam, uValue);
  m52600::ui::postMessage(tEntry);
}

bool KeyMarksShown() {
  const int nMode = getBootMode();
  return nMode != 9 && nMode != 10 && nMode != 12;
}

void Note(const uint8_t* pbyMessage) {
  const uint8_t abyMessage[3] = {uint8_t(pbyMessage[0] & 0xF0), pbyMessage[1], pbyMessage[2]};
  services::servicePeers().links.routeKeyboardMidiInput(0, abyMessage, 3);
  ui_core::QueueEntry tEntry;
  tEntry.setNote(ui_core::Message_KeyboardNote, abyMessage[0], abyMessage[1], abyMessage[2]);
  m52600::ui::postMessage(tEntry);
  const int nNote = abyMessage[1];
  const bool bOn = abyMessage[0] == 0x90;
  if (nNote < 36 || nNote > 96 || !KeyMarksShown()) return;  // the display shows keys 36..96
  if (bOn && services::servicePeers().links.isDemoMode()) return;
  if (nNote > 83 && services::servicePeers().links.isQuarterTonePedalMode()) return;
  api::lcd::keyboard(nNote - 36, bOn);
}

void Dispatch(const uint8_t* pbyMessage) {
  const uint8_t byStatus = pbyMessage[0];
  const int nValue14 = int(pbyMessage[1]) + int(pbyMessage[2]) * 128;
  if (byStatus >= 0x80 && byStatus <= 0x9F) return Note(pbyMessage);
  if (byStatus == 0xE0) return services::servicePeers().links.pedalDataInput(nValue14 >> 6);
  if (byStatus >= 0xE1 && byStatus <= 0xEF) {
    services::servicePeers().links.setBatteryLevel(nValue14);
    return Post(ui_core::Message_Battery, uintptr_t(nValue14), 0);
  }
  if (byStatus == 0xB0 && pbyMessage[1] == 0) {
    services::servicePeers().links.setDcJack(pbyMessage[2] != 0 ? 1 : 0);
    return Post(ui_core::Message_DcJack, pbyMessage[2], 0);
  }
  if (byStatus == 0xB0) return Post(ui_core::Message_Switch, PanelSwitch_Power, pbyMessage[2] != 0 ? 1 : 0);
  if (byStatus == 0xA0) return services::servicePeers().links.setKeyScannerVersion(pbyMessage[2], pbyMessage[1]);
  const uint8_t abyMessage[3] = {uint8_t(byStatus & 0xF0), pbyMessage[1], pbyMessage[2]};
  services::servicePeers().links.routeKeyboardMidiInput(0, abyMessage, 3);
}

void TakePending() {
  CByteSpinGuard oGuard(g_byTxLock);
  std::memcpy(g_abyStaging + g_uStaged, g_abyPending, g_uPending);
  g_uStaged += g_uPending;
  g_uPending = 0;
  g_byTxPending.store(0, std::memory_order_relaxed);
}

// Writes what is staged; what the line does not take waits for the next transmit.
void Transmit(int nFd) {
  if (g_uStaged < kKeyScannerPendingCap) TakePending();
  while (g_uStaged > 0) {
    const ssize_t nWritten = write(nFd, g_abyStaging, g_uStaged);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) break;
    g_uStaged -= size_t(nWritten);
    std::memmove(g_abyStaging, g_abyStaging + nWritten, g_uStaged);
  }
}

// The power-off sequence takes seconds (it syncs, unmounts and waits), so a power frame starts
// it on a thread of its own and reading goes on; further power frames while it runs are
// ignored.
void PowerOffFromFrame() {
  if (g_byPowerOffRunning.exchange(1, std::memory_order_acq_rel) != 0) return;
  const auto fnRun = [] {
    services::servicePeers().links.powerOff();
    g_byPowerOffRunning.store(0, std::memory_order_release);
  };
  try {
    std::thread(fnRun).detach();
  } catch (const std::system_error&) {
    fnRun();  // no thread to be had: the sequence runs here rather than not at all
  }
}

bool TransmitDue() { return g_byTxPending.load(std::memory_order_acquire) != 0 || g_uStaged > 0; }
bool Stopping() { return g_byStop.load(std::memory_order_acquire) != 0; }
}  // namespace

void keyScannerThread() {
  g_byStop.store(0, std::memory_order_release);
  g_byEnded.store(0, std::memory_order_release);
  const std::string sPath = LinePath();
  const int nFd = open(sPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (nFd < 0) {
    std::printf("cannot open %s\n", sPath.c_str());
    std::fflush(stdout);
    g_byEnded.store(1, std::memory_order_release);
    return;
  }
  const int nEpoll = epoll_create1(EPOLL_CLOEXEC);
  epoll_event tEvent{};
  tEvent.events = EPOLLIN;
  tEvent.data.fd = nFd;
  if (nEpoll >= 0) epoll_ctl(nEpoll, EPOLL_CTL_ADD, nFd, &tEvent);
  epoll_event tWake{};
  tWake.events = EPOLLIN;
  tWake.data.fd = WakeFd();
  if (nEpoll >= 0 && WakeFd() >= 0) epoll_ctl(nEpoll, EPOLL_CTL_ADD, WakeFd(), &tWake);
  g_uStaged = 0;
  g_byRunning.store(1, std::memory_order_release);
  g_byReady.store(1, std::memory_order_release);
  uint8_t abyBuffer[128];
  while (!Stopping()) {
    // A line that does not take its bytes is retried every millisecond, else every 10 ms.
    const int nTimeout = g_uStaged > 0 ? 1 : 10;
    epoll_event atReady[2];
    const int nEvents = nEpoll >= 0 ? epoll_wait(nEpoll, atReady, 2, nTimeout) : 0;
    if (nEpoll < 0) usleep(10000);
    for (int i = 0; i < nEvents; ++i) {
      if (atReady[i].data.fd == WakeFd()) {
        uint64_t uCount;
        while (read(WakeFd(), &uCount, sizeof uCount) > 0) {
        }
        continue;
      }
      ssize_t nRead;
      while ((nRead = read(nFd, abyBuffer, sizeof abyBuffer)) > 0) keyScannerParseInput(abyBuffer, size_t(nRead));
      // A line whose far end has gone reports a hang-up at once: wait out the period instead.
      if (atReady[i].events & (EPOLLHUP | EPOLLERR)) usleep(10000);
    }
    if (TransmitDue()) Transmit(nFd);
  }
  g_byRunning.store(0, std::memory_order_release);
  Transmit(nFd);
  g_byReady.store(0, std::memory_order_release);
  if (nEpoll >= 0) close(nEpoll);
  close(nFd);
}

bool isKeyScannerReady() { return g_byReady.load(std::memory_order_acquire) != 0; }
bool isKeyScannerEnded() { return g_byEnded.load(std::memory_order_acquire) != 0; }

void stopKeyScannerThread() {
  g_byStop.store(1, std::memory_order_release);
  g_byEnded.store(0, std::memory_order_release);
}

void keyScannerSend(const uint8_t* pbyBytes, size_t uCount) {
  if (!pbyBytes || uCount == 0) return;
  if (g_byRunning.load(std::memory_order_acquire) == 0) {
    g_uDroppedSends.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  {
    CByteSpinGuard oGuard(g_byTxLock);
    if (g_uPending + uCount > kKeyScannerPendingCap) {
      g_uDroppedSends.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    std::memcpy(g_abyPending + g_uPending, pbyBytes, uCount);
    g_uPending += uCount;
  }
  g_byTxPending.store(1, std::memory_order_release);
  const uint64_t uOne = 1;
  if (WakeFd() >= 0 && write(WakeFd(), &uOne, sizeof uOne) < 0) {
    // full counter: the thread is awake anyway
  }
}

void keyScannerSendStart() {
  const uint8_t byStart = 0xFA;
  keyScannerSend(&byStart, 1);
}

uint32_t keyScannerDroppedSendCount() { return g_uDroppedSends.load(std::memory_order_relaxed); }

void keyScannerParseInput(const uint8_t* pbyBytes, size_t uCount) {
  for (size_t i = 0; i < uCount; ++i) {
    const uint8_t by = pbyBytes[i];
    if (by == 0xFE) continue;
    if (by & 0x80) {
      g_bSkipNextData = false;
      g_nPosition = 0;  // a status ends any half message
      if (by == 0xFC) {
        PowerOffFromFrame();
      } else if (by == 0xC0) {
        g_bSkipNextData = true;
      } else if (by < 0xF0) {
        g_abyMessage[0] = by;
        g_nPosition = 1;
      }
      continue;
    }
    if (g_bSkipNextData) {
      g_bSkipNextData = false;
      continue;
    }
    if (g_nPosition == 0) continue;  // a data byte where a status is due
    g_abyMessage[g_nPosition++] = by;
    if (g_nPosition == 3) {
      g_nPosition = 0;
      Dispatch(g_abyMessage);
    }
  }
}

bool isKeyScannerPowerOffRunning() { return g_byPowerOffRunning.load(std::memory_order_acquire) != 0; }

void resetKeyScannerParser() {
  g_nPosition = 0;
  g_bSkipNextData = false;
}

const char* keyScannerLinePath() {
  static const std::string s_sPath = LinePath();
  return s_sPath.c_str();
}
