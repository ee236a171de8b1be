#pragma once
// The hub's byte spin locks: taken by exchange, waiters yield. Not re-entrant.
//
// Lock order (outermost first): the keyboard-router source locks (Source_Keyboard before
// Source_MidiApiGenerated_KeyboardNoteOff when both are held), the ensemble lock, a
// generated-router source lock, the note-list lock. The note-list lock is held only around
// list operations and never while calling out; no code calls a router while holding the
// lock that router takes for the same source.
#include <sched.h>

#include <atomic>
#include <cstdint>

namespace app {
namespace hub {

class CByteLock {
 public:
  explicit CByteLock(std::atomic<uint8_t>& rbyLock) : m_rbyLock(rbyLock) {
    while (m_rbyLock.exchange(1, std::memory_order_acquire) != 0) sched_yield();
  }
  ~CByteLock() { m_rbyLock.store(0, std::memory_order_release); }
  CByteLock(const CByteLock&) = delete;
  CByteLock& operator=(const CByteLock&) = delete;

 private:
  std::atomic<uint8_t>& m_rbyLock;
};

}  // namespace hub
}  // namespace app
