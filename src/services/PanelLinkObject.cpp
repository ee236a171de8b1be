/*
 * Runs the front panel's serial line: start-up and firmware flashing, receiving, and paced
 * sending. RunStartUp opens the line, starts the receive and transmit threads on the first call,
 * asks the panel for its state and flashes it if due. The receive thread feeds ParseInput, whose
 * whole messages Dispatch turns into UI entries, MIDI messages or stored boot mode and version.
 * Send only queues bytes, and the transmit thread writes them in small cycles. The threads share
 * the line through one descriptor number, which FlashPanel redirects while the panel is being
 * written.
 */
#include "services/PanelLinkObject.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/BoardRoot.h"
#include "services/PanelCommands.h"
#include "services/ServicePeers.h"
#include "services/ShellCommand.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PostMessage.h"

namespace {
// Non-blocking, so a read on an idle line returns at once and a write takes only what fits;
// O_NOCTTY keeps the line from becoming the controlling terminal.
constexpr int kLineFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

std::string LinePath() { return app::boardPath("/dev/ttymxc2"); }

// Opens the line, or /dev/null in its place when it cannot be opened (said once), so the
// threads always hold a valid number.
int OpenLine() {
  const std::string sPath = LinePath();
  int nFd = open(sPath.c_str(), kLineFlags);
  if (nFd < 0) {
    std::printf("cannot open %s\n", sPath.c_str());
    nFd = open("/dev/null", O_RDWR | O_CLOEXEC);
  }
  return nFd;
}

void Post(uint32_t uKind, uintptr_t uParam, uintptr_t uValue) {
  ui_core::QueueEntry tEntry;
  tEntry.set(uKind, uParam, uValue);
  m52600::ui::postMessage(tEntry);
}

void ToHub(uint8_t byStatus, uint8_t byData1, uint8_t byData2) {
  const uint8_t abyMessage[3] = {byStatus, byData1, byData2};
  services::servicePeers().links.routeKeyboardMidiInput(0, abyMessage, 3);
}

void StartDetached(void* (*pfnBody)(void*), void* pvArgument) {
  pthread_t tThread;
  if (pthread_create(&tThread, nullptr, pfnBody, pvArgument) == 0) pthread_detach(tThread);
}

void SleepMs(int nMs) { usleep(useconds_t(nMs) * 1000); }
}  // namespace

// Send never lets the buffer grow past this capacity, so no insert allocates memory while the spin
// lock is held.
CPanelLink::CPanelLink() { m_vPending.reserve(kPanelPendingCap); }

void CPanelLink::WatchLine(int nFd) {
  const int nEpoll = m_nEpollFd.load(std::memory_order_acquire);
  // Before the receive thread has made its epoll descriptor there is nothing to do: Receive
  // watches the line itself.
  if (nEpoll < 0) return;
  epoll_event tEvent{};
  tEvent.events = EPOLLIN;
  tEvent.data.fd = nFd;
  // A number that is already registered is updated instead. /dev/null cannot be watched, and then
  // epoll_wait simply times out.
  if (epoll_ctl(nEpoll, EPOLL_CTL_ADD, nFd, &tEvent) != 0 && errno == EEXIST)
    epoll_ctl(nEpoll, EPOLL_CTL_MOD, nFd, &tEvent);
}

void CPanelLink::UnwatchLine(int nFd) {
  const int nEpoll = m_nEpollFd.load(std::memory_order_acquire);
  if (nEpoll >= 0 && nFd >= 0) epoll_ctl(nEpoll, EPOLL_CTL_DEL, nFd, nullptr);
}

// Puts what is at nFrom onto the line's number and closes nFrom.
void CPanelLink::ReplaceLine(int nFrom) {
  const int nLine = m_nLineFd.load(std::memory_order_acquire);
  if (nFrom < 0 || nLine < 0) return;
  // dup2 closes what the line's number held and puts the new file there in one step, so the
  // threads never see the number unused. It is tried again when a signal interrupts it.
  while (dup2(nFrom, nLine) < 0 && errno == EINTR) {
  }
  close(nFrom);
}

void CPanelLink::MasterVolume(uint8_t byData1, uint8_t byData2) {
  // The first data byte is the high one here. 0x40 0x00 gives 8192 >> 6 = 128, sent on as about
  // 0.502; the factor is 1/255, so 255 gives full volume. A repeated value is dropped before it
  // reaches the peers or the UI.
  const int32_t v = (int32_t(byData1) * 128 + byData2) >> 6;
  if (v == m_nLastVolume.load(std::memory_order_relaxed)) return;
  m_nLastVolume.store(v, std::memory_order_relaxed);
  services::servicePeers().links.setMasterVolume(float(v) * 0.003921569f);
  Post(ui_core::Message_Analog, 0, uintptr_t(v));
}

