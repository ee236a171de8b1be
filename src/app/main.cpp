#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/ChordVariationResources.h"
#include "app/DiagnosticsDrain.h"
#include "app/EngineCallbacks.h"

// The instrument's entry. On the board it takes no arguments; on the host,
// "--board-root DIR" names the folder that stands in for the board's file system.
//
// Loads the chord-variation files from the preset folder, starts the engine with them through
// the host port, selects the first style, starts it and plays a scripted chord sequence on
// channel 1 (the lower part, for chord recognition) for a few seconds of 2 ms pump ticks,
// printing every whole message the engine produces; then stops the style and the engine.
namespace {
constexpr unsigned kRunMs = 6000;
constexpr unsigned kTickMs = 2;
constexpr const char* kPresetFolder = "/home/root/tmp/";

struct SChordStep {
  unsigned m_uAtMs;
  BYTE m_abyKeys[3];
};
// C, F, G, A minor, C: one chord a bar at 120 BPM, the first just after the start.
const SChordStep kaChords[] = {
    {200, {48, 52, 55}}, {2200, {53, 57, 60}}, {3200, {55, 59, 62}}, {4200, {57, 60, 64}}, {5200, {48, 52, 55}},
};

void PutMessage(CKernelHostPort& roPort, BYTE byStatus, BYTE by1) {
  roPort.PutMidiInByte(byStatus);
  roPort.PutMidiInByte(by1);
}
void PutMessage(CKernelHostPort& roPort, BYTE byStatus, BYTE by1, BYTE by2) {
  PutMessage(roPort, byStatus, by1);
  roPort.PutMidiInByte(by2);
}

// Releases the chord held before and holds the step's keys.
void PlayChord(CKernelHostPort& roPort, const SChordStep* pkPrevious, const SChordStep& rkStep) {
  if (pkPrevious)
    for (BYTE byKey : pkPrevious->m_abyKeys) PutMessage(roPort, 0x80, byKey, 64);
  for (BYTE byKey : rkStep.m_abyKeys) PutMessage(roPort, 0x90, byKey, 100);
}

// Takes whole messages as the application's output port does; lone bytes are dropped.
unsigned DrainAndPrint(CKernelHostPort& roPort, unsigned uNowMs) {
  unsigned uMessages = 0;
  while (roPort.GetMidiOutCount() > 0) {
    const BYTE byStatus = BYTE(roPort.GetMidiOutByte());
    int nData = -1;
    if (byStatus >= 0xC0 && byStatus <= 0xDF) nData = 1;
    else if (byStatus >= 0x80 && byStatus <= 0xEF) nData = 2;
    else if (byStatus == 0xF8 || (byStatus >= 0xFA && byStatus <= 0xFC)) nData = 0;
    if (nData < 0 || roPort.GetMidiOutCount() < nData) continue;
    BYTE aby[2] = {0, 0};
    for (int i = 0; i < nData; ++i) aby[i] = BYTE(roPort.GetMidiOutByte());
    std::printf("[Main] %5u ms MIDI out: %02X", uNowMs, byStatus);
    for (int i = 0; i < nData; ++i) std::printf(" %02X", aby[i]);
    std::printf("\n");
    ++uMessages;
  }
  return uMessages;
}

// "/" on the board; the --board-root folder on the host.
bool ParseArguments(int nArgc, char** ppszArgv, std::string& rsRoot) {
  rsRoot = "";
  for (int i = 1; i < nArgc; ++i) {
    if (std::strcmp(ppszArgv[i], "--board-root") == 0 && i + 1 < nArgc) {
      rsRoot = ppszArgv[++i];
      while (!rsRoot.empty() && rsRoot.back() == '/') rsRoot.pop_back();
    } else {
      std::printf("usage: m52600 [--board-root DIR]\n");
      return false;
    }
  }
  return true;
}
}  // namespace

int main(int nArgc, char** ppszArgv) {
  std::string sRoot;
  if (!ParseArguments(nArgc, ppszArgv, sRoot)) return 2;
  std::printf("[Main] m52600 starting\n");
  const std::string sFolder = sRoot + kPresetFolder;
  api::chordVariation::initializeChordVariation();
  for (const char* pszFile : {"TM-62_defaultCV.bin", "TM-62_extraCV.bin"}) {
    const std::string sPath = sFolder + pszFile;
    const int nRows = api::chordVariation::appendChordVariationResource(sPath.c_str());
    std::printf("[Main] %s: %d style(s)\n", sPath.c_str(), nRows);
  }

  app::installEngineHooks();
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  app::DiagnosticsDrain oDiagnostics(roPort);
  roPort.Start(chordVariationResources);
  if (!roPort.IsStarted()) {
    std::printf("[Main] engine did not start\n");
    return 1;
  }
  std::printf("[Main] engine started with %u style(s), pumping every %u ms for %u ms\n",
              unsigned(chordVariationResources.m_dwEntryCount), kTickMs, kRunMs);
  // Style 0 (row 0, column 0) on channel 6, then the start command.
  PutMessage(roPort, 0xB5, 0x00, 0x00);
  PutMessage(roPort, 0xC5, 0x00);
  PutMessage(roPort, 0xB5, 0x52, 0x7F);

  const auto tStart = std::chrono::steady_clock::now();
  unsigned uMessages = 0;
  const SChordStep* pkHeld = nullptr;
  for (unsigned uMs = kTickMs; uMs <= kRunMs; uMs += kTickMs) {
    std::this_thread::sleep_until(tStart + std::chrono::milliseconds(uMs));
    for (const SChordStep& rkStep : kaChords) {
      if (rkStep.m_uAtMs != uMs) continue;
      PlayChord(roPort, pkHeld, rkStep);
      pkHeld = &rkStep;
    }
    if (uMs == kRunMs - 200) PutMessage(roPort, 0xB5, 0x52, 0x3F);  // stop
    roPort.Tick(uMs);
    uMessages += DrainAndPrint(roPort, uMs);
  }
  roPort.Stop();
  std::printf("[Main] engine stopped after %u ms, %u MIDI message(s) out\n", kRunMs, uMessages);
  return 0;
}
