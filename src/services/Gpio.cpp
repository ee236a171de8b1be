/*
 * Drives GPIO lines through sysfs and mutes the amplifier to suit the headphone jack. Directions
 * and output values are written by shell echo, while values are read directly. phonesWatchPass
 * polls the jack, stores its state and sets the mute under the amplifier lock; other threads read
 * that state or ask for a refresh through atomics.
 */
#include "services/Gpio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdint>
#include <string>

#include "app/BoardRoot.h"
#include "services/PanelLink.h"
#include "services/ServicePeers.h"
#include "services/ShellCommand.h"
#include "services/UiCalls.h"

namespace {
constexpr int kHeadphoneDetectGpio = 23;
constexpr int kAudioInDetectGpio = 115;

std::atomic<uint8_t> g_byPhonesPlugged{0};
std::atomic<uint8_t> g_byRefreshRequest{0};
std::mutex g_oDigitalAmpLock;

std::string GpioFile(int nGpio, const char* pszLeaf) {
  return app::boardPath(("/sys/class/gpio/gpio" + std::to_string(nGpio) + "/" + pszLeaf).c_str());
}

void EchoInto(const char* pszWord, const std::string& sFile) {
  runShellCommand(("echo " + std::string(pszWord) + " > " + shellQuote(sFile)).c_str());
}
}  // namespace

namespace api {
namespace gpio {

// Lines are numbered from 0: a negative number names no line and touches no file.
void set(int gpio, State value) {
  if (gpio < 0) return;
  // The direction goes first, because sysfs refuses a value for a line that is an input.
  EchoInto("out", GpioFile(gpio, "direction"));
  EchoInto(value != 0 ? "1" : "0", GpioFile(gpio, "value"));
}

int get(int gpio) {
  if (gpio < 0) return gpioUnknown;
  // Reading turns the line into an input, so a line driven by set stops being driven.
  EchoInto("in", GpioFile(gpio, "direction"));
  const int nFd = open(GpioFile(gpio, "value").c_str(), O_RDONLY | O_CLOEXEC);
  if (nFd < 0) return gpioUnknown;
  char achValue[8];
  ssize_t nRead;
  do {
    nRead = read(nFd, achValue, sizeof achValue);
  } while (nRead < 0 && errno == EINTR);
  close(nFd);
  // An empty or failed read counts as Lo; gpioUnknown is kept for a negative number or a file that
  // does not open.
  return nRead > 0 && achValue[0] == '1' ? Hi : Lo;
}

// Takes the lock itself. A caller already holding it must use digitalAmpMuteLocked, since the
// mutex is not recursive.
void digitalAmpMute(bool mute) {
  const std::unique_lock<std::mutex> oLock = lockDigitalAmp();
  digitalAmpMuteLocked(mute);
}

}  // namespace gpio
}  // namespace api

std::unique_lock<std::mutex> lockDigitalAmp() { return std::unique_lock<std::mutex>(g_oDigitalAmpLock); }

int digitalAmpMuteLocked(bool mute) {
  return runShellCommand(mute ? "i2cset -f -y 1 0x2a 0x06 0x03" : "i2cset -f -y 1 0x2a 0x06 0x00");
}

void exportGpios() {
  // The results are ignored, so a line that was exported before does not stop the loop.
  for (int nGpio : {kHeadphoneDetectGpio, kAudioInDetectGpio})
    EchoInto(std::to_string(nGpio).c_str(), app::boardPath("/sys/class/gpio/export"));
}

int isPhonesPlugged() { return g_byPhonesPlugged.load(std::memory_order_relaxed); }

void requestPhonesRefresh() { g_byRefreshRequest.store(1, std::memory_order_release); }

void phonesWatchPass() {
  // An unreadable line counts as unplugged.
  const uint8_t byPlugged = api::gpio::get(kHeadphoneDetectGpio) == api::gpio::Hi ? 1 : 0;
  if (byPlugged != g_byPhonesPlugged.load(std::memory_order_relaxed) ||
      g_byRefreshRequest.load(std::memory_order_acquire) != 0) {
    // Cleared before the mute is worked out, so a request that arrives during the slow command is
    // left for the next pass.
    g_byRefreshRequest.store(0, std::memory_order_relaxed);
    // Stored before the amplifier lock is taken: a preset change holding the lock either sees the
    // new state or is followed by this pass's mute. In special boot mode only the state changes.
    g_byPhonesPlugged.store(byPlugged, std::memory_order_relaxed);
    if (!isSpecialBootMode()) api::gpio::digitalAmpMute(byPlugged != 0 || services::uiCalls().isSpeakerOff());
  }
  services::servicePeers().links.checkMidiClockLost();
}

void phonesMonitorThread() {
  for (;;) {
    phonesWatchPass();
    usleep(500000);
  }
}

void resetPhonesWatch() {
  g_byPhonesPlugged.store(0, std::memory_order_relaxed);
  g_byRefreshRequest.store(0, std::memory_order_relaxed);
}
