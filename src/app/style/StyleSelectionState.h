#pragma once
// The style selection's process-wide state, owned by one object: the music-style mode, the
// style's sound switch of the chosen performance and the count of settings a selection missed.
//
// Threads. Any thread reads and writes it through relaxed atomics, each word on its own, no
// lock. The object has static storage, constant initialisation and no destruction, since the
// threads that use it are not joined at exit.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace app {

class StyleSelectionState {
 public:
  constexpr StyleSelectionState() = default;
  StyleSelectionState(const StyleSelectionState&) = delete;
  StyleSelectionState& operator=(const StyleSelectionState&) = delete;

  std::atomic<uint8_t>& musicStyleMode() { return m_byMusicStyleMode; }
  std::atomic<uint8_t>& styleSoundSwitch() { return m_byStyleSoundSwitch; }
  std::atomic<uint32_t>& missingSettings() { return m_uMissingSettings; }

 private:
  std::atomic<uint8_t> m_byMusicStyleMode{0};
  std::atomic<uint8_t> m_byStyleSoundSwitch{0};
  std::atomic<uint32_t> m_uMissingSettings{0};
};

static_assert(std::is_trivially_destructible<StyleSelectionState>::value,
              "the style selection's state is never destroyed");

}  // namespace app
