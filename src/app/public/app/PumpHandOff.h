#pragma once
// Work another thread hands to the engine pump. State the pump changes in its cycles (the
// chord-variation rows, the effect slots a style activation sets) is changed only on the
// pump's thread while the pump runs: a change from another thread is handed over, run by the
// pump between two cycles, and the call returns once it has run. Before the pump starts and
// after it stops the change runs on the caller's thread, one change at a time.
//
// The audio thread, which may neither wait nor lock, posts its changes instead (the effects a
// program carries): copied into a fixed queue and run by the pump between two cycles, in
// order, or, while no pump runs, by the main thread's idle loop, one change at a time with
// the others'.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace app {

void runBetweenPumpCycles(void (*pfnRun)(void*), void* pvContext);

// One thread only, the audio thread: copies the bytes (at most kPostedBytes) and returns at
// once; false, and nothing posted, when the queue is full or the bytes too many.
constexpr size_t kPostedBytes = 64;
constexpr uint32_t kPostedQueue = 32;  // many more than the audio thread posts in a pump cycle
bool postBetweenPumpCycles(void (*pfnRun)(const void* pvData), const void* pvData, size_t uBytes);
uint32_t droppedPostCount();

template <class TFunction>
void runBetweenPumpCycles(TFunction&& rfnRun) {
  typedef std::remove_const_t<std::remove_reference_t<TFunction>> TRun;
  runBetweenPumpCycles([](void* pv) { (*static_cast<TRun*>(pv))(); },
                       const_cast<TRun*>(std::addressof(rfnRun)));
}

// The pump, between two cycles: runs the changes posted, then the change handed over, if any.
void runHandedOverWork();
// The main thread while no pump runs (special boot modes): the changes posted, under the
// callers' turn.
void runPostedWorkWithoutPump();
// Marks the calling thread as the pump's: its changes run at once.
void setPumpThread(bool bPump);

}  // namespace app
