// The host board beside the instrument: both simulators behind <root>/dev/ttymxc2 (panel) and
// <root>/dev/ttymxc1 (key scanner) until SIGINT, SIGTERM or "quit". Each panel frame and each
// key-scanner command byte is printed, and the screen is kept in <root>/host/screen.txt;
// commands arrive one a line on <root>/host/board.in:
//   key NOTE VELOCITY | keyoff NOTE | switch ID 0|1 | dial ID DELTA | slider 0..16383
//   joyx 0..16383 | joyy 0..16383 | pedal 0..16383 | battery 0..16383 | dcjack 0|1 | power 0|1
//   poweroff (the key scanner's FC: the instrument runs its power-off sequence) | quit
//   hostboard --board-root DIR [--boot-mode N] [--panel-version MAJOR MINOR] [--silent-panel]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"

namespace {
volatile sig_atomic_t g_bQuit = 0;
void OnSignal(int) { g_bQuit = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: hostboard --board-root DIR [--boot-mode N] [--panel-version MAJOR MINOR] [--silent-panel]\n");
  return 2;
}

// One command line; false for "quit".
bool Run(const std::string& sLine, hostboard::PanelSimulator& roPanel, hostboard::KeyScannerSimulator& roKeys) {
  std::istringstream oIn(sLine);
  std::string sWord;
  int a = 0, b = 0;
  oIn >> sWord >> a >> b;
  if (sWord == "quit") return false;
  if (sWord == "key") roKeys.keyOn(a, b);
  else if (sWord == "keyoff") roKeys.keyOff(a);
  else if (sWord == "switch") roPanel.pressSwitch(a, b != 0);
  else if (sWord == "dial") roPanel.turnDial(a, b);
  else if (sWord == "slider") roPanel.moveSlider(a);
  else if (sWord == "joyx") roPanel.moveJoystickX(a);
  else if (sWord == "joyy") roPanel.moveJoystickY(a);
  else if (sWord == "pedal") roKeys.pedal(a);
  else if (sWord == "battery") roKeys.battery(a);
  else if (sWord == "dcjack") roKeys.dcJack(a);
  else if (sWord == "power") roKeys.power(a != 0);
  else if (sWord == "poweroff") roKeys.sendRaw({0xFC});
  else if (!sWord.empty()) std::printf("[hostboard] unknown command: %s\n", sLine.c_str());
  return true;
}
}  // namespace

int main(int nArgc, char** ppszArgv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string sRoot;
  hostboard::PanelSimulator::Options tPanel;
  for (int i = 1; i < nArgc; ++i) {
    const std::string s = ppszArgv[i];
    if (s == "--board-root" && i + 1 < nArgc) sRoot = ppszArgv[++i];
    else if (s == "--boot-mode" && i + 1 < nArgc) tPanel.bootMode = std::atoi(ppszArgv[++i]);
    else if (s == "--panel-version" && i + 2 < nArgc) {
      tPanel.versionMajor = std::atoi(ppszArgv[++i]);
      tPanel.versionMinor = std::atoi(ppszArgv[++i]);
    } else if (s == "--silent-panel") tPanel.silent = true;
    else return Usage();
  }
  if (sRoot.empty()) return Usage();
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  hostboard::PanelSimulator oPanel(sRoot, tPanel);
  hostboard::KeyScannerSimulator oKeys(sRoot, {});
  if (!oPanel.ok() || !oKeys.ok()) {
    std::fprintf(stderr, "hostboard: %s%s\n", oPanel.error().c_str(), oKeys.error().c_str());
    return 1;
  }
  oPanel.onFrame([](const std::vector<uint8_t>& v) { std::printf("[panel] %s\n", hostboard::PanelSimulator::hex(v).c_str()); });
  const std::string sFifo = sRoot + "/host/board.in";
  mkdir((sRoot + "/host").c_str(), 0755);
  mkfifo(sFifo.c_str(), 0644);
  const int nFifo = open(sFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  std::printf("[hostboard] panel %s/dev/ttymxc2, key scanner %s/dev/ttymxc1, commands on %s, screen in %s/host/screen.txt\n",
              sRoot.c_str(), sRoot.c_str(), sFifo.c_str(), sRoot.c_str());
  std::string sPending;
  size_t uSeen = 0;
  auto PrintKeyScannerBytes = [&] {
    const hostboard::KeyScannerLog tLog = oKeys.log();
    for (; uSeen < tLog.received.size(); ++uSeen) std::printf("[keyscanner] %02X\n", tLog.received[uSeen]);
  };
  while (!g_bQuit) {
    pollfd tPoll{nFifo, POLLIN, 0};
    if (nFifo >= 0 && poll(&tPoll, 1, 20) > 0) {
      char ach[256];
      const ssize_t n = read(nFifo, ach, sizeof ach);
      if (n > 0) sPending.append(ach, size_t(n));
      size_t uEnd;
      while ((uEnd = sPending.find('\n')) != std::string::npos) {
        const std::string sLine = sPending.substr(0, uEnd);
        sPending.erase(0, uEnd + 1);
        if (!Run(sLine, oPanel, oKeys)) g_bQuit = 1;
      }
    } else if (nFifo < 0) {
      usleep(20000);
    }
    PrintKeyScannerBytes();
  }
  PrintKeyScannerBytes();
  return 0;
}
