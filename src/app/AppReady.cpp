/*
 * Keeps two start-up flags that one thread sets and another may poll. The release stores pair with
 * the acquire loads, so a thread that sees a flag set also sees what the setter wrote before it.
 */
#include "app/AppReady.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint8_t> g_byApplicationReady{0};
std::atomic<uint8_t> g_byEnginePumpStop{0};
}  // namespace

bool isApplicationReady() { return g_byApplicationReady.load(std::memory_order_acquire) != 0; }
void setApplicationReady() { g_byApplicationReady.store(1, std::memory_order_release); }
void requestEnginePumpStop() { g_byEnginePumpStop.store(1, std::memory_order_release); }

namespace app {

bool isEnginePumpStopRequested() { return g_byEnginePumpStop.load(std::memory_order_acquire) != 0; }

// The only way back to 0 for either flag; the two are cleared one after the other, not as one
// step.
void resetStartupFlags() {
  g_byApplicationReady.store(0, std::memory_order_release);
  g_byEnginePumpStop.store(0, std::memory_order_release);
}

}  // namespace app
