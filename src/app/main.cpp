#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <thread>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/EngineCallbacks.h"

// The instrument's entry. On the board it takes no arguments; on the host,
// "--board-root DIR" names the folder that stands in for the board's file system.
//
// Runs the engine pump for a few seconds: starts the engine with its built-in configuration
// through the host port, plays a chord on channel 1 (the lower part, for chord recognition),
// ticks every 2 ms and prints every whole message the engine produces, then stops.
namespace {
constexpr unsigned kRunMs = 3000;
constexpr unsigned kTickMs = 2;

void PutMessage(CKernelHostPort& roPort, BYTE byStatus, BYTE by1, BYTE by2) {
  roPort.PutMidiInByte(byStatus);
  roPort.PutMidiInByte(by1);
  roPort.PutMidiInByte(by2);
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
}  // namespace

int main(int, char**) {
  std::printf("[Main] m52600 starting\n");
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  roPort.Start(chordVariationResources);
  if (!roPort.IsStarted()) {
    std::printf("[Main] engine did not start\n");
    return 1;
  }
  std::printf("[Main] engine started, pumping every %u ms for %u ms\n", kTickMs, kRunMs);
  const auto tStart = std::chrono::steady_clock::now();
  unsigned uMessages = 0;
  for (unsigned uMs = kTickMs; uMs <= kRunMs; uMs += kTickMs) {
    std::this_thread::sleep_until(tStart + std::chrono::milliseconds(uMs));
    if (uMs == 100) {
      for (BYTE byKey : {48, 52, 55}) PutMessage(roPort, 0x90, byKey, 100);
    } else if (uMs == 1500) {
      for (BYTE byKey : {48, 52, 55}) PutMessage(roPort, 0x80, byKey, 64);
    }
    roPort.Tick(uMs);
    uMessages += DrainAndPrint(roPort, uMs);
  }
  roPort.Stop();
  std::printf("[Main] engine stopped after %u ms, %u MIDI message(s) out\n", kRunMs, uMessages);
  return 0;
}
