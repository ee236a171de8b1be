// The host board beside the instrument: both simulators behind <root>/dev/ttymxc2 (panel) and
// <root>/dev/ttymxc1 (key scanner), taking the console's commands (Console.h, "help") one a
// line on <root>/host/board.in; the panel keeps the display as text in <root>/host/screen.txt.
//   hostboard --board-root DIR [--boot-mode N] [--panel-version MAJOR MINOR] [--silent-panel]
//             [--instrument BUILD_DIR [--emulator COMMAND]] [--console | --script FILE | --calls FILE]
// Alone it prints each panel frame and each key-scanner command byte, until SIGINT, SIGTERM
// or "quit". --instrument starts BUILD_DIR/m52600 on the folder (its output in DIR/out.txt)
// and, once its script driver answers, takes the commands of the terminal or a here-document
// (--console, the display printed when it changes), of a file (--script: the demonstration),
// or sends each line of a file through the script driver and prints the replies (--calls).
// Then it ends the instrument with "__quit" (a signal ends it the same way, killing it when
// it does not end), prints the display, where the sound is and how the instrument ended, and
// exits with the instrument's status (128 + the signal's number after a signal).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "alsa-sink/SinkWave.h"
#include "hostboard/Console.h"
#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"

namespace {

volatile sig_atomic_t g_nSignal = 0;
void OnSignal(int nSignal) { g_nSignal = nSignal; }

constexpr int kReadyTimeoutMs = 180000;  // a start under an emulator or a sanitizer is slow
constexpr int kQuitTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 3000;     // after a signal
constexpr int64_t kSettleNs = 150000000;  // the display printed once it holds still this long

int Usage() {
  std::fprintf(stderr,
               "usage: hostboard --board-root DIR [--boot-mode N] [--panel-version MAJOR MINOR] [--silent-panel]\n"
               "                 [--instrument BUILD_DIR [--emulator COMMAND]] [--console | --script FILE | --calls FILE]\n");
  return 2;
}

struct SOptions {
  std::string root, build, emulator, script, calls;
  bool console = false;
  hostboard::PanelSimulator::Options panel;
};

bool Parse(int nArgc, char** ppszArgv, SOptions& rt) {
  for (int i = 1; i < nArgc; ++i) {
    const std::string s = ppszArgv[i];
    const bool bValue = i + 1 < nArgc;
    if (s == "--board-root" && bValue) rt.root = ppszArgv[++i];
    else if (s == "--boot-mode" && bValue) rt.panel.bootMode = std::atoi(ppszArgv[++i]);
    else if (s == "--panel-version" && i + 2 < nArgc) {
      rt.panel.versionMajor = std::atoi(ppszArgv[++i]);
      rt.panel.versionMinor = std::atoi(ppszArgv[++i]);
    } else if (s == "--silent-panel") rt.panel.silent = true;
    else if (s == "--instrument" && bValue) rt.build = ppszArgv[++i];
    else if (s == "--emulator" && bValue) rt.emulator = ppszArgv[++i];
    else if (s == "--console") rt.console = true;
    else if (s == "--script" && bValue) rt.script = ppszArgv[++i];
    else if (s == "--calls" && bValue) rt.calls = ppszArgv[++i];
    else return false;
  }
  const int nInputs = int(rt.console) + int(!rt.script.empty()) + int(!rt.calls.empty());
  return !rt.root.empty() && nInputs <= 1 && (rt.calls.empty() || !rt.build.empty());
}

// Lines from a descriptor (the terminal, board.in) or a file read at once (the script). A
// source waits after "wait" and "waitled" before its next line.
struct SSource {
  int fd = -1;
  std::string pending;
  bool ended = false;
  bool echo = false;  // each line printed before it runs (a here-document's, for its log)
  hostboard::Console::SNext next;