void CPanelLink::JoystickX(uint8_t byData1, uint8_t byData2) {
  const int32_t g = int32_t(byData1) * 128 + byData2;
  // The UI gets every reading in full resolution, before the repeat check that thins out the MIDI
  // messages.
  Post(ui_core::Message_Analog, 1, uintptr_t(g));
  int32_t q = 0x3FFF;
  uint8_t byLsb = 0x7F;
  uint8_t byMsb = 0x7F;
  // Bends go out in steps of 32: 5050 becomes 5024, sent as low byte 32 and high byte 39. The top
  // reading is kept apart, since rounding would turn 16383 into 16352 and full bend would not be
  // reached.
  if (g < 0x3FFF) {
    q = g & ~0x1F;
    byLsb = uint8_t(g & 0x60);
    byMsb = uint8_t(q >> 7);
  }
  if (q == m_nLastX) return;
  m_nLastX = q;
  ToHub(0xE0, byLsb, byMsb);
}

void CPanelLink::JoystickY(uint8_t byData1, uint8_t byData2) {
  const int32_t g = int32_t(byData1) * 128 + byData2;
  Post(ui_core::Message_Analog, 2, uintptr_t(g));
  // The position runs from 0 to 255 with 128 as the centre. Above it controller 1 carries the
  // distance, below it controller 2: 200 sends 72 on controller 1 and 100 sends 28 on controller
  // 2.
  int32_t y = g >> 6;
  // 0 and 1 both mean full deflection, 127, so they count as one position and moving between them
  // sends nothing.
  if (y == 0) y = 1;
  if (y == m_nLastY) return;
  if (y < 128) {
    const int32_t nValue = 128 - y > 127 ? 127 : 128 - y;
    // Coming straight from the other side, that side's controller is set to zero first, or it
    // would stay at its last value. From 200 to 100 this sends controller 1 = 0, then controller 2
    // = 28.
    if (m_nLastY > 128) ToHub(0xB0, 0x01, 0x00);
    ToHub(0xB0, 0x02, uint8_t(nValue));
  } else if (y == 128) {
    // At the centre only the side just left needs a zero. With no earlier position (-1),
    // controller 2 gets it.
    if (m_nLastY > 127)
      ToHub(0xB0, 0x01, 0x00);
    else
      ToHub(0xB0, 0x02, 0x00);
  } else {
    const int32_t nValue = y - 128 > 127 ? 127 : y - 128;
    if (m_nLastY <= 127) ToHub(0xB0, 0x02, 0x00);
    ToHub(0xB0, 0x01, uint8_t(nValue));
  }
  m_nLastY = y;
}

void CPanelLink::StatusReply(uint8_t byWhat, uint8_t byValue) {
  switch (byWhat) {
    case 0x01:
      // The setters check the range, so a mode above 13 leaves the stored one as it was.
      SetBootMode(byValue);
      break;
    case 0x10:
      SetVersionMajor(byValue);
      break;
    case 0x20:
      SetVersionMinor(byValue);
      break;
    default:
      break;
  }
}

void CPanelLink::Dispatch(const uint8_t* pbyMessage) {
  const uint8_t byStatus = pbyMessage[0];
  const uint8_t byData1 = pbyMessage[1];
  const uint8_t byData2 = pbyMessage[2];
  switch (byStatus & 0xF0) {
    case 0x80:
      // Switch numbers outside the known range are dropped before they reach the UI queue.
      if (byData1 < PanelSwitch_Count) Post(ui_core::Message_Switch, byData1, byData2 != 0 ? 1 : 0);
      return;
    case 0x90:
      Post(ui_core::Message_Dial, byData1, byData2);
      return;
    case 0xA0:
      // Only this group uses the low nibble, to tell the volume from the two joystick axes.
      if (byStatus == 0xA0) MasterVolume(byData1, byData2);
      if (byStatus == 0xA1) JoystickX(byData1, byData2);
      if (byStatus == 0xA2) JoystickY(byData1, byData2);
      return;
    case 0xE0:
      StatusReply(byData1, byData2);
      return;
    default:
      return;
  }
}

