#pragma once
// Work another thread hands to the engine pump. State the pump changes in its cycles (the
// chord-variation rows, the effect slots a style activation sets) is changed only on the
// pump's thread while the pump runs: a change from another thread is handed over, run by the
// pump between two cycles, and the call returns once it has run. Before the pump starts and
// after it stops the change runs on the caller's thread, one change at a time.
#include <memory>
#include <type_traits>

namespace app {

void runBetweenPumpCycles(void (*pfnRun)(void*), void* pvContext);

template <class TFunction>
void runBetweenPumpCycles(TFunction&& rfnRun) {
  typedef std::remove_const_t<std::remove_reference_t<TFunction>> TRun;
  runBetweenPumpCycles([](void* pv) { (*static_cast<TRun*>(pv))(); },
                       const_cast<TRun*>(std::addressof(rfnRun)));
}

// The pump, between two cycles: runs the change handed over, if any.
void runHandedOverWork();
// Marks the calling thread as the pump's: its changes run at once.
void setPumpThread(bool bPump);

}  // namespace app