  void take() {
    char ach[4096];
    const ssize_t n = read(fd, ach, sizeof ach);
    if (n > 0) pending.append(ach, size_t(n));
    else if (n == 0) ended = true;
  }
  bool waiting() const {
    if (next.resumeNs == 0 || hostboard::monotonicNs() >= next.resumeNs) return false;
    return !next.until || !next.until();
  }
  // Runs the lines that are whole until one waits; false after "quit".
  bool runLines(hostboard::Console& roConsole) {
    if (ended && !pending.empty() && pending.back() != '\n') pending += '\n';
    for (size_t uEnd; !waiting() && (uEnd = pending.find('\n')) != std::string::npos;) {
      const std::string sLine = pending.substr(0, uEnd);
      pending.erase(0, uEnd + 1);
      if (echo && sLine.find_first_not_of(" \t\r") != std::string::npos) std::printf("> %s\n", sLine.c_str());
      next = roConsole.run(sLine);
      if (next.quit) return false;
    }
    return true;
  }
  bool done() const { return ended && pending.empty() && !waiting(); }
};

std::string ReadFile(const std::string& sPath, bool& rbOk) {
  std::ifstream oIn(sPath, std::ios::binary);
  rbOk = bool(oIn);
  std::ostringstream oText;
  oText << oIn.rdbuf();
  return oText.str();
}

// Sends each line of the file (but blank ones and "--" comments) through the script driver
// and prints it with its reply; false when one gets none.
bool RunCalls(hostboard::InstrumentRun& roRun, const std::string& sText) {
  std::istringstream oIn(sText);
  for (std::string sLine; std::getline(oIn, sLine) && !g_nSignal;) {
    if (sLine.empty() || sLine.compare(0, 2, "--") == 0) continue;
    const std::string sReply = roRun.call(sLine, kQuitTimeoutMs);
    std::printf("> %s\n< %s\n", sLine.c_str(), sReply.c_str());
    if (sReply.empty()) {
      std::printf("[run] no reply to: %s\n", sLine.c_str());
      return false;
    }
  }
  return true;
}

// Waits until the script driver answers; false when the program ended or a signal came first.
bool WaitUntilUp(hostboard::InstrumentRun& roRun) {
  if (!roRun.send("return true")) return false;
  const int64_t nStart = hostboard::monotonicNs();
  std::string sReply;
  while (!g_nSignal && roRun.running()) {
    if (roRun.reply(sReply, 100)) {
      std::printf("[run] the instrument is up after %.1f s\n", double(hostboard::monotonicNs() - nStart) / 1e9);
      return true;
    }
    if (hostboard::monotonicNs() - nStart > int64_t(kReadyTimeoutMs) * 1000000) {
      std::printf("[run] the instrument's script driver did not answer within %d s\n", kReadyTimeoutMs / 1000);
      return false;
    }
  }
  return false;
}

void PrintTail(const std::string& sFile, size_t uLines) {
  bool bOk = false;
  const std::string sText = ReadFile(sFile, bOk);
  size_t uAt = sText.size();
  for (size_t u = 0; u <= uLines && uAt > 0; ++u) uAt = sText.rfind('\n', uAt - 1);
  std::printf("[run] the end of %s:\n%s", sFile.c_str(), sText.substr(uAt == std::string::npos ? 0 : uAt + 1).c_str());
}

void PrintSound(const std::string& sRoot) {
  const std::string sFolder = sRoot + "/var/audio/";
  const double fSeconds = double(sinkwave::framesIn(sFolder + "pcm-0-0.wav")) / sinkwave::kRate;
  std::printf("[run] the sound: %spcm-0-0.wav (%.1f s, the main output) and pcm-1-0.wav (the second output)\n",
              sFolder.c_str(), fSeconds);
}

}  // namespace

