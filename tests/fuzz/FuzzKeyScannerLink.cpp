// Bytes from the key scanner's line, in reads of the size byte 0 gives (1 to 128, as the link
// reads up to 128), through the link's frame parser with every seam it calls counting. The
// parser must end every input able to read on: at most one message per three bytes reaches
// the seams, power-off sequences run one at a time, and a note frame after the input arrives
// whole and alone.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

#include "app/ServiceTables.h"
#include "fuzz/LinkFuzz.h"
#include "services/ServicePeers.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"

namespace {

std::atomic<uint32_t> g_uCalls{0};     // every seam call but the power-off's
std::atomic<int> g_nPowerOffs{0};      // sequences running now
std::atomic<int> g_nMostPowerOffs{0};  // the most ever running at once
uint8_t g_abyLastHub[3];
int g_nLastHubLength = 0;

void Count() { g_uCalls.fetch_add(1, std::memory_order_relaxed); }

void Install() {
  services::ServicePeers tPeers = app::programServicePeers();
  services::LinkPeers& t = tPeers.links;
  t.routeKeyboardMidiInput = [](int, const uint8_t* pkby, int n) {
    Count();
    g_nLastHubLength = n;
    std::memcpy(g_abyLastHub, pkby, n < 3 ? size_t(n) : 3u);
  };
  t.isDemoMode = [] { return 0; };
  t.isQuarterTonePedalMode = [] { return false; };
  t.setKeyScannerVersion = [](int, int) { Count(); };
  t.setBatteryLevel = [](int) { Count(); };
  t.setDcJack = [](int) { Count(); };
  t.pedalDataInput = [](int) { Count(); };
  t.powerOff = [] {
    const int n = g_nPowerOffs.fetch_add(1) + 1;
    if (n > g_nMostPowerOffs.load()) g_nMostPowerOffs.store(n);
    g_nPowerOffs.fetch_sub(1);
  };
  services::installServicePeers(tPeers);
}

void Check(bool bHolds, const char* pszWhat) { fuzz::Check(bHolds, "key-scanner link", pszWhat); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  static const bool s_bInstalled = (Install(), true);
  (void)s_bInstalled;
  if (uSize == 0) return 0;
  resetKeyScannerParser();
  g_uCalls.store(0);
  fuzz::FeedInReads(pkbyData, uSize, &keyScannerParseInput);
  Check(g_uCalls.load() <= (uSize - 1) / 3, "more messages than frames");
  Check(panelPendingBytes() <= kPanelPendingCap, "the key marks passed the panel's buffer");

  // The line reads on: a note frame after anything arrives whole, and nothing else with it.
  g_uCalls.store(0);
  const uint8_t kabyNote[3] = {0x90, 0x3C, 0x64};
  keyScannerParseInput(kabyNote, sizeof kabyNote);
  Check(g_uCalls.load() == 1 && g_nLastHubLength == 3 && std::memcmp(g_abyLastHub, kabyNote, 3) == 0,
        "a note frame after the input was not read");

  // A power-off started by the input ends before the next input; never two at once.
  while (isKeyScannerPowerOffRunning()) std::this_thread::yield();
  Check(g_nMostPowerOffs.load() <= 1, "two power-off sequences at once");
  return 0;
}
