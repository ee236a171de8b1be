#pragma once
// The energizer's settings (switch, gain, mix) and the audio thread's state of it, owned by
// one object for the whole process.
//
// Threads. api::energizer writes the settings from any thread at any time, also before the
// audio thread has made its state: each is one atomic word and the word is the hand-over. The
// audio thread alone owns the state and the flag that says it is made (energizerPeriod), and
// the state reads the settings once per period.
//
// Lifetime. The audio thread may run until the process ends and no thread is joined at exit,
// so the object has static storage, is initialised before any code runs (constant
// initialisation) and needs no destruction.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "audio/Energizer.h"

namespace audio {

class EnergizerUnit {
 public:
  static constexpr float kStartGain = 16.0f;
  static constexpr float kStartMix = 0.0f;

  constexpr EnergizerUnit() = default;
  EnergizerUnit(const EnergizerUnit&) = delete;
  EnergizerUnit& operator=(const EnergizerUnit&) = delete;

  void setOn(bool on) { m_byOn.store(on ? 1 : 0, std::memory_order_relaxed); }
  void setGain(float gain) { m_fGain.store(gain, std::memory_order_relaxed); }
  void setMix(float mix) { m_fMix.store(mix, std::memory_order_relaxed); }
  uint8_t on() const { return m_byOn.load(std::memory_order_relaxed); }
  float gain() const { return m_fGain.load(std::memory_order_relaxed); }
  float mix() const { return m_fMix.load(std::memory_order_relaxed); }
  void resetSettings() {
    m_fGain.store(kStartGain);
    m_fMix.store(kStartMix);
    m_byOn.store(1);
  }

  // Audio thread: its state, made at the first call.
  EnergizerState& threadState() {
    if (!m_bThreadStateMade) {
      initEnergizer(m_oThreadState);
      m_bThreadStateMade = true;
    }
    return m_oThreadState;
  }

 private:
  std::atomic<float> m_fGain{kStartGain};
  std::atomic<float> m_fMix{kStartMix};
  std::atomic<uint8_t> m_byOn{1};
  EnergizerState m_oThreadState;  // in static storage: nothing is allocated on the audio thread
  bool m_bThreadStateMade = false;
};

static_assert(std::is_trivially_destructible<EnergizerUnit>::value, "the energizer is never destroyed");

// The program's one energizer.
EnergizerUnit& energizerUnit();

}  // namespace audio
