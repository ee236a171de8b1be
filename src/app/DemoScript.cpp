#include "app/DemoScript.h"

#include <atomic>
#include <cstdio>

#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "app/EnginePump.h"
#include "app/Startup.h"

namespace app {
namespace {

std::atomic<uint8_t> g_byScriptRunning{1};

constexpr int64_t kBarMs = 2000;  // 4/4 at 120 BPM, the fixture's tempo
// A chord is taken just before the bar line it starts, in the fixture's rest before the line.
constexpr int64_t kChordLeadMs = 80;

// C, F and G major, one bar each, in the lower part's range.
const uint8_t kaabyChords[][3] = {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}};

void Send(uint8_t byStatus, uint8_t byData1, uint8_t byData2) {
  const uint8_t abyMessage[3] = {byStatus, byData1, byData2};
  midiInDataCallback(MIM_DATA, abyMessage);
}

int64_t NowMs() { return services().clock->monotonicNs() / 1000000; }

void SleepUntil(int64_t nAtMs) {
  for (int64_t nNow = NowMs(); nNow < nAtMs; nNow = NowMs()) services().clock->sleepMs(int(nAtMs - nNow));
}

void Hold(const uint8_t (&rkabyKeys)[3], bool bOn) {
  for (uint8_t byKey : rkabyKeys) Send(bOn ? 0x90 : 0x80, byKey, bOn ? 100 : 64);
}

}  // namespace

bool DemoScript::isScriptRunning() { return g_byScriptRunning.load(std::memory_order_acquire) != 0; }

void DemoScript::luaThreadMain() {
  setApplicationReady();
  play();
  g_byScriptRunning.store(0, std::memory_order_release);
  requestEnginePumpStop();
}

void DemoScript::play() {
  // The engine's input port exists once the pump runs (never in the special boot modes).
  while (!isEnginePumpRunning()) {
    if (isSpecialBootMode()) return;
    services().clock->sleepMs(2);
  }
  std::printf("[Demo] style 0, then C, F and G a bar each\n");
  const int64_t nStart = NowMs();
  requestStylePerformance(0);
  SleepUntil(nStart + 40);
  Hold(kaabyChords[0], true);
  SleepUntil(nStart + 100);
  Send(0xB5, 0x52, 0x7F);  // start
  const int64_t nFirstBar = nStart + 100;
  const size_t uChords = sizeof kaabyChords / sizeof kaabyChords[0];
  for (size_t i = 1; i < uChords; ++i) {
    SleepUntil(nFirstBar + int64_t(i) * kBarMs - kChordLeadMs);
    Hold(kaabyChords[i - 1], false);
    Hold(kaabyChords[i], true);
  }
  SleepUntil(nFirstBar + int64_t(uChords) * kBarMs - kChordLeadMs);
  Send(0xB5, 0x52, 0x3F);  // stop
  Hold(kaabyChords[uChords - 1], false);
  SleepUntil(NowMs() + 300);
  std::printf("[Demo] done\n");
}

DemoScript& demoScript() {
  static DemoScript* s_po = new DemoScript();
  return *s_po;
}

}  // namespace app
