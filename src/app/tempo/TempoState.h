#pragma once
// The tempo's shared state, owned by one object for the whole process: the tempo measured from
// the external MIDI clock (-1 when the clock was lost), the beats a bar for tap tempo's
// auto-start, the tempo lock and the tap series (taps counted, intervals averaged, the average
// and the time of the last tap).
//
// Threads. The UI, script, MIDI-in and pump threads share it through relaxed atomics, each word
// on its own, no lock; tap presses come from one thread at a time (the UI's or the script's),
// and other threads only reset the series.
//
// Lifetime. Those threads are not joined at exit, so the object has static storage, is
// initialised before any code runs (constant initialisation) and needs no destruction.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace app {

class TempoState {
 public:
  static constexpr int32_t kStartExternalTempo = 120;
  static constexpr int32_t kStartBeatsPerMeasure = 4;

  constexpr TempoState() = default;
  TempoState(const TempoState&) = delete;
  TempoState& operator=(const TempoState&) = delete;

  std::atomic<int32_t>& externalTempo() { return m_nExternalTempo; }
  std::atomic<int32_t>& beatsPerMeasure() { return m_nBeatsPerMeasure; }
  std::atomic<uint8_t>& tempoLock() { return m_byTempoLock; }

  std::atomic<int32_t>& tapCount() { return m_nTapCount; }
  std::atomic<int32_t>& intervals() { return m_nIntervals; }
  std::atomic<float>& averageMs() { return m_fAverageMs; }
  std::atomic<double>& lastTapMs() { return m_dLastTapMs; }

 private:
  std::atomic<int32_t> m_nExternalTempo{kStartExternalTempo};
  std::atomic<int32_t> m_nBeatsPerMeasure{kStartBeatsPerMeasure};
  std::atomic<uint8_t> m_byTempoLock{0};
  std::atomic<int32_t> m_nTapCount{0};
  std::atomic<int32_t> m_nIntervals{0};
  std::atomic<float> m_fAverageMs{0.0f};
  std::atomic<double> m_dLastTapMs{0.0};
};

static_assert(std::is_trivially_destructible<TempoState>::value, "the tempo state is never destroyed");

// The program's one tempo state.
inline TempoState& tempoState() {
  static TempoState s_oTempo;
  return s_oTempo;
}

}  // namespace app
