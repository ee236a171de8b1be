/*
 * Carries work to the engine pump's thread by two routes, both served by runHandedOverWork between
 * cycles. postBetweenPumpCycles copies a little data into a ring and returns at once, while
 * runBetweenPumpCycles publishes a pointer to work on the caller's stack and waits until it is
 * done. The mutex keeps that single pointer slot to one caller at a time. The pump's thread has to
 * be marked with setPumpThread first, or a change made there would wait for itself.
 */
#include "app/PumpHandOff.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Utility/RealTimeThread.h"
#include "Utility/SpscRing.h"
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

struct SPosted {
  void (*m_pfnRun)(const void*);
  alignas(std::max_align_t) unsigned char m_abyData[kPostedBytes];
};
TSpscRing<SPosted, kPostedQueue> g_oPosted;  // the audio thread's
std::atomic<uint32_t> g_uDroppedPosts{0};

void RunPosted() {
  g_oPosted.drain([](const SPosted& rk) { rk.m_pfnRun(rk.m_abyData); });
}

}  // namespace

// The data is copied byte by byte, so it must be trivially copyable. Null functions, oversized
// data and a full ring all return false, but only the full ring counts as a dropped post.
bool postBetweenPumpCycles(void (*pfnRun)(const void*), const void* pvData, size_t uBytes) {
  SPosted t;
  if (pfnRun == nullptr || uBytes > sizeof t.m_abyData) return false;
  t.m_pfnRun = pfnRun;
  std::memcpy(t.m_abyData, pvData, uBytes);
  if (g_oPosted.push(t)) return true;
  g_uDroppedPosts.fetch_add(1, std::memory_order_relaxed);
  return false;
}

uint32_t droppedPostCount() { return g_uDroppedPosts.load(std::memory_order_relaxed); }

void runPostedWorkWithoutPump() {
  std::lock_guard<std::mutex> oCaller(g_oCallers);
  RunPosted();
}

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
    // The exchange succeeds only while the slot still holds this work. If the pump took it first,
    // the wait goes on until m_bDone, so the work runs once and oWork outlives its use.
    if (!isEnginePumpRunning() &&
        g_poHandedOver.compare_exchange_strong(poExpected, nullptr, std::memory_order_acq_rel)) {
      pfnRun(pvContext);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void runHandedOverWork() {
  RunPosted();
  SWork* poWork = g_poHandedOver.exchange(nullptr, std::memory_order_acq_rel);
  if (!poWork) return;
  poWork->m_pfnRun(poWork->m_pvContext);
  // This must be the last access to the work: once the flag is set, the waiting caller may return
  // and its stack object is gone.
  poWork->m_bDone.store(true, std::memory_order_release);
}

void setPumpThread(bool bPump) {
  t_bPumpThread = bPump;
  realtime::setThisThreadNeverWaits(bPump);  // its messages to the audio thread never wait
}

}  // namespace app
