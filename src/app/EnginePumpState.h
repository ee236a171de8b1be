#pragma once
// The engine pump's words for other threads, owned by one object: the style request waiting
// for the pump's next cycle (a performance number, or a music style's plus 1000; -1 for none),
// the style request the pump carries out now, and whether the pump runs.
//
// Threads. Any thread posts a request or reads the flag; the pump alone takes the pending
// request (exchange) and sets the flag. Each word is atomic and the word is the hand-over. The
// object has static storage, constant initialisation and no destruction, since threads that
// read it are not joined at exit.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace app {

class EnginePumpState {
 public:
  static constexpr int32_t kNoRequest = -1;

  constexpr EnginePumpState() = default;
  EnginePumpState(const EnginePumpState&) = delete;
  EnginePumpState& operator=(const EnginePumpState&) = delete;

  std::atomic<int32_t>& pendingStyle() { return m_nPendingStyle; }
  std::atomic<int32_t>& currentStyle() { return m_nCurrentStyle; }
  std::atomic<bool>& running() { return m_bRunning; }

 private:
  std::atomic<int32_t> m_nPendingStyle{kNoRequest};
  std::atomic<int32_t> m_nCurrentStyle{kNoRequest};
  std::atomic<bool> m_bRunning{false};
};

static_assert(std::is_trivially_destructible<EnginePumpState>::value, "the pump's state is never destroyed");

}  // namespace app
