#include "app/PumpHandOff.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/EnginePump.h"

namespace app {
namespace {

struct SWork {
  void (*m_pfnRun)(void*);
  void* m_pvContext;
  std::atomic<bool> m_bDone{false};
};

std::mutex g_oCallers;  // one change at a time
std::atomic<SWork*> g_poHandedOver{nullptr};
thread_local bool t_bPumpThread = false;

}  // namespace

void runBetweenPumpCycles(void (*pfnRun)(void*), void* pvContext) {
  if (t_bPumpThread) {
    pfnRun(pvContext);
    return;
  }
  std::lock_guard<std::mutex> oCaller(g_oCallers);
  if (!isEnginePumpRunning()) {
    pfnRun(pvContext);
    return;
  }
  SWork oWork{pfnRun, pvContext};
  g_poHandedOver.store(&oWork, std::memory_order_release);
  while (!oWork.m_bDone.load(std::memory_order_acquire)) {
    // A pump that has stopped takes nothing more: the work is taken back and run here.
    SWork* poExpected = &oWork;
    if (!isEnginePumpRunning() &&
        g_poHandedOver.compare_exchange_strong(poExpected, nullptr, std::memory_order_acq_rel)) {
      pfnRun(pvContext);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void runHandedOverWork() {
  SWork* poWork = g_poHandedOver.exchange(nullptr, std::memory_order_acq_rel);
  if (!poWork) return;
  poWork->m_pfnRun(poWork->m_pvContext);
  poWork->m_bDone.store(true, std::memory_order_release);
}

void setPumpThread(bool bPump) { t_bPumpThread = bPump; }

}  // namespace app
