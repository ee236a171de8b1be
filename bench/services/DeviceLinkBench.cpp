// The panel and key-scanner links and the display model: an LCD update with every element
// marked (time and bytes a tick), a rendered text line, both parsers' throughput, and the
// allocations of panelSend once its buffer has room.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/ServiceTables.h"
#include "app/hub/ChordData.h"
#include "services/DeviceTestKit.h"
#include "services/KeyScannerLink.h"
#include "services/PanelCommands.h"
#include "services/PanelLink.h"
#include "support/AllocCounter.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"

namespace {
namespace lcd = api::lcd;

void QuietSeams() {
  services::ServicePeers tPeers = app::programServicePeers();
  services::LinkPeers& t = tPeers.links;
  t.routeKeyboardMidiInput = [](int, const uint8_t*, int) {};
  t.setMasterVolume = [](float) {};
  services::installServicePeers(tPeers);
}

void MarkEverything(int i) {
  lcd::usb(i & 1);
  lcd::usbBlink(i & 1);
  for (int m = 0; m < 11; ++m) lcd::menuDisp(m, i & 1);
  lcd::noteAndEqual(true);
  lcd::tempo(120 + (i & 7));
  lcd::tempoLock(i & 1);
  lcd::beat(4, i & 3);
  lcd::measure(i & 63);
  application::chord::ChordData tChord;
  tChord.root = uint8_t(i % 12);
  tChord.bass = 12;
  tChord.type = 1;
  lcd::chord(tChord);
  lcd::bank(i & 3);
  lcd::styleNumber(i % 1000);
  lcd::soundNumber(i % 1000);
  lcd::cursors(i);
  lcd::keyboardOutline(255);
  lcd::splitPoint(30);
  lcd::nameDisp("Fixture Pop", 1, 1, 0);
  lcd::nameDisp("Grand Piano", 1, 1, 1);
  lcd::nameDispBlink(false);
  lcd::allOnMode(false);
  lcd::soundNameBlink(false);
  lcd::clearAll();
  lcd::batteryLevel(3, false);
}

// A 6-byte LED frame into the transmit buffer, before any link thread or simulator runs (the
// allocation count is the process's); 2500 calls stay below the cap, so every one is appended.
void BM_PanelSendSteadyState(benchmark::State& state) {
  const uint8_t abyFrame[6] = {0xF0, 0x02, 0x0E, 0x01, 0x0D, 0x7F};
  panelSend(abyFrame, sizeof abyFrame);  // the buffer's room exists from the first call
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : state) panelSend(abyFrame, sizeof abyFrame);
  state.counters["allocations"] = double(test::HeapAllocations() - uBefore);
}
BENCHMARK(BM_PanelSendSteadyState)->Iterations(2500);

void BM_UpdateLcdAllMarked(benchmark::State& state) {
  QuietSeams();
  // One link per process, never taken down under its threads; its board folder goes at exit.
  static test::PanelRig* s_poRig = [] {
    test::PanelRig* po = new test::PanelRig();
    static const std::string s_sRoot = app::boardRoot();
    std::atexit([] { std::system(("rm -rf '" + s_sRoot + "'").c_str()); });
    return po;
  }();
  s_poRig->frames();
  MarkEverything(0);
  lcd::updateLcd();
  size_t uBytes = 0;
  for (const auto& f : s_poRig->frames()) uBytes += f.size();
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MarkEverything(++i);
    while (panelPendingBytes() > kPanelPendingCap / 2) sched_yield();  // the line drains 1024 bytes a ms
    state.ResumeTiming();
    lcd::updateLcd();
  }
  state.counters["bytes_a_tick"] = double(uBytes);
}
BENCHMARK(BM_UpdateLcdAllMarked)->Unit(benchmark::kMicrosecond);

void BM_RenderTextLine(benchmark::State& state) {
  uint8_t abyLine[65];
  for (auto _ : state) {
    std::fill(abyLine, abyLine + 65, 0);
    lcd::renderText("Tempo Lock Party Pop", abyLine, 65, 1, 1);
    benchmark::DoNotOptimize(abyLine);
  }
}
BENCHMARK(BM_RenderTextLine);

// Switches, dial turns, volume and joystick readings, a lost byte now and then.
void BM_PanelParser(benchmark::State& state) {
  QuietSeams();
  std::vector<uint8_t> v;
  for (int i = 0; i < 256; ++i) {
    const uint8_t d = uint8_t(i & 0x7F);
    const uint8_t aby[] = {0x80, uint8_t(i % 50), uint8_t(i & 1), 0x90, 0, 1, 0xA0, d, 0, 0xA1, d, 3, 0xA2, uint8_t(127 - d), 0};
    v.insert(v.end(), aby, aby + sizeof aby);
    if (i % 16 == 0) v.push_back(0x11);
  }
  for (auto _ : state) panelParseInput(v.data(), v.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}
BENCHMARK(BM_PanelParser);

// Notes (key marks off, as in the key-test modes), active sensing, the pedal and the battery.
void BM_KeyScannerParser(benchmark::State& state) {
  QuietSeams();
  setBootMode(9);
  std::vector<uint8_t> v;
  for (int i = 0; i < 256; ++i) {
    const uint8_t n = uint8_t(36 + i % 61);
    const uint8_t aby[] = {0x90, n, 100, 0xFE, 0x80, n, 64, 0xE0, uint8_t(i & 0x7F), 1, 0xC0, 0x06};
    v.insert(v.end(), aby, aby + sizeof aby);
  }
  for (auto _ : state) keyScannerParseInput(v.data(), v.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}
BENCHMARK(BM_KeyScannerParser);

}  // namespace
