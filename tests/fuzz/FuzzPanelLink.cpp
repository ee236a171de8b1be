// Bytes from the front panel's line, in reads of the size byte 0 gives (1 to 128), through the
// link's receive parser with every seam it calls counting. The parser must end every input
// able to read on: at most one message per three bytes reaches the seams, and a status reply
// after the input is taken.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "app/ServiceTables.h"
#include "fuzz/LinkFuzz.h"
#include "services/ServicePeers.h"
#include "services/PanelLink.h"

namespace {

std::atomic<uint32_t> g_uCalls{0};

void Install() {
  services::ServicePeers tPeers = app::programServicePeers();
  services::LinkPeers& t = tPeers.links;
  t.routeKeyboardMidiInput = [](int, const uint8_t*, int) { g_uCalls.fetch_add(1, std::memory_order_relaxed); };
  t.setMasterVolume = [](float) { g_uCalls.fetch_add(1, std::memory_order_relaxed); };
  services::installServicePeers(tPeers);
}

void Check(bool bHolds, const char* pszWhat) { fuzz::Check(bHolds, "panel link", pszWhat); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  static const bool s_bInstalled = (Install(), true);
  (void)s_bInstalled;
  if (uSize == 0) return 0;
  resetPanelParser();
  g_uCalls.store(0);
  fuzz::FeedInReads(pkbyData, uSize, &panelParseInput);
  // A joystick message may move both wheels: two calls for one message.
  Check(g_uCalls.load() <= 2 * ((uSize - 1) / 3), "more messages than frames");
  const int nBootMode = getBootMode();
  Check(nBootMode >= 0 && nBootMode <= 127, "a boot mode outside 0..127");
  Check(getPanelVersionMajor() >= -1 && getPanelVersionMajor() <= 127, "a panel version outside -1..127");

  // The line reads on: a status reply after anything is taken.
  resetPanelVersion();
  const uint8_t kabyReply[3] = {0xE0, 0x10, 0x05};
  panelParseInput(kabyReply, sizeof kabyReply);
  Check(getPanelVersionMajor() == 5, "a status reply after the input was not read");
  return 0;
}
