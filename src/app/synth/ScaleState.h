#pragma once
// The scale settings' process-wide state, owned by one object: the quarter-tone status, the
// scale type it saved to restore, and the reset flag.
//
// Threads. Any thread reads and writes it through relaxed atomics, each word on its own, no
// lock. The object has static storage, constant initialisation and no destruction, since the
// threads that use it are not joined at exit.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace app {
namespace synth {

class ScaleState {
 public:
  constexpr ScaleState() = default;
  ScaleState(const ScaleState&) = delete;
  ScaleState& operator=(const ScaleState&) = delete;

  std::atomic<uint8_t>& status() { return m_byStatus; }
  std::atomic<uint8_t>& savedType() { return m_bySavedType; }
  std::atomic<uint8_t>& resetFlag() { return m_byResetFlag; }

 private:
  std::atomic<uint8_t> m_byStatus{0};
  std::atomic<uint8_t> m_bySavedType{0};
  std::atomic<uint8_t> m_byResetFlag{0};
};

static_assert(std::is_trivially_destructible<ScaleState>::value, "the scale state is never destroyed");

}  // namespace synth
}  // namespace app