int main(int nArgc, char** ppszArgv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SOptions tOptions;
  if (!Parse(nArgc, ppszArgv, tOptions)) return Usage();
  const std::string& sRoot = tOptions.root;
  const bool bRunsInstrument = !tOptions.build.empty();
  const bool bPrintsFrames = !bRunsInstrument && !tOptions.console && tOptions.script.empty();
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  signal(SIGHUP, OnSignal);
  signal(SIGPIPE, SIG_IGN);

  std::string sScript;
  if (!tOptions.script.empty() || !tOptions.calls.empty()) {
    bool bOk = false;
    sScript = ReadFile(tOptions.script.empty() ? tOptions.calls : tOptions.script, bOk);
    if (!bOk) {
      std::fprintf(stderr, "hostboard: cannot read %s\n", (tOptions.script + tOptions.calls).c_str());
      return 2;
    }
  }

  tOptions.panel.keepFrames = false;
  hostboard::PanelSimulator oPanel(sRoot, tOptions.panel);
  hostboard::KeyScannerSimulator oKeys(sRoot, {});
  if (!oPanel.ok() || !oKeys.ok()) {
    std::fprintf(stderr, "hostboard: %s%s\n", oPanel.error().c_str(), oKeys.error().c_str());
    return 1;
  }
  if (bPrintsFrames)
    oPanel.onFrame([](const std::vector<uint8_t>& v) { std::printf("[panel] %s\n", hostboard::PanelSimulator::hex(v).c_str()); });
  const std::string sFifo = sRoot + "/host/board.in";
  mkdir((sRoot + "/host").c_str(), 0755);
  mkfifo(sFifo.c_str(), 0644);
  SSource tBoardIn;
  tBoardIn.fd = open(sFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  std::printf("[hostboard] panel %s/dev/ttymxc2, key scanner %s/dev/ttymxc1, commands on %s, screen in %s/host/screen.txt\n",
              sRoot.c_str(), sRoot.c_str(), sFifo.c_str(), sRoot.c_str());

  std::unique_ptr<hostboard::InstrumentRun> poRun;
  bool bUp = true;
  if (bRunsInstrument) {
    poRun.reset(new hostboard::InstrumentRun(sRoot, tOptions.build, tOptions.emulator));
    if (!poRun->start({}, true)) {
      std::fprintf(stderr, "hostboard: cannot start %s/m52600\n", tOptions.build.c_str());
      return 1;
    }
    std::printf("[run] the instrument starts (pid %d, its output in %s)\n", int(poRun->pid()), poRun->outputFile().c_str());
    bUp = WaitUntilUp(*poRun);
  }
  hostboard::Console oConsole(oPanel, oKeys, poRun.get(), stdout);

  bool bCallsOk = true;
  if (bUp && !tOptions.calls.empty()) bCallsOk = RunCalls(*poRun, sScript);

  SSource tInput;  // the terminal, a here-document or the script
  if (tOptions.console) {
    tInput.fd = STDIN_FILENO;
    tInput.echo = !isatty(STDIN_FILENO);
    oConsole.followDisplay(true);
    if (!tInput.echo) std::printf("[console] commands one a line (\"help\" lists them, \"quit\" ends)\n");
  } else if (!tOptions.script.empty()) {
    tInput.pending = sScript;
    tInput.ended = true;
  }
  const bool bHasInput = tOptions.console || !tOptions.script.empty();
  uint64_t uScreenRevision = 0;
  int64_t nScreenChangedNs = 0;
  size_t uSeen = 0;
  bool bQuit = !bUp || !tOptions.calls.empty();
  while (!bQuit && !g_nSignal) {
    pollfd atPoll[2] = {{tBoardIn.fd, POLLIN, 0}, {bHasInput ? tInput.fd : -1, POLLIN, 0}};
    if (poll(atPoll, 2, 20) > 0) {
      if (atPoll[0].revents & POLLIN) tBoardIn.take();
      if (atPoll[1].revents & (POLLIN | POLLHUP)) tInput.take();
    }
    oConsole.tick();
    bQuit = !tBoardIn.runLines(oConsole) || (bHasInput && (!tInput.runLines(oConsole) || tInput.done()));
    if (bPrintsFrames) {
      const hostboard::KeyScannerLog tLog = oKeys.log();
      for (; uSeen < tLog.received.size(); ++uSeen) std::printf("[keyscanner] %02X\n", tLog.received[uSeen]);
    }
    const uint64_t uRevision = oPanel.screen().revision();
    if (uRevision != uScreenRevision) {
      uScreenRevision = uRevision;
      nScreenChangedNs = hostboard::monotonicNs();
    } else if (oConsole.followsDisplay() && hostboard::monotonicNs() - nScreenChangedNs > kSettleNs) {
      oConsole.printIfChanged();
    }
    if (poRun && !poRun->running()) {
      std::printf("[run] the instrument ended by itself\n");
      PrintTail(poRun->outputFile(), 20);
      bQuit = true;
    }
  }
  if (!poRun) return 0;

  const int nSignal = g_nSignal;
  if (nSignal) std::printf("[run] %s: ending the instrument (pid %d)\n", strsignal(nSignal), int(poRun->pid()));
  if (!bUp && poRun->running()) PrintTail(poRun->outputFile(), 20);
  const pid_t nPid = poRun->pid();
  const int nStatus = poRun->quit(nSignal ? kStopTimeoutMs : kQuitTimeoutMs);
  std::printf("[run] the display:\n%s", oConsole.screen().c_str());
  PrintSound(sRoot);
  std::printf("[run] the instrument (pid %d) ended with %s\n", int(nPid), poRun->endText().c_str());
  if (nSignal) return 128 + nSignal;
  if (!bCallsOk || !bUp) return 1;
  return nStatus >= 0 ? nStatus : 1;
}