void* CPanelLink::RxThread(void* pvLink) {
  static_cast<CPanelLink*>(pvLink)->Receive();
  return nullptr;
}

void CPanelLink::Receive() {
  const int nEpoll = epoll_create1(EPOLL_CLOEXEC);
  // Published before WatchLine, which reads it; the start-up thread also needs it to watch the
  // line again after a flash.
  m_nEpollFd.store(nEpoll, std::memory_order_release);
  WatchLine(m_nLineFd.load(std::memory_order_acquire));
  uint8_t abyBuffer[1024];
  for (;;) {
    epoll_event tEvent;
    // A line whose far end has gone reports a hang-up at once: wait out the period instead.
    if (nEpoll < 0 || (epoll_wait(nEpoll, &tEvent, 1, 10) > 0 && (tEvent.events & (EPOLLHUP | EPOLLERR))))
      usleep(10000);
    // Read on every pass, also after a timeout, so input still arrives when epoll is not
    // available. The number is loaded afresh because a later start may change it.
    const ssize_t nRead = read(m_nLineFd.load(std::memory_order_acquire), abyBuffer, sizeof abyBuffer);
    if (nRead > 0) ParseInput(abyBuffer, size_t(nRead));
  }
}

// One transmit cycle: at most kPanelBytesPerCycle bytes leave, in order; what the line does
// not take (a short write, EAGAIN) stays staged for the next cycle.
void CPanelLink::TransmitCycle() {
  {
    // The lock covers only the move into staging; the write comes after it, so a slow line does
    // not hold up senders.
    CByteSpinGuard oGuard(m_oTxLock);
    const size_t uTake = std::min(m_vPending.size(), kPanelBytesPerCycle - m_uStaged);
    if (uTake > 0) {
      std::memcpy(m_abyStaging + m_uStaged, m_vPending.data(), uTake);
      m_vPending.erase(m_vPending.begin(), m_vPending.begin() + std::ptrdiff_t(uTake));
      m_uStaged += uTake;
    }
  }
  // While the line is away the staged bytes are kept, since /dev/null would accept and lose them.
  if (m_uStaged == 0 || m_byLineAway.load(std::memory_order_acquire) != 0) return;
  const ssize_t nWritten = write(m_nLineFd.load(std::memory_order_acquire), m_abyStaging, m_uStaged);
  if (nWritten <= 0) return;
  m_uStaged -= size_t(nWritten);
  std::memmove(m_abyStaging, m_abyStaging + nWritten, m_uStaged);
  m_uWrittenBytes.fetch_add(uint32_t(nWritten), std::memory_order_release);
}

void* CPanelLink::TxThread(void* pvLink) {
  for (;;) {
    static_cast<CPanelLink*>(pvLink)->TransmitCycle();
    // The pause limits the rate to one cycle per millisecond at most.
    usleep(1000);
  }
  return nullptr;
}

void CPanelLink::FlashPanel() {
  std::printf("update panel\n");
  std::fflush(stdout);
  // Raised before the line is replaced, so that new cycles hold their bytes back. The replacement
  // also closes the serial device here while the flash program runs.
  m_byLineAway.store(1, std::memory_order_release);
  ReplaceLine(open("/dev/null", O_RDWR | O_CLOEXEC));
  const std::string sLine = shellQuote(app::boardPath("/home/root/tmp/write-panel-flash")) + " " +
                            shellQuote(app::boardPath("/home/root/tmp/m52600_Panel.bin"));
  runShellCommand(sLine.c_str());
  SleepMs(100);
  const int nFd = open(LinePath().c_str(), kLineFlags);
  if (nFd >= 0) {
    // The reopened line goes back under the old number. It is a new open file, so the old epoll
    // registration does not cover it and it must be watched again.
    ReplaceLine(nFd);
    WatchLine(m_nLineFd.load(std::memory_order_acquire));
  } else {
    std::printf("cannot open %s\n", LinePath().c_str());
  }
  m_byLineAway.store(0, std::memory_order_release);
  SleepMs(500);
}

