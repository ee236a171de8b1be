#pragma once
// Commands from other threads to the audio thread. Any number of producers take turns on a
// byte spin lock, which only they take, for the few stores of a put, and none waits for the
// audio thread while holding it. A producer that finds the ring full waits (without the lock)
// while the audio thread drains, unless it is the engine pump or the audio thread has stopped:
// its command is then kept in the overflow and applied, in order, at the next drain, or
// dropped once the overflow is full too. Both are counted. The consumer, the audio thread,
// takes no lock and never pushes: the processor applies the audio thread's own calls at once
// (CFx::post), so only drain runs there.
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "Utility/OverflowRing.h"
#include "Utility/RealTimeThread.h"

namespace audio {

template <class T, uint32_t kRing, uint32_t kOverflow>
class TFxCommandRing {
 public:
  EOverflowPut push(const T& command) {
    for (bool force = realtime::thisThreadNeverWaits();;) {
      {
        CByteSpinGuard oLock(m_producerLock);
        if (force || m_queue.hasRoomInRing()) return m_queue.put(command);
      }
      force = !m_queue.waitForRoomInRing();
    }
  }

  // Audio thread: hands every command queued so far to apply, in order.
  template <class F>
  void drain(F&& apply) {
    m_queue.drain(apply);
  }

  bool empty() const { return m_queue.empty(); }
  uint32_t size() const { return m_queue.size(); }
  uint32_t keptCount() const { return m_queue.keptCount(); }
  uint32_t droppedCount() const { return m_queue.droppedCount(); }
  uint32_t mostQueued() const { return m_queue.mostQueued(); }

 private:
  CByteSpinLock m_producerLock;
  TOverflowRing<T, kRing, kOverflow> m_queue;
};

}  // namespace audio
