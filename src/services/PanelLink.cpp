#include "services/PanelLink.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Utility/ByteSpinLock.h"
#include "app/BoardRoot.h"
#include "services/PanelCommands.h"
#include "services/ServicePeers.h"
#include "services/ShellCommand.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PostMessage.h"

namespace {
constexpr int kLineFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
constexpr int kUnknownBootMode = 127;

// The line's descriptor. Its number never changes once opened: while the panel is flashed the
// line is replaced by /dev/null under the same number, and the reopened line is put back
// there with dup2, so no other open in the process can take the number from under the threads.
std::atomic<int> g_nLineFd{-1};
// Set while the line is away for flashing: the transmit thread keeps its bytes pending.
std::atomic<uint8_t> g_byLineAway{0};
std::atomic<int> g_nEpollFd{-1};

std::atomic<uint8_t> g_byReady{0};
std::atomic<int32_t> g_nBootMode{kUnknownBootMode};
std::atomic<int32_t> g_nVersionMajor{-1};
std::atomic<int32_t> g_nVersionMinor{-1};

// Transmit buffer: pending bytes under the spin lock, room reserved once.
CByteSpinLock g_byTxLock;
std::vector<uint8_t>& Pending() {
  static std::vector<uint8_t>* s_pv = [] {
    auto* pv = new std::vector<uint8_t>();
    pv->reserve(kPanelPendingCap);
    return pv;
  }();
  return *s_pv;
}
std::atomic<uint32_t> g_uDroppedSends{0};
std::atomic<uint32_t> g_uQueuedBytes{0};
std::atomic<uint32_t> g_uWrittenBytes{0};

// The receive thread's parser state.
uint8_t g_abyMessage[3];
int g_nPosition = 0;
std::atomic<int32_t> g_nLastVolume{-1};
int32_t g_nLastX = -1;
int32_t g_nLastY = -1;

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

void WatchLine(int nFd) {
  const int nEpoll = g_nEpollFd.load(std::memory_order_acquire);
  if (nEpoll < 0) return;
  epoll_event tEvent{};
  tEvent.events = EPOLLIN;
  tEvent.data.fd = nFd;
  if (epoll_ctl(nEpoll, EPOLL_CTL_ADD, nFd, &tEvent) != 0 && errno == EEXIST)
    epoll_ctl(nEpoll, EPOLL_CTL_MOD, nFd, &tEvent);
}

void UnwatchLine(int nFd) {
  const int nEpoll = g_nEpollFd.load(std::memory_order_acquire);
  if (nEpoll >= 0 && nFd >= 0) epoll_ctl(nEpoll, EPOLL_CTL_DEL, nFd, nullptr);
}

// Puts what is at nFrom onto the line's number and closes nFrom.
void ReplaceLine(int nFrom) {
  const int nLine = g_nLineFd.load(std::memory_order_acquire);
  if (nFrom < 0 || nLine < 0) return;
  while (dup2(nFrom, nLine) < 0 && errno == EINTR) {
  }
  close(nFrom);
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

void MasterVolume(uint8_t byData1, uint8_t byData2) {
  const int32_t v = (int32_t(byData1) * 128 + byData2) >> 6;
  if (v == g_nLastVolume.load(std::memory_order_relaxed)) return;
  g_nLastVolume.store(v, std::memory_order_relaxed);
  services::servicePeers().links.setMasterVolume(float(v) * 0.003921569f);
  Post(ui_core::Message_Analog, 0, uintptr_t(v));
}

void JoystickX(uint8_t byData1, uint8_t byData2) {
  const int32_t g = int32_t(byData1) * 128 + byData2;
  Post(ui_core::Message_Analog, 1, uintptr_t(g));
  int32_t q = 0x3FFF;
  uint8_t byLsb = 0x7F;
  uint8_t byMsb = 0x7F;
  if (g < 0x3FFF) {
    q = g & ~0x1F;
    byLsb = uint8_t(g & 0x60);
    byMsb = uint8_t(q >> 7);
  }
  if (q == g_nLastX) return;
  g_nLastX = q;
  ToHub(0xE0, byLsb, byMsb);
}

void JoystickY(uint8_t byData1, uint8_t byData2) {
  const int32_t g = int32_t(byData1) * 128 + byData2;
  Post(ui_core::Message_Analog, 2, uintptr_t(g));
  int32_t y = g >> 6;
  if (y == 0) y = 1;
  if (y == g_nLastY) return;
  if (y < 128) {
    const int32_t nValue = 128 - y > 127 ? 127 : 128 - y;
    if (g_nLastY > 128) ToHub(0xB0, 0x01, 0x00);
    ToHub(0xB0, 0x02, uint8_t(nValue));
  } else if (y == 128) {
    if (g_nLastY > 127)
      ToHub(0xB0, 0x01, 0x00);
    else
      ToHub(0xB0, 0x02, 0x00);
  } else {
    const int32_t nValue = y - 128 > 127 ? 127 : y - 128;
    if (g_nLastY <= 127) ToHub(0xB0, 0x02, 0x00);
    ToHub(0xB0, 0x01, uint8_t(nValue));
  }
  g_nLastY = y;
}

void StatusReply(uint8_t byWhat, uint8_t byValue) {
  switch (byWhat) {
    case 0x01:
      setBootMode(byValue);
      break;
    case 0x10:
      setPanelVersionMajor(byValue);
      break;
    case 0x20:
      setPanelVersionMinor(byValue);
      break;
    default:
      break;
  }
}

void Dispatch(const uint8_t* pbyMessage) {
  const uint8_t byStatus = pbyMessage[0];
  const uint8_t byData1 = pbyMessage[1];
  const uint8_t byData2 = pbyMessage[2];
  switch (byStatus & 0xF0) {
    case 0x80:
      if (byData1 < PanelSwitch_Count) Post(ui_core::Message_Switch, byData1, byData2 != 0 ? 1 : 0);
      return;
    case 0x90:
      Post(ui_core::Message_Dial, byData1, byData2);
      return;
    case 0xA0:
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

void* RxThread(void*) {
  const int nEpoll = epoll_create1(EPOLL_CLOEXEC);
  g_nEpollFd.store(nEpoll, std::memory_order_release);
  WatchLine(g_nLineFd.load(std::memory_order_acquire));
  uint8_t abyBuffer[1024];
  for (;;) {
    epoll_event tEvent;
    // A line whose far end has gone reports a hang-up at once: wait out the period instead.
    if (nEpoll < 0 || (epoll_wait(nEpoll, &tEvent, 1, 10) > 0 && (tEvent.events & (EPOLLHUP | EPOLLERR))))
      usleep(10000);
    const ssize_t nRead = read(g_nLineFd.load(std::memory_order_acquire), abyBuffer, sizeof abyBuffer);
    if (nRead > 0) panelParseInput(abyBuffer, size_t(nRead));
  }
  return nullptr;
}

// One transmit cycle: at most kPanelBytesPerCycle bytes leave, in order; what the line does
// not take (a short write, EAGAIN) stays staged for the next cycle.
uint8_t g_abyStaging[kPanelBytesPerCycle];
size_t g_uStaged = 0;

void TransmitCycle() {
  {
    CByteSpinGuard oGuard(g_byTxLock);
    std::vector<uint8_t>& rv = Pending();
    const size_t uTake = std::min(rv.size(), kPanelBytesPerCycle - g_uStaged);
    if (uTake > 0) {
      std::memcpy(g_abyStaging + g_uStaged, rv.data(), uTake);
      rv.erase(rv.begin(), rv.begin() + std::ptrdiff_t(uTake));
      g_uStaged += uTake;
    }
  }
  if (g_uStaged == 0 || g_byLineAway.load(std::memory_order_acquire) != 0) return;
  const ssize_t nWritten = write(g_nLineFd.load(std::memory_order_acquire), g_abyStaging, g_uStaged);
  if (nWritten <= 0) return;
  g_uStaged -= size_t(nWritten);
  std::memmove(g_abyStaging, g_abyStaging + nWritten, g_uStaged);
  g_uWrittenBytes.fetch_add(uint32_t(nWritten), std::memory_order_release);
}

void* TxThread(void*) {
  for (;;) {
    TransmitCycle();
    usleep(1000);
  }
  return nullptr;
}

void StartDetached(void* (*pfnBody)(void*)) {
  pthread_t tThread;
  if (pthread_create(&tThread, nullptr, pfnBody, nullptr) == 0) pthread_detach(tThread);
}

void SleepMs(int nMs) { usleep(useconds_t(nMs) * 1000); }

void FlashPanel() {
  std::printf("update panel\n");
  std::fflush(stdout);
  g_byLineAway.store(1, std::memory_order_release);
  ReplaceLine(open("/dev/null", O_RDWR | O_CLOEXEC));
  const std::string sLine = shellQuote(app::boardPath("/home/root/tmp/write-panel-flash")) + " " +
                            shellQuote(app::boardPath("/home/root/tmp/m52600_Panel.bin"));
  runShellCommand(sLine.c_str());
  SleepMs(100);
  const int nFd = open(LinePath().c_str(), kLineFlags);
  if (nFd >= 0) {
    ReplaceLine(nFd);
    WatchLine(g_nLineFd.load(std::memory_order_acquire));
  } else {
    std::printf("cannot open %s\n", LinePath().c_str());
  }
  g_byLineAway.store(0, std::memory_order_release);
  SleepMs(500);
}
}  // namespace

void panelLinkThread() {
  const int nPrevious = g_nLineFd.exchange(OpenLine(), std::memory_order_acq_rel);
  // One reader and one writer for the process, since both keep state of the line: a later
  // start hands them the new line.
  static std::atomic<bool> s_bThreadsStarted{false};
  if (!s_bThreadsStarted.exchange(true, std::memory_order_acq_rel)) {
    StartDetached(&RxThread);
    StartDetached(&TxThread);
  } else {
    UnwatchLine(nPrevious);
    WatchLine(g_nLineFd.load(std::memory_order_acquire));
  }
  panelSendStartup();
  SleepMs(100);
  panelRequestStatus();
  std::printf("Boot Mode : %d\n", getBootMode());
  std::fflush(stdout);
  SleepMs(100);
  std::printf("Panel Version: %02d.%02d\n", getPanelVersionMajor(), getPanelVersionMinor());
  std::fflush(stdout);
  // Only an image whose header was read whole with the magic is flashed, also into a panel
  // that did not answer.
  const bool bImage = services::servicePeers().links.readPanelFirmwareVersion();
  const bool bDue =
      getBootMode() == kUnknownBootMode || getPanelVersionMajor() < 0 || services::servicePeers().links.isPanelFirmwareNewer();
  if (bDue && bImage)
    FlashPanel();
  else if (bDue)
    std::printf("no panel firmware image in %s: not flashed\n", app::boardPath("/home/root/tmp/m52600_Panel.bin").c_str());
  std::fflush(stdout);
  const int nMode = getBootMode();
  if (nMode == 1 || nMode == 11 || nMode == 13) {
    char szVersion[32];
    std::snprintf(szVersion, sizeof szVersion, "%d%d", services::servicePeers().links.mainSystemVersionMajor(),
                  services::servicePeers().links.mainSystemVersionMinor());
    api::lcd::tempoDataString(szVersion, 4);
    api::lcd::updateLcd();
  }
  panelSendAnalogCommand0(1);
  g_byReady.store(1, std::memory_order_release);
}

void startPanelLink() {
  StartDetached([](void*) -> void* {
    panelLinkThread();
    return nullptr;
  });
}

bool isPanelReady() { return g_byReady.load(std::memory_order_acquire) != 0; }

void panelSend(const uint8_t* pbyBytes, size_t uCount) {
  if (!pbyBytes || uCount == 0) return;
  std::vector<uint8_t>& rv = Pending();
  CByteSpinGuard oGuard(g_byTxLock);
  if (rv.size() + uCount > kPanelPendingCap) {
    g_uDroppedSends.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  rv.insert(rv.end(), pbyBytes, pbyBytes + uCount);
  g_uQueuedBytes.fetch_add(uint32_t(uCount), std::memory_order_relaxed);
}

uint32_t panelDroppedSendCount() { return g_uDroppedSends.load(std::memory_order_relaxed); }

size_t panelPendingBytes() {
  CByteSpinGuard oGuard(g_byTxLock);
  return Pending().size();
}

uint32_t panelQueuedByteCount() { return g_uQueuedBytes.load(std::memory_order_relaxed); }
uint32_t panelWrittenByteCount() { return g_uWrittenBytes.load(std::memory_order_acquire); }

void panelParseInput(const uint8_t* pbyBytes, size_t uCount) {
  for (size_t i = 0; i < uCount; ++i) {
    const uint8_t by = pbyBytes[i];
    if (by & 0x80) {
      g_abyMessage[0] = by;  // a status starts a message; a half message before it is dropped
      g_nPosition = 1;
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

void panelRepostMasterVolume() {
  const int32_t v = g_nLastVolume.load(std::memory_order_relaxed);
  if (v >= 0) Post(ui_core::Message_Analog, 0, uintptr_t(v));
}

void resetPanelParser() {
  g_nPosition = 0;
  g_nLastVolume.store(-1, std::memory_order_relaxed);
  g_nLastX = -1;
  g_nLastY = -1;
}

int getBootMode() { return g_nBootMode.load(std::memory_order_relaxed); }
void setBootMode(int nMode) {
  if (nMode >= 0 && nMode <= 13) g_nBootMode.store(nMode, std::memory_order_relaxed);
}
void resetBootMode() { g_nBootMode.store(kUnknownBootMode, std::memory_order_relaxed); }
bool isSpecialBootMode() { return isSpecialBootMode(getBootMode()); }
bool isSpecialBootMode(int nMode) {
  switch (nMode) {
    case 1:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      return true;
    default:
      return false;
  }
}

int getPanelVersionMajor() { return g_nVersionMajor.load(std::memory_order_relaxed); }
int getPanelVersionMinor() { return g_nVersionMinor.load(std::memory_order_relaxed); }
void setPanelVersionMajor(int n) {
  if (n >= 0 && n <= 127) g_nVersionMajor.store(n, std::memory_order_relaxed);
}
void setPanelVersionMinor(int n) {
  if (n >= 0 && n <= 127) g_nVersionMinor.store(n, std::memory_order_relaxed);
}
void resetPanelVersion() {
  g_nVersionMajor.store(-1, std::memory_order_relaxed);
  g_nVersionMinor.store(-1, std::memory_order_relaxed);
}

const char* panelLinePath() {
  static const std::string s_sPath = LinePath();
  return s_sPath.c_str();
}