void CPanelLink::RunStartUp() {
  // Stored before the threads start, because both take the descriptor from here.
  const int nPrevious = m_nLineFd.exchange(OpenLine(), std::memory_order_acq_rel);
  if (!m_bThreadsStarted.exchange(true, std::memory_order_acq_rel)) {
    StartDetached(&RxThread, this);
    StartDetached(&TxThread, this);
  } else {
    UnwatchLine(nPrevious);
    WatchLine(m_nLineFd.load(std::memory_order_acquire));
  }
  panelSendStartup();
  SleepMs(100);
  panelRequestStatus();
  std::printf("Boot Mode : %d\n", BootMode());
  std::fflush(stdout);
  // Gives the receive thread time to store the reply before the version is read and the flash
  // decision is made.
  SleepMs(100);
  std::printf("Panel Version: %02d.%02d\n", VersionMajor(), VersionMinor());
  std::fflush(stdout);
  // Only an image whose header was read whole with the magic is flashed, also into a panel
  // that did not answer.
  const services::LinkPeers& rkPeers = services::servicePeers().links;
  const bool bImage = rkPeers.readPanelFirmwareVersion();
  // SetBootMode accepts only 0 to 13 and the versions start at -1, so 127 or a negative version
  // means that the panel has not answered.
  const bool bDue = BootMode() == kUnknownBootMode || VersionMajor() < 0 || rkPeers.isPanelFirmwareNewer();
  if (bDue && bImage)
    FlashPanel();
  else if (bDue)
    std::printf("no panel firmware image in %s: not flashed\n", app::boardPath("/home/root/tmp/m52600_Panel.bin").c_str());
  std::fflush(stdout);
  const int nMode = BootMode();
  if (nMode == 1 || nMode == 11 || nMode == 13) {
    char szVersion[32];
    // The two numbers are joined without a separator: 1 and 23 show as 123.
    std::snprintf(szVersion, sizeof szVersion, "%d%d", rkPeers.mainSystemVersionMajor(), rkPeers.mainSystemVersionMinor());
    api::lcd::tempoDataString(szVersion, 4);
    api::lcd::updateLcd();
  }
  panelSendAnalogCommand0(1);
  // Raised last, so a ready link has any flashing behind it.
  m_byReady.store(1, std::memory_order_release);
}

void CPanelLink::Send(const uint8_t* pbyBytes, size_t uCount) {
  if (!pbyBytes || uCount == 0) return;
  CByteSpinGuard oGuard(m_oTxLock);
  // All or nothing, so a full buffer never leaves a partial frame for the panel.
  if (m_vPending.size() + uCount > kPanelPendingCap) {
    m_uDroppedSends.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  m_vPending.insert(m_vPending.end(), pbyBytes, pbyBytes + uCount);
  m_uQueuedBytes.fetch_add(uint32_t(uCount), std::memory_order_relaxed);
}

size_t CPanelLink::PendingBytes() {
  CByteSpinGuard oGuard(m_oTxLock);
  return m_vPending.size();
}

// A message may span several calls. A0 40 00 reaches MasterVolume with 0x40 and 0. After the third
// byte a new status is required, and further data bytes are skipped until it comes.
void CPanelLink::ParseInput(const uint8_t* pbyBytes, size_t uCount) {
  for (size_t i = 0; i < uCount; ++i) {
    const uint8_t by = pbyBytes[i];
    if (by & 0x80) {
      m_abyMessage[0] = by;  // a status starts a message; a half message before it is dropped
      m_nPosition = 1;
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

void CPanelLink::RepostMasterVolume() {
  const int32_t v = m_nLastVolume.load(std::memory_order_relaxed);
  // -1 means that no volume has been received, and then nothing is posted. The peers are not told
  // again, only the UI.
  if (v >= 0) Post(ui_core::Message_Analog, 0, uintptr_t(v));
}

// Forgetting the last values makes the next reading of each control count as a change, even if it
// is the same. The joystick fields and the position are plain, so this must not overlap with
// ParseInput.
void CPanelLink::ResetParser() {
  m_nPosition = 0;
  m_nLastVolume.store(-1, std::memory_order_relaxed);
  m_nLastX = -1;
  m_nLastY = -1;
}

void CPanelLink::SetBootMode(int nMode) {
  if (nMode >= 0 && nMode <= 13) m_nBootMode.store(nMode, std::memory_order_relaxed);
}

void CPanelLink::SetVersionMajor(int n) {
  if (n >= 0 && n <= 127) m_nVersionMajor.store(n, std::memory_order_relaxed);
}

void CPanelLink::SetVersionMinor(int n) {
  if (n >= 0 && n <= 127) m_nVersionMinor.store(n, std::memory_order_relaxed);
}

void CPanelLink::ResetVersion() {
  m_nVersionMajor.store(-1, std::memory_order_relaxed);
  m_nVersionMinor.store(-1, std::memory_order_relaxed);
}
